/*
 * Pure functions that derive the task list's display from a list of tasks and a clock, with no
 * state of their own. They cover the split into active tasks (pending or calling) and history, the
 * header count, the live dot, each card's key and row id, its pill, its language name and its
 * timing line. Each function reads only its arguments. The one exception is a fixed namespace UUID
 * used to turn card keys into row ids.
 */
#include "UI/Main/Pages/AIOutbound/TaskListModel.h"

#include "UI/Main/Pages/AIOutbound/CallLanguageNames.h"

#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/RelativeFormatter.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"
#include "Utilities/NumericConversions.h"

#include <algorithm>

namespace TaskListModel {

bool isActive(Status status)
{
    return status == Status::pending || status == Status::calling;
}

QList<OutboundTask> activeTasks(const QList<OutboundTask> &tasks)
{
    QList<OutboundTask> result;
    // `copy_if` keeps the store's order within each section.
    std::copy_if(tasks.begin(), tasks.end(), std::back_inserter(result),
                 [](const OutboundTask &task) { return isActive(task.status); });
    return result;
}

QList<OutboundTask> historyTasks(const QList<OutboundTask> &tasks)
{
    QList<OutboundTask> result;
    std::copy_if(tasks.begin(), tasks.end(), std::back_inserter(result),
                 [](const OutboundTask &task) { return !isActive(task.status); });
    return result;
}

std::optional<QString> countText(const QList<OutboundTask> &tasks)
{
    if (tasks.isEmpty())
        return std::nullopt;
    // When there are tasks but none is active, the count is still shown, with zero; `nullopt`
    // comes only from an empty list.
    const qsizetype active = std::count_if(tasks.begin(), tasks.end(),
                                           [](const OutboundTask &task) { return isActive(task.status); });
    return fillFormat(L("· %lld %@"), {QString::number(active), L("进行中")});
}

bool showsLiveDot(const QList<OutboundTask> &tasks)
{
    return std::any_of(tasks.begin(), tasks.end(), [](const OutboundTask &task) { return isActive(task.status); });
}

QString cardKey(const OutboundTask &task)
{
    // The id text, the status text and "true" or "false" for `connectedAt`, joined by hyphens. A
    // calling task that gets answered changes its last part, so its key changes.
    return OutboundTask::idText(task.id) + QLatin1Char('-') + OutboundTask::statusText(task.status) + QLatin1Char('-')
        + (task.connectedAt ? QStringLiteral("true") : QStringLiteral("false"));
}

QUuid rowKey(const OutboundTask &task)
{
    // A fixed namespace: version 5 UUIDs are name-based, so the same card key gives the same row
    // id on every call and every run.
    static const QUuid space(QStringLiteral("{6f1c2a5e-3b8d-4c47-9a0e-2d5b7c9e1f30}"));
    return QUuid::createUuidV5(space, cardKey(task));
}

QString pillLabelKey(Status status, bool connected)
{
    switch (status) {
    // These are lookup keys; `pill` translates them.
    case Status::pending: return QStringLiteral("等待通话");
    case Status::calling: return connected ? QStringLiteral("通话中") : QStringLiteral("拨号中");
    case Status::done: return QStringLiteral("已完成");
    case Status::uncertain: return QStringLiteral("建议确认");
    case Status::partial: return QStringLiteral("部分完成");
    case Status::needsDecision: return QStringLiteral("待决定");
    case Status::failed: return QStringLiteral("失败");
    case Status::cancelled: return QStringLiteral("已取消");
    }
    // Reached only for a value outside the listed cases.
    return QString();
}

QColor statusColor(Status status)
{
    switch (status) {
    case Status::pending: return Theme::warning();
    case Status::calling: return Theme::secondaryContainer();
    case Status::done: return Theme::primary();
    case Status::uncertain: return Theme::uncertainAmber();
    case Status::partial: return Theme::partialBlue();
    case Status::needsDecision: return Theme::decisionPurple();
    case Status::failed: return Theme::error();
    case Status::cancelled: return Theme::outline();
    }
    return Theme::outline();
}

Pill pill(Status status, bool connected)
{
    Pill result;
    // Looked up first, then upper-cased, which leaves scripts without case unchanged.
    result.label = L(pillLabelKey(status, connected)).toUpper();
    result.color = statusColor(status);
    // The ring marks every calling task, answered or still dialling.
    result.ring = status == Status::calling;
    return result;
}

std::optional<QString> languageDisplayName(const OutboundTask &task)
{
    if (!task.plan || !task.plan->language)
        return std::nullopt;
    const QString &code = *task.plan->language;
    // A code missing from the task-card table is shown upper-cased, so "xx" reads "XX".
    return CallLanguageNames::nameFor(code, CallLanguageNames::Table::taskCard).value_or(code.toLower().toUpper());
}

QString timingSymbol(Status status)
{
    switch (status) {
    case Status::pending: return QStringLiteral("calendar");
    case Status::calling: return QStringLiteral("stopwatch");
    // Every finished or decided status shares the clock symbol.
    default: return QStringLiteral("clock");
    }
}

QString timingText(const OutboundTask &task, ReferenceDate now, const QLocale &locale, const RelativeFormatter &relative)
{
    // A pending task without a scheduled moment falls through to the relative text at the end.
    if (task.status == Status::pending && task.scheduledAt) {
        return QStringLiteral("预定于 ") + locale.toString(task.scheduledAt->toDateTime().toLocalTime(), QLocale::ShortFormat);
    }
    if (task.status == Status::calling) {
        if (task.connectedAt) {
            // Example: answered 150 s ago gives 150 / 60 = 2, so "通话中 · 2 分钟". Any value up to 59,
            // negative ones included, gives the "<1" text.
            const qint64 seconds = wholeSeconds(now.secondsSince(*task.connectedAt));
            if (seconds <= 59)
                return QStringLiteral("通话中 · <1 分钟");
            return QStringLiteral("通话中 · ") + QString::number(seconds / 60) + QStringLiteral(" 分钟");
        }
        if (task.calledAt) {
            // A dial stamped a moment ahead of this clock reads as just started, not negative.
            const qint64 seconds = std::max<qint64>(0, wholeSeconds(now.secondsSince(*task.calledAt)));
            return QStringLiteral("等待接通 · ") + QString::number(seconds) + QStringLiteral("s");
        }
        return QStringLiteral("等待接通…");
    }
    // Used for unscheduled pending tasks and every non-active status: the dial time when there is
    // one, otherwise the creation time.
    return relative.localizedString(task.calledAt.value_or(task.createdAt), now);
}

} // namespace TaskListModel
