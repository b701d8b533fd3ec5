#pragma once
// A WebSocket server on 127.0.0.1 that misbehaves on purpose: it takes the upgrade of any path,
// then starts one text frame whose header declares a huge payload and streams that payload for as
// long as the client keeps the connection (up to a cap). A client that reads within a bound closes
// after the header; one that does not keeps swallowing the stream.
#include "fakes/RawWebSocketPeer.h"

namespace fakes {

class HostileWebSocketPeer : public RawWebSocketPeer {
    Q_OBJECT
public:
    explicit HostileWebSocketPeer(quint64 declaredPayloadBytes, qint64 streamCapBytes, QObject *parent = nullptr);

    qint64 payloadBytesSent() const { return m_payloadBytesSent; }

private:
    void begin(QTcpSocket *socket) override;
    void stream(QTcpSocket *socket) override;

    const quint64 m_declared;
    const qint64 m_cap;
    qint64 m_payloadBytesSent = 0;
};

} // namespace fakes
