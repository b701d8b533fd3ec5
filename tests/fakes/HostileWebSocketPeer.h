#pragma once
// A WebSocket server on 127.0.0.1 that misbehaves on purpose: it takes the upgrade of any path,
// then starts one text frame whose header declares a huge payload and streams that payload for as
// long as the client keeps the connection (up to a cap). A client that reads within a bound closes
// after the header; one that does not keeps swallowing the stream.
#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace fakes {

class HostileWebSocketPeer : public QObject {
    Q_OBJECT
public:
    explicit HostileWebSocketPeer(quint64 declaredPayloadBytes, qint64 streamCapBytes, QObject *parent = nullptr);
    ~HostileWebSocketPeer() override;

    QUrl url(const QString &path = QStringLiteral("/")) const;
    QUrl httpBaseUrl() const;

    int upgrades() const { return m_upgrades; }
    qint64 payloadBytesSent() const { return m_payloadBytesSent; }
    // The client has ended the connection.
    bool connectionEnded() const { return m_ended; }

private:
    void accept();
    void readHandshake(QTcpSocket *socket);
    void stream(QTcpSocket *socket);

    QTcpServer *m_server;
    const quint64 m_declared;
    const qint64 m_cap;
    int m_upgrades = 0;
    qint64 m_payloadBytesSent = 0;
    bool m_ended = false;
};

} // namespace fakes
