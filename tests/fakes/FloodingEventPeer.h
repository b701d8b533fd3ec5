#pragma once
// A call backend on 127.0.0.1 whose call event WebSocket floods: it takes the upgrade of any path,
// then sends small, valid progress events back to back, without pause, for as long as the client
// keeps the connection (a close frame changes nothing). Every event differs from the one before,
// so each one is a change of the task for a client that applies it.
#include "fakes/RawWebSocketPeer.h"

namespace fakes {

class FloodingEventPeer : public RawWebSocketPeer {
    Q_OBJECT
public:
    explicit FloodingEventPeer(QObject *parent = nullptr) : RawWebSocketPeer(parent) {}

    qint64 eventsSent() const { return m_eventsSent; }

private:
    void stream(QTcpSocket *socket) override;

    qint64 m_eventsSent = 0;
};

} // namespace fakes
