/*
 * Accepts raw TCP connections on a loopback port and completes the WebSocket upgrade by hand for
 * any request head. It then calls the subclass's begin once, and stream at first and after every
 * write that drains. After the upgrade, whatever the client sends is read and thrown away.
 */
#include "fakes/RawWebSocketPeer.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace fakes {

namespace {
constexpr QByteArrayView acceptSuffix = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
} // namespace

RawWebSocketPeer::RawWebSocketPeer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &RawWebSocketPeer::accept);
    m_server->listen(QHostAddress::LocalHost, 0);
}

RawWebSocketPeer::~RawWebSocketPeer() = default;

QUrl RawWebSocketPeer::url(const QString &path) const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
}

QUrl RawWebSocketPeer::httpBaseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

void RawWebSocketPeer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHandshake(socket); });
        // Any connection ending sets m_ended, and nothing clears it again.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_ended = true;
            socket->deleteLater();
        });
    }
}

void RawWebSocketPeer::readHandshake(QTcpSocket *socket)
{
    // After the upgrade, all client bytes, close frames included, are drained unread.
    if (socket->property("upgraded").toBool()) {
        socket->readAll();
        return;
    }
    // Waits until the blank line has arrived, then reads exactly the head so that nothing after it
    // is consumed as part of it.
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
    // The accept value is the base64 SHA-1 of the client's key followed by the fixed handshake
    // suffix, as the WebSocket handshake requires; a client refuses a 101 whose value does not
    // match.
    const QByteArray accept =
        QCryptographicHash::hash(key + acceptSuffix.toByteArray(), QCryptographicHash::Sha1).toBase64();
    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
    socket->setProperty("upgraded", true);
    ++m_upgrades;
    begin(socket);
    // Each bytesWritten lets the subclass write more as the client reads; the direct call below
    // starts the stream.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { stream(socket); });
    stream(socket);
}

} // namespace fakes
