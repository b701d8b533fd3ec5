#include "fakes/HostileWebSocketPeer.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace fakes {

namespace {
constexpr qint64 chunkBytes = 64 * 1024;
// Keeps only a little queued in our own socket, so that what counts as sent is what the client
// could have read.
constexpr qint64 maxQueuedBytes = 256 * 1024;
constexpr QByteArrayView acceptSuffix = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
} // namespace

HostileWebSocketPeer::HostileWebSocketPeer(quint64 declaredPayloadBytes, qint64 streamCapBytes, QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_declared(declaredPayloadBytes)
    , m_cap(streamCapBytes)
{
    connect(m_server, &QTcpServer::newConnection, this, &HostileWebSocketPeer::accept);
    m_server->listen(QHostAddress::LocalHost, 0);
}

HostileWebSocketPeer::~HostileWebSocketPeer() = default;

QUrl HostileWebSocketPeer::url(const QString &path) const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
}

QUrl HostileWebSocketPeer::httpBaseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

void HostileWebSocketPeer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHandshake(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_ended = true;
            socket->deleteLater();
        });
    }
}

void HostileWebSocketPeer::readHandshake(QTcpSocket *socket)
{
    if (socket->property("upgraded").toBool()) {
        socket->readAll(); // whatever the client sends is of no interest
        return;
    }
    const QByteArray head = socket->peek(socket->bytesAvailable());
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    socket->read(end + 4);
    QByteArray key;
    for (const QByteArray &line : head.left(end).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("Sec-WebSocket-Key", Qt::CaseInsensitive) == 0)
            key = line.mid(colon + 1).trimmed();
    }
    const QByteArray accept =
        QCryptographicHash::hash(key + acceptSuffix.toByteArray(), QCryptographicHash::Sha1).toBase64();
    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
    socket->setProperty("upgraded", true);
    ++m_upgrades;

    // A final text frame, unmasked, with a 64-bit payload length.
    QByteArray header(10, '\0');
    header[0] = char(0x81);
    header[1] = char(127);
    qToBigEndian<quint64>(m_declared, header.data() + 2);
    socket->write(header);
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { stream(socket); });
    stream(socket);
}

void HostileWebSocketPeer::stream(QTcpSocket *socket)
{
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < maxQueuedBytes
           && m_payloadBytesSent < m_cap && quint64(m_payloadBytesSent) < m_declared) {
        const qint64 size = std::min<qint64>(chunkBytes, m_cap - m_payloadBytesSent);
        socket->write(QByteArray(size, 'a'));
        m_payloadBytesSent += size;
    }
}

} // namespace fakes
