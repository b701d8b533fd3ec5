/*
 * Floods text frames. Each stream call appends batches of 256 numbered progress events until the
 * socket's queue reaches maxQueuedBytes. RawWebSocketPeer calls it again as written bytes drain.
 */
#include "fakes/FloodingEventPeer.h"

#include <QTcpSocket>
#include <QtEndian>

namespace fakes {

namespace {
// One final, unmasked text frame.
QByteArray textFrame(const QByteArray &payload)
{
    QByteArray frame;
    frame += char(0x81);
    if (payload.size() < 126) {
        // These events stay under 126 bytes, so their length fits in the second header byte
        // without an extended length.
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
