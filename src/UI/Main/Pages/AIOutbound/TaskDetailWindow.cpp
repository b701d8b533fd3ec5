/*
 * Hosts the task detail view in a window-modal dialog whose size and position come from the pure
 * `placement` function, and routes every close attempt back to the detail model. `present` reads
 * the owner's screen area and frame, asks `placement` for a rectangle, then opens the dialog
 * without a nested event loop. Escape (`reject`) and the title-bar close both call the model's
 * `close` and leave the window open. The window goes only when the page calls `dismiss`, which
 * sets a flag so that any later close event is accepted, and deletes the window later.
 */
#include "UI/Main/Pages/AIOutbound/TaskDetailWindow.h"

#include "UI/Main/Pages/AIOutbound/TaskDetailFullScreen.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"
#include "Utilities/L10n.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

// Example: a 1100-wide window on a 1280-wide area, with an owner centred near x = 1200. Centred
// there, it would run past the right edge, so it is shifted left until its right edge is 1279,
// which leaves its left edge at 180.
QRect TaskDetailWindow::placement(QSize wanted, const QRect &available, const QRect &ownerFrame)
{
    QSize size = wanted;
    // With no valid area (no screen), the size stays as wanted and no edge is clamped.
    if (available.isValid())
        size = size.boundedTo(available.size());
    QRect frame(QPoint(0, 0), size);
    // Without a visible owner frame, the window is centred on the screen's available area instead.
    frame.moveCenter(ownerFrame.isValid() ? ownerFrame.center() : available.center());
    // The size is already bounded, so after these moves the frame lies wholly inside the available
    // area.
    if (available.isValid()) {
        if (frame.right() > available.right())
            frame.moveRight(available.right());
        if (frame.bottom() > available.bottom())
            frame.moveBottom(available.bottom());
        if (frame.left() < available.left())
            frame.moveLeft(available.left());
        if (frame.top() < available.top())
            frame.moveTop(available.top());
    }
    return frame;
}

TaskDetailWindow::TaskDetailWindow(TaskDetailModel &model, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("taskDetailWindow"));
    setWindowTitle(L("任务详情"));
    // Blocks input only to the parent window chain, not to the whole application.
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_detail = new TaskDetailFullScreen(model, this);
    layout->addWidget(m_detail);
}

void TaskDetailWindow::present()
{
    // The owner is the page's top-level window, not the page widget itself.
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // A hidden owner's frame is not used, so the window is centred on the screen.
    const QRect ownerFrame = owner && owner->isVisible() ? owner->frameGeometry() : QRect();
    const QRect frame = placement(kSize, available, ownerFrame);
    resize(frame.size());
    move(frame.topLeft());
    open();
}

void TaskDetailWindow::dismiss()
{
    // Set before hiding, so a close event after dismissal goes to QDialog and does not reach the
    // model again.
    m_dismissing = true;
    hide();
    // Deferred, so a caller still running inside a signal of this window can return first.
    deleteLater();
}

// Replaces QDialog's default, which would hide the dialog itself.
void TaskDetailWindow::reject()
{
    // Escape: the same as the back control.
    m_model.close();
}

void TaskDetailWindow::closeEvent(QCloseEvent *event)
{
    if (m_dismissing) {
        QDialog::closeEvent(event);
        return;
    }
    // The window manager's close button: the page decides and dismisses the window.
    event->ignore();
    // The event is ignored, so the window stays until the page's `dismiss`.
    m_model.close();
}
