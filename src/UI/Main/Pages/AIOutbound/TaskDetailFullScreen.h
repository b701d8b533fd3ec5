#pragma once
#include "Models/OutboundTask.h"
#include "Models/ReferenceDate.h"

#include <QWidget>

#include <optional>

class KitButton;
class QScrollArea;
class QStackedWidget;
class TaskDetailBody;
class TaskDetailFooter;
class TaskDetailModel;
class TaskDetailTitleBlock;

// The full task detail: a header with the back control and the title, a scrolling column with the
// title block and the status's body, and the footer bar. It shows whatever snapshot it is given
// and keeps its widgets across snapshots of the same task, so the transcript mode, the scroll
// position and a field's focus survive the store's updates. Without a task it shows nothing.
class TaskDetailFullScreen final : public QWidget {
    Q_OBJECT
public:
    explicit TaskDetailFullScreen(TaskDetailModel &model, QWidget *parent = nullptr);

    // The task's current copy (none once it has left the store), against the clock's `now`.
    void setTask(const std::optional<OutboundTask> &task, ReferenceDate now);

    TaskDetailModel &model() const { return m_model; }
    bool showsTask() const;
    KitButton *backButton() const { return m_back; }
    QScrollArea *scrollArea() const { return m_scroll; }
    TaskDetailTitleBlock *titleBlock() const { return m_titleBlock; }
    TaskDetailBody *body() const { return m_body; }
    QWidget *footer() const { return m_footer; }
    TaskDetailFooter *actions() const { return m_actions; }

private:
    TaskDetailModel &m_model;
    QStackedWidget *m_stack;
    QWidget *m_blank;
    QWidget *m_content;
    KitButton *m_back;
    QScrollArea *m_scroll;
    TaskDetailTitleBlock *m_titleBlock;
    TaskDetailBody *m_body;
    QWidget *m_footer;
    TaskDetailFooter *m_actions;
    std::optional<OutboundTask> m_task;
    ReferenceDate m_now;
};
