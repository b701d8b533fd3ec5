/*
 * claim() first tries to reach a running instance. If one answers, it writes the arguments as a
 * QDataStream QStringList and returns false. Otherwise it removes any leftover socket and listens.
 * Each accepted connection is read once its sender finishes writing, and a well-formed list is
 * emitted as messageReceived.
 */
#include "Platform/SingleInstance.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <unistd.h>

namespace {
constexpr int connectTimeoutMs = 1000;
constexpr qint64 maxMessageBytes = 64 * 1024;
} // namespace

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
    // Without a runtime folder the name is keyed by user id, as in talwen-1000.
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
        // Blocks for up to the same timeout so the payload is written out before disconnecting.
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
        // The socket deletes itself on disconnect; the guard lets the lambda do nothing if the
        // socket is already gone.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readChannelFinished, this, [this, guard] {
            if (!guard)
                return;
            const QByteArray payload = guard->readAll();
            // A payload over 64 KiB is dropped without being parsed.
            if (payload.size() > maxMessageBytes)
                return;
            QDataStream in(payload);
            QStringList arguments;
            in >> arguments;
            if (in.status() == QDataStream::Ok)
                Q_EMIT messageReceived(arguments);
        });
    }
}
