#pragma once
// The recognition service, played on 127.0.0.1: a real WebSocket server that records what each
// connection receives (path, configuration, audio frames, finalize requests, close code) and plays
// scripted result messages, or turns down the WebSocket upgrade with an HTTP error.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

class FakeRecognitionService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *path = "/transcribe-websocket";

    // One scripted message: sent `delayMs` after the previous step (or after the trigger).
    struct Step {
        int delayMs = 0;
        QByteArray message;
        bool binary = false;
    };

    struct Connection {
        QString path;
        QByteArray order; // one letter per message received, in order: 'T' text, 'B' binary
        std::optional<QByteArray> config; // the first text message
        QList<QByteArray> textMessages;   // every text message, the configuration included
        QList<QByteArray> binaryFrames;
        int finalizeRequests = 0;
        bool closed = false;
        std::optional<int> closeCode;
    };

    // One token of a result message as the service sends it; absent members are left out.
    struct Token {
        QString text;
        bool isFinal = false;
        std::optional<qint64> startMs;
        std::optional<qint64> endMs;
        std::optional<QString> language;
        std::optional<QString> speaker;
        std::optional<QString> translationStatus;
    };
    // Shorthands: final and non-final source text of a speaker, a final translation, a marker.
    static Token finalToken(QString text, qint64 startMs, qint64 endMs, std::optional<QString> speaker = std::nullopt,
                            std::optional<QString> language = std::nullopt);
    static Token partialToken(QString text, std::optional<QString> speaker = std::nullopt,
                              std::optional<QString> language = std::nullopt);
    static Token translationToken(QString text, std::optional<QString> speaker = std::nullopt, bool isFinal = true);
    static Token markerToken(QString text, std::optional<QString> speaker = std::nullopt);
    // {"tokens":[…]} of these tokens.
    static QByteArray resultMessage(const QList<Token> &tokens);

    explicit FakeRecognitionService(QObject *parent = nullptr);
    ~FakeRecognitionService() override;

    // The address to hand to the client: ws://127.0.0.1:<port>/transcribe-websocket.
    QUrl url() const;

    // The next `count` upgrade requests get an HTTP error instead of a WebSocket.
    void refuseNextUpgrades(int count, int status = 503);
    int upgradeRequests() const { return m_upgradeRequests; }
    // While held, upgrade requests wait unanswered (the client stays "connecting"); releasing lets
    // the waiting ones through.
    void holdUpgrades(bool hold);
    int refusedUpgrades() const { return m_refusedUpgrades; }

    // Played on every connection after its configuration, and after each finalize request.
    void setScriptAfterConfig(QList<Step> steps) { m_afterConfig = std::move(steps); }
    void setScriptAfterFinalize(QList<Step> steps) { m_afterFinalize = std::move(steps); }
    // Closes every connection after the script that follows a finalize request (with this code).
    void setCloseAfterFinalizeScript(std::optional<int> code) { m_closeAfterFinalize = code; }

    const QList<Connection> &connections() const { return m_connections; }
    void send(int connection, const QByteArray &message, bool binary = false);
    void closeConnection(int connection, int code = 1000);

Q_SIGNALS:
    void configReceived(int connection);
    void finalizeReceived(int connection);
    void connectionClosed(int connection);

private:
    void acceptTcp();
    void inspectRequest(QTcpSocket *socket);
    void handOver(QTcpSocket *socket, const QString &requestPath);
    void acceptWebSocket();
    void onText(int index, const QByteArray &message);
    void play(int index, QList<Step> steps, std::optional<int> closeCode);

    QTcpServer *m_tcp;
    QWebSocketServer *m_server;
    int m_refuseCount = 0;
    int m_refuseStatus = 503;
    int m_upgradeRequests = 0;
    int m_refusedUpgrades = 0;
    bool m_holdUpgrades = false;
    QList<QPointer<QTcpSocket>> m_heldUpgrades;
    QList<QString> m_pendingPaths; // paths of upgrades handed to the WebSocket server, in order
    QList<Step> m_afterConfig;
    QList<Step> m_afterFinalize;
    std::optional<int> m_closeAfterFinalize;
    QList<Connection> m_connections;
    QList<QPointer<QWebSocket>> m_sockets;
};
