#pragma once
#include "Utilities/FileStamp.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Replacing a file all-or-nothing: the new contents are written to a temporary file beside it,
// every byte counted and synced (a full disk fails the write instead of leaving a short file), and
// only then renamed over the old one. A write that fails leaves the file that was there as it was.
//
// The temporary has a hidden name with a marker of Talwen's own, ".<name>.talwen-save-XXXXXX", so a
// clean-up after a crash can tell it from the copies a user keeps beside the file. A file reached
// through a link is written where the link points, and the link stays; what is no regular file (a
// FIFO, a device) is never replaced.
namespace WholeFileWrite {

// The start of the temporary names for a file of this name, and whether an entry is one of them.
QString temporaryPrefix(const QString &fileName);
bool isTemporaryOf(const QString &entryName, const QString &fileName);

// New contents on the disk under the temporary name, ready to take the file's place. The temporary
// is removed when this goes without having taken it.
class Prepared {
public:
    explicit Prepared(const QString &path);
    ~Prepared();
    Prepared(const Prepared &) = delete;
    Prepared &operator=(const Prepared &) = delete;

    // Writes and syncs every byte. The new file gets `permissions` (mode bits) when given, else
    // those of the file it replaces, else the usual ones for a new file. On any fault `reason`
    // says why in a few words, without the path.
    bool write(const QByteArray &bytes, QString *reason = nullptr, std::optional<unsigned> permissions = std::nullopt);

    enum class Commit { replaced, changedMeanwhile, failed };
    // Puts the new file in the old one's place. With `expected`, only while the file still is the
    // one `expected` describes: an edit made since (in place, or an editor's save through a new
    // file) is never replaced, even one that lands in the instant of the rename.
    Commit commit(QString *reason = nullptr, const std::optional<FileStamp> &expected = std::nullopt);
    // The new file as it was right after it took its place (its name may point elsewhere since).
    FileStamp placed() const { return m_placed; }

private:
    void discard();
    void close();

    QString m_target;    // the file itself, past any links
    QString m_temporary; // empty when none exists
    int m_fd = -1;       // the new file, open until it took its place or was dropped
    FileStamp m_written; // the temporary, as written
    FileStamp m_placed;
};

// Writes and commits: the file at `path` holds `bytes`, or is left as it was.
bool replace(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

} // namespace WholeFileWrite
