#pragma once
// A call backend on 127.0.0.1 whose call event WebSocket floods: it takes the upgrade of any path,
// then sends small, valid progress events back to back, without pause, for as long as the client
// keeps the connection. Every event differs from the one before, so each one is a change of the
// task for a client that applies it.
#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace fakes {

class FloodingEventPeer : public QObject {
    Q_OBJECT
public:
    explicit FloodingEventPeer(QObject *parent = nullptr);
    ~FloodingEventPeer() override;

    // The address to give as the call backend's base (http://127.0.0.1:<port>).
    QUrl httpBaseUrl() const;

    int upgrades() const { return m_upgrades; }
    qint64 eventsSent() const { return m_eventsSent; }
    // The client has ended the connection.
    bool connectionEnded() const { return m_ended; }

private:
    void accept();
    void readHandshake(QTcpSocket *socket);
    void stream(QTcpSocket *socket);

    QTcpServer *m_server;
    int m_upgrades = 0;
    qint64 m_eventsSent = 0;
    bool m_ended = false;
};

} // namespace fakes
