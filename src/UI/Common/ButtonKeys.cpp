#include "UI/Common/ButtonKeys.h"

#include "UI/Common/Theme.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QWidget>

bool ButtonKeys::pressOnReturn(QAbstractButton *button, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    event->accept();
    if (!event->isAutoRepeat())
        button->click();
    return true;
}

bool ButtonKeys::openOnKey(QAbstractButton *button, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down)
        return pressOnReturn(button, event);
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::AltModifier))
        return false;
    event->accept();
    if (!event->isAutoRepeat())
        button->click();
    return true;
}

void ButtonKeys::popupAtChoice(QMenu *menu, QPoint globalPos, QAction *current)
{
    menu->popup(globalPos);
    for (QAction *action : menu->actions()) {
        if (current ? action == current : action->isCheckable() && action->isChecked()) {
            menu->setActiveAction(action);
            break;
        }
    }
}

namespace {

// Watches the application's input for the focus ring: which widget the keyboard last focused and
// which device the user last used. Installed on the application as soon as it exists.
class InputWatcher final : public QObject {
public:
    using QObject::QObject;
    QPointer<QWidget> keyboardFocus;
    bool keyboardLast = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
            keyboardLast = true;
            noteKeyPress();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::Wheel:
            keyboardLast = false;
            m_inKeyPress = false;
            break;
        case QEvent::FocusIn:
            if (auto *widget = qobject_cast<QWidget *>(watched))
                noteFocus(widget, static_cast<QFocusEvent *>(event)->reason());
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Set while a key press (or the shortcut it triggers) is being delivered; cleared by a call
    // queued behind it, so that it never outlasts that event's handling.
    bool m_inKeyPress = false;

    void noteKeyPress()
    {
        if (m_inKeyPress)
            return;
        m_inKeyPress = true;
        QMetaObject::invokeMethod(this, [this] { m_inKeyPress = false; }, Qt::QueuedConnection);
    }

    void noteFocus(QWidget *widget, Qt::FocusReason reason)
    {
        switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            // Qt also gives the Tab reason to moves nobody made with the keyboard: a window's
            // first focus, and the hand-off when the focused widget is hidden (a page replaced).
            // Only a move made while a key press is handled is the keyboard's.
            keyboardFocus = m_inKeyPress ? widget : nullptr;
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            // The focus comes back to where it was: so does its ring, if it had one.
            break;
        default:
            keyboardFocus = nullptr;
            break;
        }
    }
};

QPointer<InputWatcher> &watcher()
{
    static QPointer<InputWatcher> instance;
    return instance;
}

void installInputWatcher()
{
    if (watcher() || !QCoreApplication::instance())
        return;
    watcher() = new InputWatcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installInputWatcher)

bool ButtonKeys::showsFocusRing(const QWidget *widget)
{
    return widget->hasFocus() && watcher() && watcher()->keyboardFocus == widget;
}

bool ButtonKeys::lastInputWasKeyboard()
{
    return watcher() && watcher()->keyboardLast;
}

void ButtonKeys::drawFocusRing(QPainter &painter, const QPainterPath &shape)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setOpacity(1);
    // The path is the control's outline and the ring lies just inside it (a pen centred on the
    // outline, clipped to it): 2 px of the primary colour, then a light line that keeps the ring
    // apart from a fill of the same colour.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.setPen(QPen(Theme::surfaceContainerLowest(), 7));
    painter.drawPath(shape);
    painter.setPen(QPen(Theme::primary(), 4));
    painter.drawPath(shape);
    painter.restore();
}

void ButtonKeys::paintFocusRing(QPainter &painter, const QWidget *widget, const QRectF &shape, qreal radius)
{
    if (!showsFocusRing(widget))
        return;
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    drawFocusRing(painter, path);
}

void ButtonKeys::paintFocusRingEllipse(QPainter &painter, const QWidget *widget, const QRectF &ellipse)
{
    if (!showsFocusRing(widget))
        return;
    QPainterPath path;
    path.addEllipse(ellipse);
    drawFocusRing(painter, path);
}

bool ButtonKeys::takesTab(const QWidget *widget, const QWidget *within)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(within)
        && !widget->focusProxy();
}

QList<QWidget *> ButtonKeys::tabStops(QWidget *within)
{
    QList<QWidget *> stops;
    for (QWidget *w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
        if (within->isAncestorOf(w) && takesTab(w, within))
            stops << w;
        if (stops.size() > 1000)
            break;
    }
    return stops;
}
