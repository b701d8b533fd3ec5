#include "Platform/Linux/SingleInstance.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
constexpr int connectTimeoutMs = 1000;
constexpr qint64 maxMessageBytes = 64 * 1024;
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
    if (!text.startsWith(QLatin1String("talwen:")) && !text.startsWith(QLatin1String("talwen-mac:")))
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

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    // The runtime folder belongs to the user alone, so nobody else can plant the socket first.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/talwen.sock");
    return QStringLiteral("talwen-%1").arg(::getuid());
}

bool SingleInstance::claim(const QStringList &arguments)
{
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(connectTimeoutMs)) {
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << arguments;
        probe.write(payload);
        probe.waitForBytesWritten(connectTimeoutMs);
        probe.disconnectFromServer();
        return false;
    }

    // Nobody answers: a socket file left by a crashed instance is stale.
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
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QPointer<QLocalSocket> guard(socket);
        // Never hold more than one message's worth: a peer that keeps sending is cut off.
        connect(socket, &QLocalSocket::readyRead, this, [guard] {
            if (guard && guard->bytesAvailable() > maxMessageBytes)
                guard->abort();
        });
        connect(socket, &QLocalSocket::readChannelFinished, this, [this, guard] {
            if (!guard)
                return;
            if (guard->bytesAvailable() > maxMessageBytes)
                return;
            const QByteArray payload = guard->readAll();
            QDataStream in(payload);
            QStringList arguments;
            in >> arguments;
            if (in.status() != QDataStream::Ok)
                return;
            const QStringList urls = applicationUrls(arguments);
            if (!arguments.isEmpty() && urls.isEmpty())
                return;
            Q_EMIT messageReceived(urls);
        });
    }
}
