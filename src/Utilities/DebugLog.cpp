#include "Utilities/DebugLog.h"

#include "Platform/SystemLog.h"

#include <QDateTime>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex pathMutex;
QString &logPath()
{
    static QString path = QStringLiteral("/tmp/talwen-debug.log");
    return path;
}

// /tmp is shared: refuse to follow a planted symlink and write only to a regular file of ours.
// Opened without blocking: opening a FIFO for writing waits for a reader, which would stop every
// caller of the log (the start among them); without one the open fails at once instead.
void appendToFile(const QString &path, const QByteArray &data)
{
    const QByteArray native = path.toLocal8Bit();
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        const char *p = data.constData();
        qsizetype left = data.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            p += n;
            left -= n;
        }
    }
    ::close(fd);
}

} // namespace

QString debugLogLine(const QString &message)
{
    const QString date = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return date + QStringLiteral(" +0000: ") + message + QLatin1Char('\n');
}

void vlog(const QString &message)
{
    systemLog(QStringLiteral("[Talwen] ") + message);
    appendToFile(debugLogPath(), debugLogLine(message).toUtf8());
}

void setDebugLogPathForTesting(const QString &path)
{
    std::lock_guard lock(pathMutex);
    logPath() = path;
}

QString debugLogPath()
{
    std::lock_guard lock(pathMutex);
    return logPath();
}
