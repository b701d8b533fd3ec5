#pragma once
#include <QDir>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Tests that play into the test desktop's null sink or record from it share one sound server:
// one test's tone is in the other's recording. Holding this lock (one file per sound server's
// runtime folder) keeps such tests apart when ctest runs programs in parallel.
class SoundServerLock {
public:
    SoundServerLock()
    {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath());
        const QByteArray path = (runtime + QStringLiteral("/talwen-sound-server.lock")).toLocal8Bit();
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~SoundServerLock()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    SoundServerLock(const SoundServerLock &) = delete;
    SoundServerLock &operator=(const SoundServerLock &) = delete;

private:
    int m_fd = -1;
};
