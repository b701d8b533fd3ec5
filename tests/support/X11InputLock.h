#pragma once
#include <QDir>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Tests that inject keys with XTest share one keyboard: every test program on the same display
// sees every injected key. Holding this lock (one file per display) keeps such tests from running
// into each other when ctest runs programs in parallel.
class X11InputLock {
public:
    X11InputLock()
    {
        QString display = qEnvironmentVariable("DISPLAY");
        display.replace(QLatin1Char('/'), QLatin1Char('_'));
        const QByteArray path = (QDir::tempPath() + QStringLiteral("/talwen-x11-input") + display + QStringLiteral(".lock")).toLocal8Bit();
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~X11InputLock()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    X11InputLock(const X11InputLock &) = delete;
    X11InputLock &operator=(const X11InputLock &) = delete;

private:
    int m_fd = -1;
};
