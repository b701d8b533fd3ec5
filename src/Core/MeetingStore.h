#pragma once
#include <QList>
#include <QString>

class MeetingDocument;

// The meeting files: one JSON file per meeting, named by its upper-case id, in one folder per
// user under $XDG_DATA_HOME/talwen/meetings. Main thread only; never fails towards its callers.
namespace MeetingStore {

// Far above any meeting (a day of talk is a few MiB), the same bound as the settings file: what is
// larger is no meeting of ours and is not read into memory.
inline constexpr qint64 maxFileBytes = qint64(256) * 1024 * 1024;

// All stored meetings of a user as new documents (no parent), newest first. A file that is not a
// regular file of at most `maxFileBytes`, or that does not parse, is skipped with a log line and
// left on disk.
QList<MeetingDocument *> loadAll(const QString &userId);

// Writes the meeting's file atomically: a reader finds the old file or the new one, never half.
void save(const MeetingDocument &meeting, const QString &userId);

// The meetings root folder (created on first use).
QString rootFolder();
// The folder name of a user id: "/" becomes "_"; ids that would name the root or its parent
// ("", ".", "..") or hold NUL get a name of their own.
QString userFolderName(const QString &userId);
QString userFolder(const QString &userId);

} // namespace MeetingStore
