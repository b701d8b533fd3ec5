#pragma once
// The common part of the WebSocket servers on 127.0.0.1 that misbehave on purpose, in ways a
// server library would not let them: raw TCP that takes the upgrade of any path, answers it,
// ignores whatever the client sends afterwards (a close frame included), and then hands the
// connection to the subclass, which writes what it likes for as long as the client stays.
#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace fakes {

class RawWebSocketPeer : public QObject {
    Q_OBJECT
public:
    ~RawWebSocketPeer() override;

    QUrl url(const QString &path = QStringLiteral("/")) const;
    // The address to give as a backend's base (http://127.0.0.1:<port>).
    QUrl httpBaseUrl() const;

    int upgrades() const { return m_upgrades; }
    // The client has ended the connection.
    bool connectionEnded() const { return m_ended; }

protected:
    explicit RawWebSocketPeer(QObject *parent = nullptr);

    // Enough queued that the client never waits for more, little enough that what was sent is
    // about what it could have read.
    static constexpr qint64 maxQueuedBytes = 256 * 1024;

    // Right after the upgrade is answered, before the first `stream`.
    virtual void begin(QTcpSocket *) {}
    // Writes more; called after the upgrade and whenever written bytes left the socket.
    virtual void stream(QTcpSocket *socket) = 0;

private:
    void accept();
    void readHandshake(QTcpSocket *socket);

    QTcpServer *m_server;
    int m_upgrades = 0;
    bool m_ended = false;
};

} // namespace fakes
