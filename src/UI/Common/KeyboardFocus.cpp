/*
 * Tracks, through an application-wide event filter, whether a key press is being handled, and
 * movedByKeyboard accepts the Tab, Backtab and shortcut focus reasons only then. watch installs
 * the filter once. The flag is set by key and shortcut events, and cleared either by a queued call
 * or at once by a mouse press, double-click, touch or wheel event.
 */
#include "UI/Common/KeyboardFocus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>

namespace {

// Set while a key press (or the shortcut it triggers) is being delivered; cleared by a call
// queued behind it, so it never outlasts that event's handling.
bool g_inKeyPress = false;

class KeyPressWatcher final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
            // The guard queues one clear for the ShortcutOverride, KeyPress and Shortcut events of
            // a single key press, rather than one clear per event.
            if (!g_inKeyPress) {
                g_inKeyPress = true;
                QMetaObject::invokeMethod(this, [] { g_inKeyPress = false; }, Qt::QueuedConnection);
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::Wheel:
            // Pointer input ends the key press at once, so focus moved by the pointer is not
            // credited to the keyboard.
            g_inKeyPress = false;
            break;
        default:
            break;
        }
        // The filter only observes events and never consumes them.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void KeyboardFocus::watch()
{
    static QPointer<KeyPressWatcher> watcher;
    QCoreApplication *app = QCoreApplication::instance();
    // The QPointer becomes null if the watcher is destroyed along with its application, so a later
    // call installs a new watcher.
    if (watcher || !app)
        return;
    watcher = new KeyPressWatcher(app);
    app->installEventFilter(watcher);
}

bool KeyboardFocus::movedByKeyboard(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return g_inKeyPress;
    // Any other reason, mouse and window activation included, never counts as the keyboard's
    // doing.
    default:
        return false;
    }
}
