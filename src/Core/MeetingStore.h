#pragma once
#include <QList>
#include <QString>

#include <chrono>
#include <memory>

class MeetingDocument;
class TimerSource;

// The meeting files: one JSON file per meeting, named by its upper-case id, in one folder per
// user under $XDG_DATA_HOME/talwen/meetings. Main thread only; never fails towards its callers.
namespace MeetingStore {

// Far above any meeting (a day of talk is a few MiB), the same bound as the settings file: what is
// larger is no meeting of ours and is not read into memory.
inline constexpr qint64 maxFileBytes = qint64(256) * 1024 * 1024;

// All meetings of a user as new documents (no parent), newest first: the files in the user's
// folder, with the meetings whose save is pending in the state they were last saved in. A file
// that is not a regular file of at most `maxFileBytes`, or that does not parse, is skipped with a
// log line and left on disk.
QList<MeetingDocument *> loadAll(const QString &userId);

// Writes the meeting's file atomically: a reader finds the old file or the new one, never half.
// A save that fails (a full disk) keeps the meeting pending: it is written again, in the state of
// its latest save, at every later save of any meeting, every retry interval while any is pending,
// and by `savePending` (at quit), until one succeeds.
void save(const MeetingDocument &meeting, const QString &userId);

// Tries every pending save once more; returns how many still fail.
int savePending();

// The timers that retry pending saves and their interval; null restores the default: Qt timers,
// every 30 s.
void setRetryTimers(std::shared_ptr<TimerSource> timers, std::chrono::milliseconds interval = std::chrono::seconds(30));

// The meetings root folder (created on first use).
QString rootFolder();
// The folder name of a user id: "/" becomes "_"; ids that would name the root or its parent
// ("", ".", "..") or hold NUL get a name of their own.
QString userFolderName(const QString &userId);
QString userFolder(const QString &userId);

} // namespace MeetingStore
