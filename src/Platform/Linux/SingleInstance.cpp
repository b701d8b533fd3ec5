#include "Platform/Linux/SingleInstance.h"

#include "Platform/HandOffMessage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
constexpr int connectTimeoutMs = 1000;
// How long a later start waits for the instance holding the lock to listen: it takes the lock
// before its socket, so a start right beside it finds the lock held and nobody listening yet.
constexpr int handOverWaitMs = 10000;
constexpr int handOverRetryMs = 25;
// The socket file is private to the user already; the peer's credentials are checked as well, so
// that a socket reached some other way (a shared runtime folder, a race at creation) still only
// serves its owner.
bool peerIsSameUser(QLocalSocket *socket)
{
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof(credentials))
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

bool SingleInstance::isApplicationUrl(const QString &text)
{
    if (text.isEmpty() || text.size() > maxUrlLength)
        return false;
    // Schemes are case-insensitive.
    if (!text.startsWith(QLatin1String("talwen:"), Qt::CaseInsensitive)
        && !text.startsWith(QLatin1String("talwen-mac:"), Qt::CaseInsensitive))
        return false;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QStringList SingleInstance::applicationUrls(const QStringList &arguments)
{
    QStringList urls;
    for (const QString &argument : arguments) {
        if (isApplicationUrl(argument))
            urls << argument;
    }
    return urls;
}

QString SingleInstance::pageMessage(const QString &page)
{
    return QStringLiteral("--page=") + page;
}

bool SingleInstance::isPageMessage(const QString &text)
{
    static const QLatin1String prefix("--page=");
    if (!text.startsWith(prefix))
        return false;
    const QStringView name = QStringView(text).mid(prefix.size());
    if (name.isEmpty() || name.size() > 64)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
}

QStringList SingleInstance::forwardable(const QStringList &arguments)
{
    QStringList kept;
    for (const QString &argument : arguments) {
        if (isApplicationUrl(argument) || isPageMessage(argument))
            kept << argument;
    }
    return kept;
}

// One connected peer: what it has sent so far, and its deadline.
struct SingleInstance::Peer {
    QLocalSocket *socket = nullptr; // owned; deleted through the event loop
    QByteArray received;
    TimerSource::HandlePtr deadline;
};

SingleInstance::SingleInstance(QString name, QObject *parent, std::shared_ptr<TimerSource> timers)
    : QObject(parent)
    , m_name(std::move(name))
    , m_timers(timers ? std::move(timers) : TimerSource::qt())
{
}

SingleInstance::~SingleInstance()
{
    while (!m_peers.empty())
        drop(m_peers.front().get());
    // The socket goes before the lock: closing a server removes its file, which must not be the
    // one of an instance that took the lock meanwhile.
    delete m_server;
    if (m_lock >= 0)
        ::close(m_lock);
}

QString SingleInstance::defaultName()
{
    // The runtime folder belongs to the user alone, so nobody else can plant the socket first.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/talwen.sock");
    return QStringLiteral("talwen-%1").arg(::getuid());
}

QString SingleInstance::lockPath() const
{
    // Beside the socket: a bare name is a socket in the temporary folder, as the server makes it.
    const QString socket = QDir::isAbsolutePath(m_name) ? m_name : QDir::tempPath() + QLatin1Char('/') + m_name;
    return socket + QStringLiteral(".lock");
}

SingleInstance::Lock SingleInstance::tryLock()
{
    if (m_lock < 0) {
        const QByteArray path = QFile::encodeName(lockPath());
        m_lock = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_lock < 0)
            return Lock::unavailable;
    }
    int result;
    do {
        result = ::flock(m_lock, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return Lock::taken;
    return errno == EWOULDBLOCK ? Lock::held : Lock::unavailable;
}

bool SingleInstance::handOver(const QStringList &arguments)
{
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (!probe.waitForConnected(connectTimeoutMs))
        return false;
    probe.write(HandOffMessage::encode(arguments));
    probe.waitForBytesWritten(connectTimeoutMs);
    probe.disconnectFromServer();
    return true;
}

bool SingleInstance::claim(const QStringList &arguments)
{
    // The lock decides, not the socket: probing and then listening lets two starts at the same
    // instant both find nobody and both listen, each removing the other's socket. The kernel
    // lets the lock go with the process however it ends, so a killed instance leaves nothing
    // that holds up the next start.
    const QDeadlineTimer deadline(handOverWaitMs);
    Lock lock;
    while ((lock = tryLock()) == Lock::held) {
        if (handOver(arguments))
            return false;
        if (deadline.hasExpired()) {
            // Another instance holds the lock and never answers: one stuck instance is better
            // than two running.
            qWarning("talwen: another instance holds %s but does not answer", qPrintable(lockPath()));
            return false;
        }
        QThread::msleep(handOverRetryMs);
    }
    // No lock can be had (a read-only or odd folder): the socket alone decides, as best it can.
    if (lock == Lock::unavailable && handOver(arguments))
        return false;

    // Ours now: a socket file left by a killed instance is stale.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name))
        return true; // run anyway; only the forwarding is lost
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A flood of silent peers must not hold descriptors: the newest are heard, the oldest go.
        while (int(m_peers.size()) >= maxPeers)
            drop(m_peers.front().get());

        auto peer = std::make_unique<Peer>();
        Peer *raw = peer.get();
        peer->socket = socket;
        socket->setParent(this);
        m_peers.push_back(std::move(peer));
        raw->deadline = m_timers->after(peerDeadline, [this, raw] { drop(raw); });
        connect(socket, &QLocalSocket::readyRead, this, [this, raw] { read(raw); });
        // What arrived with the end of the connection is read first; a peer that leaves before
        // its message is whole has sent nothing usable.
        connect(socket, &QLocalSocket::disconnected, this, [this, raw] {
            read(raw);
            drop(raw);
        });
        read(raw);
    }
}

void SingleInstance::read(Peer *peer)
{
    const auto known = std::find_if(m_peers.begin(), m_peers.end(), [peer](const auto &p) { return p.get() == peer; });
    if (known == m_peers.end())
        return;
    // Never hold more than one message's worth: a peer that keeps sending is cut off.
    const qint64 room = HandOffMessage::maxBytes + 1 - peer->received.size();
    peer->received.append(peer->socket->read(std::max<qint64>(room, 0)));
    const HandOffMessage::Decoded decoded = HandOffMessage::decode(peer->received);
    if (decoded.status == HandOffMessage::Status::incomplete)
        return;
    drop(peer);
    if (decoded.status == HandOffMessage::Status::invalid)
        return;
    const QStringList urls = forwardable(decoded.strings);
    if (!decoded.strings.isEmpty() && urls.isEmpty())
        return;
    Q_EMIT messageReceived(urls);
}

void SingleInstance::drop(Peer *peer)
{
    const auto it = std::find_if(m_peers.begin(), m_peers.end(), [peer](const auto &p) { return p.get() == peer; });
    if (it == m_peers.end())
        return;
    std::unique_ptr<Peer> owned = std::move(*it);
    m_peers.erase(it);
    QLocalSocket *socket = owned->socket;
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}
