#pragma once
#include <QByteArray>
#include <QString>

class QSaveFile;

// Replacing a file through QSaveFile is only all-or-nothing when every byte is checked: Qt commits a
// short write (a full disk) as if it had succeeded, even one it saw fail while flushing its buffer,
// and it ignores a failed sync. These helpers write unbuffered, check every count and the sync, and
// cancel the save on any fault, so the file that was there stays whole.
namespace WholeFileWrite {

// Opens `file`, writes all of `bytes` and has them on the disk, ready for `commit()`. On any fault
// the save is cancelled and `reason` (when given) says why, in a few words without the path.
bool prepare(QSaveFile &file, const QByteArray &bytes, QString *reason = nullptr);

// `prepare`, then `commit`: the file at `path` holds `bytes`, or is left as it was.
bool replace(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

} // namespace WholeFileWrite
