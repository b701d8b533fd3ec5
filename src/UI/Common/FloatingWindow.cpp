/*
 * Sets up top-level floating panels and keeps each panel's outline in step with its size.
 * configure sets the window flags and attributes once. setOutline finds or creates one
 * OutlineKeeper child per window, which filters show, resize and move events from the window and
 * from an optional followed view, then reapplies the outline. When no compositing manager runs,
 * apply cuts the window with a mask taken from the outline path and records this in a dynamic
 * property, which isOpaque reads back for any widget inside that window.
 */
#include "UI/Common/FloatingWindow.h"

#include "Platform/CompositingManager.h"

#include <QEvent>
#include <QPointer>
#include <QPolygon>
#include <QRegion>
#include <QWidget>

namespace {

// Dynamic property set on the window: apply switches it, and isOpaque reads it.
const char *const opaqueProperty = "talwenOpaqueSurface";
// setOutline looks for this object name among the window's direct children, so repeated calls
// reuse a single keeper.
const char *const keeperName = "talwenOutlineKeeper";

// Follows the window's showing and resizing and cuts or uncuts it.
class OutlineKeeper final : public QObject {
public:
    // The keeper is parented to the window, so it is destroyed with it and m_window stays valid
    // for as long as the keeper lives.
    OutlineKeeper(QWidget *window, FloatingWindow::Outline outline, QWidget *follow)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(QString::fromLatin1(keeperName));
        window->installEventFilter(this);
        setOutline(std::move(outline), follow);
    }

    // Moves the event filter from the previously followed view to the new one, where null means
    // none. The outline is then reapplied at once. m_follow is a QPointer, so a previous view that
    // was already deleted is simply skipped.
    void setOutline(FloatingWindow::Outline outline, QWidget *follow)
    {
        m_outline = std::move(outline);
        if (m_follow)
            m_follow->removeEventFilter(this);
        m_follow = follow;
        if (m_follow)
            m_follow->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool shown = watched == m_window && event->type() == QEvent::Show;
        const bool resized = (watched == m_window && event->type() == QEvent::Resize)
            || (m_follow && watched == m_follow && (event->type() == QEvent::Resize || event->type() == QEvent::Move));
        // Events are coalesced: any number of resize or move events arriving before the event loop
        // runs produce one queued apply, guarded by m_queued.
        if (shown || resized) {
            // After a resize the window's layout places its views only once the event is handled:
            // the outline is taken when they stand where they will be drawn.
            if (!m_queued) {
                m_queued = true;
                QMetaObject::invokeMethod(this, [this] { m_queued = false; apply(); }, Qt::QueuedConnection);
            }
            // A show also applies the outline immediately, so the first frame is already cut, as
            // well as queuing an apply for after layout.
            if (shown)
                apply();
        }
        // Events are only observed, never consumed.
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        const bool opaque = !CompositingManager::isRunning();
        if (opaque) {
            // The outline path is flattened to integer polygon points. WindingFill keeps
            // overlapping subpaths filled.
            const QPolygon polygon = m_outline(m_window).toFillPolygon().toPolygon();
            m_window->setMask(QRegion(polygon, Qt::WindingFill));
        } else if (!m_window->mask().isEmpty()) {
            m_window->clearMask();
        }
        // Repaints only when the opaque state changes. Each child widget is updated too, because
        // views paint an opaque background only while isOpaque is true.
        if (m_window->property(opaqueProperty).toBool() != opaque) {
            m_window->setProperty(opaqueProperty, opaque);
            m_window->update();
            for (QWidget *child : m_window->findChildren<QWidget *>())
                child->update();
        }
    }

    QWidget *m_window;
    QPointer<QWidget> m_follow;
    FloatingWindow::Outline m_outline;
    // True while a queued apply is pending.
    bool m_queued = false;
};

} // namespace

void FloatingWindow::configure(QWidget *window, Input input)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
        | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
    if (input == Input::ignoresMouse)
        flags |= Qt::WindowTransparentForInput;
    window->setWindowFlags(flags);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setFocusPolicy(Qt::NoFocus);
}

void FloatingWindow::setOutline(QWidget *window, Outline outline, QWidget *follow)
{
    // Only a direct child carrying keeperName matches. The cast relies on OutlineKeeper being the
    // only object given that name.
    if (QObject *keeper = window->findChild<QObject *>(QString::fromLatin1(keeperName), Qt::FindDirectChildrenOnly))
        static_cast<OutlineKeeper *>(keeper)->setOutline(std::move(outline), follow);
    else
        new OutlineKeeper(window, std::move(outline), follow);
}

bool FloatingWindow::isOpaque(const QWidget *widget)
{
    // A null widget gives false; otherwise the property is read from the widget's top-level
    // window.
    const QWidget *window = widget ? widget->window() : nullptr;
    return window && window->property(opaqueProperty).toBool();
}
