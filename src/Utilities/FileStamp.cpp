/*
 * Builds a file's identity and content markers from stat or fstat. A failed call yields the
 * default stamp with exists false, so two missing files compare equal.
 */
#include "Utilities/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace {
FileStamp fromStat(const struct stat &st)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    // Both times become nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}
} // namespace

FileStamp FileStamp::of(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return fromStat(st);
}

FileStamp FileStamp::ofOpenFile(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {};
    return fromStat(st);
}

bool FileStamp::sameContentAs(const FileStamp &other) const
{
    // changedNs is left out so that a rename, which moves the change time, does not count as new
    // contents.
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
        && modifiedNs == other.modifiedNs;
}
