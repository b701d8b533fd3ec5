#pragma once
#include "Models/OutboundTask.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

// Bounds on what a call backend's events put into a task. The task list is saved with the
// settings at every change and read at every launch: a peer that sends a megabyte of "progress"
// must not make every later save and launch slow. Real texts stay far below these bounds, and
// a text within its bound is kept as it came, byte for byte.
namespace CallTextBounds {

// Characters (grapheme clusters) of a long text: a summary or its translation, a transcript turn
// or its translation, the open question, the audit's reason and the action it asks for.
inline constexpr int longText = 8000;
// Characters of a line: the live progress, a collected fact, a step tried, an audit item, a
// decision option, the audit's grades.
inline constexpr int line = 2000;
// Entries of a list of facts, steps, options or audit items.
inline constexpr int listEntries = 200;
// The transcript keeps its newest turns within this many characters, all turns together.
inline constexpr int transcriptCharacters = 200000;
// The saved task list as a whole, a guard against runaway growth only: hundreds of ordinary calls
// stay far below it, and beyond it whole tasks go, the oldest finished ones first.
inline constexpr qsizetype taskListBytes = 64 * 1024 * 1024;

// `text` cut to `limit` characters when it is longer: the first limit - 1 of them and "…".
QString cut(const QString &text, int limit);

// Cuts the task's event texts to their bounds; the names of the fields that were cut (none for
// every ordinary task).
QStringList apply(OutboundTask &task);

// Drops whole finished tasks, the oldest (by creation) first, until the list saved as JSON fits in
// `maxBytes`; a pending or running task is never dropped, and no task is changed in place. The
// ids of the dropped tasks (none when the list fits).
QList<QUuid> dropOldestFinished(QList<OutboundTask> &tasks, qsizetype maxBytes = taskListBytes);

} // namespace CallTextBounds
