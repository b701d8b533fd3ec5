#include "Utilities/WholeFileWrite.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace WholeFileWrite {

namespace {

bool fail(QSaveFile &file, QString *reason, const QString &why)
{
    file.cancelWriting();
    if (reason)
        *reason = why;
    return false;
}

QString errorOf(const QSaveFile &file, const char *fallback)
{
    return file.error() != QFileDevice::NoError ? file.errorString() : QString::fromLatin1(fallback);
}

} // namespace

bool prepare(QSaveFile &file, const QByteArray &bytes, QString *reason)
{
    // Unbuffered, so a short write shows in the count `write` returns rather than in a flush at
    // commit time whose failure `commit` does not report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file, reason, errorOf(file, "cannot create the file"));
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return fail(file, reason, errorOf(file, "short write"));
        done += n;
    }
    if (!file.flush())
        return fail(file, reason, errorOf(file, "short write"));
    // `commit` syncs too but ignores the result; a file the disk did not take is not renamed over the old one.
    if (::fsync(file.handle()) != 0) {
        const int error = errno;
        if (error != EINVAL && error != EROFS) // a file system without sync
            return fail(file, reason, QString::fromLocal8Bit(std::strerror(error)));
    }
    return true;
}

bool replace(const QString &path, const QByteArray &bytes, QString *reason)
{
    QSaveFile file(path);
    if (!prepare(file, bytes, reason))
        return false;
    if (!file.commit()) {
        if (reason)
            *reason = errorOf(file, "cannot replace the file");
        return false;
    }
    return true;
}

} // namespace WholeFileWrite
