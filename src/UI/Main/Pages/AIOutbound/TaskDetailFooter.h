#pragma once
#include "Models/OutboundTask.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class KitButton;
class QHBoxLayout;
class TaskDetailModel;

// The task detail's action buttons: a flexible space, then what the task's status offers, at the
// trailing end of the footer bar. The row follows the status of each new snapshot; a click hands
// the snapshot shown at that moment to the model, which does the work, so nothing of an action
// depends on a button that the next snapshot replaces.
class TaskDetailFooter final : public QWidget {
    Q_OBJECT
public:
    // The look of a footer button: the status's main action, another action, ending a call.
    enum class BtnStyle { primary, secondary, destructive };
    enum class Action { removeTask, dialNow, forceEnd, markDone, redial, close };

    // One button as a status offers it: the text key (looked up with L), the symbol (empty for
    // none), the look and what it does.
    struct Button {
        QString key;
        QString symbol;
        BtnStyle style;
        Action action;
        bool operator==(const Button &) const = default;
    };
    // The buttons of a status, left to right.
    static QList<Button> buttons(OutboundTask::Status status);

    // The one builder of footer buttons: an optional symbol before the text (already looked up),
    // in the look's colours, 34 high, as wide as its content. `action` runs on a click. The second
    // click of a double click is not a click: it would land on whatever button the first one's
    // action put in its place.
    static KitButton *btn(const QString &text, BtnStyle style, const QString &icon, std::function<void()> action,
                          QWidget *parent = nullptr);

    explicit TaskDetailFooter(TaskDetailModel &model, QWidget *parent = nullptr);

    // The task's current snapshot. The buttons are built anew only when the status asks for other
    // buttons, so a press in progress survives the updates of a running call.
    void setTask(const OutboundTask &task);

    // The buttons on show, left to right.
    QList<KitButton *> buttonWidgets() const;

private:
    void rebuild(const QList<Button> &wanted);
    void run(Action action);

    TaskDetailModel &m_model;
    QHBoxLayout *m_row;
    std::optional<OutboundTask> m_task;
    std::optional<QList<Button>> m_shown;
    QList<QPointer<KitButton>> m_buttons;
};
