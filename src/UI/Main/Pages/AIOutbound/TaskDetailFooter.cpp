/*
 * Builds the footer's action row from the task's status. buttons() maps each status to a list of
 * button specs. setTask keeps the newest snapshot and calls rebuild only when that list differs
 * from the one on show, and rebuild turns each spec into a KitButton through btn. A click calls
 * run with the spec's Action, which hands a copy of the kept snapshot to TaskDetailModel. The
 * stretch added in the constructor stays first in the row, so every button added after it sits at
 * the trailing end.
 */
#include "UI/Main/Pages/AIOutbound/TaskDetailFooter.h"

#include "UI/Common/KitButton.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"
#include "Utilities/L10n.h"

#include <QEvent>
#include <QHBoxLayout>

namespace {

// Swallows the second press of a double click. Qt delivers it as a double-click event, which a
// button takes as a press of its own.
class IgnoreDoubleClick final : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true stops the event before the button sees it; every other event goes on to the
    // base filter, which lets it through.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// Sets colours only; btn chooses the shape. Only the secondary look sets a background, over its
// outlined shape.
void applyStyle(KitButton *button, TaskDetailFooter::BtnStyle style)
{
    switch (style) {
    case TaskDetailFooter::BtnStyle::primary:
        button->setTint(Theme::secondaryContainer());
        button->setTextColor(Qt::white);
        break;
    case TaskDetailFooter::BtnStyle::secondary:
        button->setTint(Theme::withAlpha(Theme::outlineVariant(), 0.6));
        button->setBackground(Theme::surfaceContainerLowest());
        button->setTextColor(Theme::onSurface());
        break;
    case TaskDetailFooter::BtnStyle::destructive:
        button->setTint(Theme::error());
        button->setTextColor(Qt::white);
        break;
    }
}

} // namespace

// Each status gets one or two specs, in left-to-right order. setTask compares these lists, so done
// and failed, which share one list, keep the same widgets when a task moves between them.
QList<TaskDetailFooter::Button> TaskDetailFooter::buttons(OutboundTask::Status status)
{
    using Status = OutboundTask::Status;
    const QString redialSymbol = QStringLiteral("phone.arrow.up.right.fill");
    const Button close{QStringLiteral("关闭"), QString(), BtnStyle::primary, Action::close};
    switch (status) {
    case Status::pending:
        return {{QStringLiteral("取消任务"), QString(), BtnStyle::secondary, Action::removeTask},
                {QStringLiteral("立即拨打"), QStringLiteral("phone.fill"), BtnStyle::primary, Action::dialNow}};
    case Status::calling:
        return {{QStringLiteral("强制结束"), QStringLiteral("phone.down.fill"), BtnStyle::destructive, Action::forceEnd}};
    case Status::done:
    case Status::failed:
        return {{QStringLiteral("重拨"), redialSymbol, BtnStyle::secondary, Action::redial}, close};
    case Status::uncertain:
        return {{QStringLiteral("标记完成"), QStringLiteral("checkmark.circle.fill"), BtnStyle::secondary, Action::markDone},
                {QStringLiteral("重新拨打"), redialSymbol, BtnStyle::primary, Action::redial}};
    case Status::partial:
        // The redial is the main action here, so the close steps back.
        return {{QStringLiteral("重新拨打"), redialSymbol, BtnStyle::primary, Action::redial},
                {QStringLiteral("关闭"), QString(), BtnStyle::secondary, Action::close}};
    case Status::needsDecision:
    case Status::cancelled:
        return {close};
    }
    // Reached only for a status value the switch does not name; the row still offers a close.
    return {close};
}

KitButton *TaskDetailFooter::btn(const QString &text, BtnStyle style, const QString &icon,
                                 std::function<void()> action, QWidget *parent)
{
    // Secondary buttons are outlined; primary and destructive ones are filled.
    const KitButton::Style shape =
        style == BtnStyle::secondary ? KitButton::Style::outlined : KitButton::Style::filled;
    auto *button = new KitButton(shape, text, parent);
    applyStyle(button, style);
    button->setFont(Theme::font(12, QFont::DemiBold));
    if (!icon.isEmpty())
        button->setSymbol(icon, 11);
    button->setCornerRadius(8);
    button->setPadding(QMargins(16, 0, 16, 0));
    button->setFixedHeight(34);
    // The filter is the button's child, so it goes when the button is deleted.
    button->installEventFilter(new IgnoreDoubleClick(button));
    // The connection lives as long as the button; an empty action gives a button whose click does
    // nothing.
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

TaskDetailFooter::TaskDetailFooter(TaskDetailModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("taskDetailFooter"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    m_row->addStretch(1);
    // Every status offers at least one button: the bar keeps its height across statuses.
    setMinimumHeight(34);
}

void TaskDetailFooter::setTask(const OutboundTask &task)
{
    // The snapshot is stored before the comparison, so even when the buttons stay, a click acts on
    // the newest one.
    m_task = task;
    const QList<Button> wanted = buttons(task.status);
    // m_shown is empty until the first rebuild, so the first setTask always builds. A calling task
    // whose transcript grows keeps its one forceEnd button as the same widget.
    if (m_shown && *m_shown == wanted)
        return;
    rebuild(wanted);
}

QList<KitButton *> TaskDetailFooter::buttonWidgets() const
{
    QList<KitButton *> out;
    // A QPointer that has gone null is skipped, so the list holds only live buttons.
    for (const QPointer<KitButton> &button : m_buttons) {
        if (button)
            out << button.data();
    }
    return out;
}

void TaskDetailFooter::rebuild(const QList<Button> &wanted)
{
    // The old buttons go once the event that led here has returned: it may be one of their own
    // clicks.
    for (const QPointer<KitButton> &button : std::as_const(m_buttons)) {
        if (!button)
            continue;
        m_row->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
    // Recorded before the buttons are made, so the next setTask compares against this list.
    m_shown = wanted;
    for (const Button &spec : wanted) {
        // The text is looked up with L here. The lambda keeps only the Action and this, so the
        // click goes through run and reads whatever snapshot is current then.
        KitButton *button = btn(L(spec.key), spec.style, spec.symbol, [this, action = spec.action] { run(action); }, this);
        // The name comes from the key, not the looked-up text, so it stays the same in every
        // language.
        button->setObjectName(QStringLiteral("footer:") + spec.key);
        m_row->addWidget(button);
        m_buttons << button;
    }
}

void TaskDetailFooter::run(Action action)
{
    // Before any setTask there is no snapshot, so a click does nothing.
    if (!m_task)
        return;
    // A copy: the action may change the store, and a later snapshot may replace ours.
    const OutboundTask shown = *m_task;
    // Each action goes to the model method of the same name; close alone takes no snapshot.
    switch (action) {
    case Action::removeTask:
        m_model.removeTask(shown);
        break;
    case Action::dialNow:
        m_model.dialNow(shown);
        break;
    case Action::forceEnd:
        m_model.forceEnd(shown);
        break;
    case Action::markDone:
        m_model.markDone(shown);
        break;
    case Action::redial:
        m_model.redial(shown);
        break;
    case Action::close:
        m_model.close();
        break;
    }
}
