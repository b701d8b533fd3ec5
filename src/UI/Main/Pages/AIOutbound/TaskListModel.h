#pragma once
#include "Models/OutboundTask.h"
#include "Models/ReferenceDate.h"

#include <QColor>
#include <QList>
#include <QLocale>
#include <QString>
#include <QUuid>

#include <optional>

class RelativeFormatter;

// What the AI call page shows of the task list, as plain functions of the tasks and a clock: the
// two sections, the header's count, the title bar's dot, and each card's key, pill, language and
// timing texts. The page only lays these out.
namespace TaskListModel {

using Status = OutboundTask::Status;

// A call waiting to be placed or running. A task awaiting the user's decision is not active: the
// store has already ended its call, so it belongs to the history with the finished ones.
bool isActive(Status status);

QList<OutboundTask> activeTasks(const QList<OutboundTask> &tasks);
QList<OutboundTask> historyTasks(const QList<OutboundTask> &tasks);

// "· 2 进行中", only while the store holds any task; the number counts active tasks only.
std::optional<QString> countText(const QList<OutboundTask> &tasks);
bool showsLiveDot(const QList<OutboundTask> &tasks);

// A card stays while this text is unchanged: id, status and whether the callee answered.
QString cardKey(const OutboundTask &task);
// The card's key as the list's row key: equal keys give equal ids.
QUuid rowKey(const OutboundTask &task);

struct Pill {
    QString label; // looked up and upper-cased
    QColor color;
    bool ring = false; // the pulsing ring of a running call
};
Pill pill(Status status, bool connected);
QString pillLabelKey(Status status, bool connected);
QColor statusColor(Status status);

// The name of the plan's call language, or none without a plan language.
std::optional<QString> languageDisplayName(const OutboundTask &task);

QString timingSymbol(Status status);
// How the card dates the task, against `now`; the scheduled moment is written in `locale`'s short
// date and time.
QString timingText(const OutboundTask &task, ReferenceDate now, const QLocale &locale,
                   const RelativeFormatter &relative);

} // namespace TaskListModel
