#include "Utilities/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

Read read(const QString &path, qint64 maxBytes)
{
    const Read unopenable{Read::Outcome::Unopenable, {}};
    const QByteArray native = QFile::encodeName(path);
    // Looked at before opening: opening a FIFO blocks, and opening some devices does something.
    struct stat seen {};
    if (::stat(native.constData(), &seen) != 0)
        return errno == ENOENT ? Read{} : unopenable;
    if (!S_ISREG(seen.st_mode) || seen.st_size > maxBytes)
        return unopenable;
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Read{} : unopenable;
    // And again once open, in case the name was pointed elsewhere in between.
    struct stat opened {};
    QByteArray bytes;
    bool whole = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size <= maxBytes;
    if (whole)
        bytes.reserve(qsizetype(opened.st_size));
    char chunk[64 * 1024];
    while (whole) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            whole = n == 0;
            break;
        }
        bytes.append(chunk, n);
        whole = bytes.size() <= maxBytes; // a file that grows while it is read
    }
    ::close(fd);
    if (!whole)
        return unopenable;
    return {Read::Outcome::Read, std::move(bytes)};
}

bool takenByOther(const QString &path)
{
    struct stat seen {};
    if (::stat(QFile::encodeName(path).constData(), &seen) != 0)
        return errno != ENOENT;
    return !S_ISREG(seen.st_mode);
}

} // namespace RegularFile
