/*
 * Carries process signals to the event loop through a non-blocking socket pair: the handler writes
 * the signal number as one byte into one end, a QSocketNotifier on the other end calls drain(),
 * and drain() emits received() for each byte. The file-level writeFd is the only state the handler
 * reads.
 */
#include "Platform/Linux/QuitSignalWatcher.h"

#include "Utilities/DebugLog.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QList>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end, read by the handler; -1 while no watcher stands.
volatile sig_atomic_t writeFd = -1;

extern "C" void onQuitSignal(int signalNumber)
{
    // The handler leaves errno as it found it, since write() may change it under the interrupted
    // code.
    const int saved = errno;
    const int fd = writeFd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pair means signals are already waiting to be read; one more changes nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

QuitSignalWatcher::QuitSignalWatcher(std::initializer_list<int> signalNumbers, QObject *parent)
    : QObject(parent)
{
    // A second watcher is refused while writeFd is set. Non-blocking ends keep the handler from
    // blocking and let drain() stop at an empty socket.
    if (writeFd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_fds) != 0) {
        vlog(QStringLiteral("Quit signals are not watched: ") +
             (writeFd >= 0 ? QStringLiteral("another watcher stands") : QString::fromLocal8Bit(std::strerror(errno))));
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignalWatcher::drain);
    // The write end is published before any handler is installed, so the first signal already has
    // a place to go.
    writeFd = m_fds[0];

    for (int signalNumber : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        Previous previous{signalNumber, {}};
        // Only handlers that were actually replaced are recorded, and only those are restored.
        if (::sigaction(signalNumber, &action, &previous.action) == 0)
            m_previous.push_back(previous);
    }
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    for (const Previous &previous : m_previous)
        ::sigaction(previous.signalNumber, &previous.action, nullptr);
    if (m_notifier) {
        // The handlers are restored and writeFd cleared before the sockets close, so a late signal
        // never writes to a closed descriptor.
        writeFd = -1;
        delete m_notifier;
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
}

QString QuitSignalWatcher::signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signalNumber);
    }
}

void QuitSignalWatcher::drain()
{
    // Read everything first: a receiver may end the watcher.
    QList<int> delivered;
    unsigned char bytes[64];
    for (;;) {
        const ssize_t count = ::read(m_fds[1], bytes, sizeof bytes);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
            delivered << bytes[i];
    }
    QPointer<QuitSignalWatcher> self(this);
    for (int signalNumber : delivered) {
        if (!self)
            return;
        Q_EMIT received(signalNumber);
    }
}
