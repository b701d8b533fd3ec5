#pragma once
#include <QDialog>
#include <QRect>
#include <QSize>

class TaskDetailFullScreen;
class TaskDetailModel;

// The window that holds an open task detail: 1100 by 720, modal to the main window only, centred
// on it and kept on the screen. It never closes itself: Escape and the window manager's close ask
// the model, and the page dismisses the window when it agrees.
class TaskDetailWindow final : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize{1100, 720};

    // Where a window of `wanted` size goes: no larger than the available area, centred on the
    // owner's frame, then moved inside the available area.
    static QRect placement(QSize wanted, const QRect &available, const QRect &ownerFrame);

    TaskDetailWindow(TaskDetailModel &model, QWidget *parent);

    TaskDetailFullScreen *detail() const { return m_detail; }
    // Shows the window (open(), never a nested event loop) over its owner.
    void present();
    // Closes and deletes the window later.
    void dismiss();

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    TaskDetailModel &m_model;
    TaskDetailFullScreen *m_detail;
    bool m_dismissing = false;
};
