/*
 * Declares one text frame of m_declared bytes in begin. stream then writes the payload in 64 KiB
 * chunks of 'a' while the queue has room, stopping at the cap or the declared length.
 */
#include "fakes/HostileWebSocketPeer.h"

#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>

namespace fakes {

namespace {
constexpr qint64 chunkBytes = 64 * 1024;
} // namespace

HostileWebSocketPeer::HostileWebSocketPeer(quint64 declaredPayloadBytes, qint64 streamCapBytes, QObject *parent)
    : RawWebSocketPeer(parent)
    , m_declared(declaredPayloadBytes)
    , m_cap(streamCapBytes)
{
}

void HostileWebSocketPeer::begin(QTcpSocket *socket)
{
    // A final text frame, unmasked, with a 64-bit payload length.
    QByteArray header(10, '\0');
    header[0] = char(0x81);
    // Under the WebSocket framing, 127 announces an 8-byte big-endian length in bytes 2 to 9,
    // hence the 10-byte header.
    header[1] = char(127);
    qToBigEndian<quint64>(m_declared, header.data() + 2);
    socket->write(header);
}

void HostileWebSocketPeer::stream(QTcpSocket *socket)
{
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < maxQueuedBytes
           && m_payloadBytesSent < m_cap && quint64(m_payloadBytesSent) < m_declared) {
        // The last chunk is trimmed to the cap: a 100 KiB cap gives one 64 KiB chunk, then 36 KiB.
        const qint64 size = std::min<qint64>(chunkBytes, m_cap - m_payloadBytesSent);
        socket->write(QByteArray(size, 'a'));
        m_payloadBytesSent += size;
    }
}

} // namespace fakes
