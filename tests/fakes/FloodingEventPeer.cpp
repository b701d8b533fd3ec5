#include "fakes/FloodingEventPeer.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace fakes {

namespace {
// Enough queued that the client never waits for the next event, little enough that what was
// sent is about what it could have read.
constexpr qint64 maxQueuedBytes = 256 * 1024;
constexpr QByteArrayView acceptSuffix = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// One final, unmasked text frame.
QByteArray textFrame(const QByteArray &payload)
{
    QByteArray frame;
    frame += char(0x81);
    if (payload.size() < 126) {
        frame += char(payload.size());
    } else {
        frame += char(126);
        QByteArray length(2, '\0');
        qToBigEndian<quint16>(quint16(payload.size()), length.data());
        frame += length;
    }
    return frame + payload;
}
} // namespace

FloodingEventPeer::FloodingEventPeer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FloodingEventPeer::accept);
    m_server->listen(QHostAddress::LocalHost, 0);
}

FloodingEventPeer::~FloodingEventPeer() = default;

QUrl FloodingEventPeer::httpBaseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

void FloodingEventPeer::accept()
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

void FloodingEventPeer::readHandshake(QTcpSocket *socket)
{
    if (socket->property("upgraded").toBool()) {
        socket->readAll(); // a close frame changes nothing: the flood goes on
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
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { stream(socket); });
    stream(socket);
}

void FloodingEventPeer::stream(QTcpSocket *socket)
{
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < maxQueuedBytes) {
        QByteArray batch;
        for (int i = 0; i < 256; ++i) {
            batch += textFrame(R"({"type":"progress","status":"talking","details":"step )"
                               + QByteArray::number(++m_eventsSent) + R"("})");
        }
        socket->write(batch);
    }
}

} // namespace fakes
