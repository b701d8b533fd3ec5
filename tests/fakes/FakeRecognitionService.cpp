/*
 * Fakes the recognition service with a TCP listener placed in front of a QWebSocketServer.
 * acceptTcp and inspectRequest read each upgrade request head and count it. They then refuse it
 * with an HTTP error, park it while upgrades are held, or pass the raw socket to the WebSocket
 * server through handOver. acceptWebSocket gives each connection an index into parallel lists of
 * records and sockets, where every received message is logged. The first text message is the
 * configuration and later ones naming finalize are finalize requests; each starts a timed script
 * through play, which sends with send and may close with closeConnection.
 */
#include "fakes/FakeRecognitionService.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

FakeRecognitionService::FakeRecognitionService(QObject *parent)
    : QObject(parent)
    , m_tcp(new QTcpServer(this))
    , m_server(new QWebSocketServer(QStringLiteral("fake-recognition"), QWebSocketServer::NonSecureMode, this))
{
    // The TCP listener looks at each upgrade request first, so that it can turn one down with a
    // plain HTTP answer; the others go on to the WebSocket server.
    connect(m_tcp, &QTcpServer::newConnection, this, &FakeRecognitionService::acceptTcp);
    connect(m_server, &QWebSocketServer::newConnection, this, &FakeRecognitionService::acceptWebSocket);
    // Port 0 lets the system pick a free port; url() reads it back from this listener, because the
    // WebSocket server itself never listens and only receives sockets through handleConnection.
    m_tcp->listen(QHostAddress::LocalHost, 0);
}

FakeRecognitionService::~FakeRecognitionService()
{
    // Sockets are children of this object; cutting their signals first keeps a socket that closes
    // during destruction from running the handlers that write m_connections and emit signals.
    for (const auto &socket : m_sockets)
        if (socket)
            socket->disconnect(this);
}

QUrl FakeRecognitionService::url() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(m_tcp->serverPort()).arg(QLatin1String(path)));
}

void FakeRecognitionService::refuseNextUpgrades(int count, int status)
{
    m_refuseCount = count;
    m_refuseStatus = status;
}

void FakeRecognitionService::acceptTcp()
{
    // One newConnection signal can stand for several pending sockets, so all of them are drained.
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { inspectRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeRecognitionService::inspectRequest(QTcpSocket *socket)
{
    // peek leaves the bytes in the socket, so the WebSocket server later reads the whole request
    // itself.
    const QByteArray head = socket->peek(socket->bytesAvailable());
    if (!head.contains("\r\n\r\n"))
        return; // wait for the whole request head
    // Removes the readyRead lambda, whose context is this, so each request is inspected once; the
    // deleteLater link, whose context is the socket, stays.
    socket->disconnect(this);
    ++m_upgradeRequests;
    // For "GET /transcribe-websocket HTTP/1.1" the second space-separated field is the path; a
    // request line with no space gives an empty path.
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QString requestPath = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();

    // Example: refuseNextUpgrades(2, 503) answers the next two upgrades with 503 and lets the
    // third through; refused ones still count in upgradeRequests.
    if (m_refuseCount > 0) {
        --m_refuseCount;
        ++m_refusedUpgrades;
        // The request is drained before answering; the still-connected deleteLater frees the
        // socket once the disconnect completes.
        socket->readAll();
        socket->write(QStringLiteral("HTTP/1.1 %1 Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                          .arg(m_refuseStatus)
                          .toLatin1());
        socket->disconnectFromHost();
        return;
    }
    if (m_holdUpgrades) {
        // The path is stored on the socket itself so that releasing the hold can hand it over
        // later with the right path.
        socket->setProperty("requestPath", requestPath);
        m_heldUpgrades.append(socket);
        return;
    }
    handOver(socket, requestPath);
}

void FakeRecognitionService::handOver(QTcpSocket *socket, const QString &requestPath)
{
    // After the handover the WebSocket server manages the socket, so the delete on disconnect is
    // removed.
    disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Queued in handover order, for acceptWebSocket to take when the WebSocket's request URL
    // yields no path.
    m_pendingPaths.append(requestPath);
    m_server->handleConnection(socket);
}

void FakeRecognitionService::holdUpgrades(bool hold)
{
    m_holdUpgrades = hold;
    if (hold)
        return;
    // The list is emptied before anything is handed over; entries whose socket was deleted
    // meanwhile (null QPointer) or is no longer connected are dropped.
    const QList<QPointer<QTcpSocket>> held = std::exchange(m_heldUpgrades, {});
    for (const QPointer<QTcpSocket> &socket : held)
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            handOver(socket, socket->property("requestPath").toString());
}

FakeRecognitionService::Token FakeRecognitionService::finalToken(QString text, qint64 startMs, qint64 endMs,
                                                                 std::optional<QString> speaker,
                                                                 std::optional<QString> language)
{
    Token t;
    t.text = std::move(text);
    t.isFinal = true;
    t.startMs = startMs;
    t.endMs = endMs;
    t.speaker = std::move(speaker);
    t.language = std::move(language);
    return t;
}

FakeRecognitionService::Token FakeRecognitionService::partialToken(QString text, std::optional<QString> speaker,
                                                                   std::optional<QString> language)
{
    // isFinal stays false and no times are set, so resultMessage writes only text, is_final and
    // the given speaker or language.
    Token t;
    t.text = std::move(text);
    t.speaker = std::move(speaker);
    t.language = std::move(language);
    return t;
}

FakeRecognitionService::Token FakeRecognitionService::translationToken(QString text, std::optional<QString> speaker,
                                                                       bool isFinal)
{
    Token t;
    t.text = std::move(text);
    t.isFinal = isFinal;
    t.speaker = std::move(speaker);
    t.translationStatus = QStringLiteral("translation");
    return t;
}

FakeRecognitionService::Token FakeRecognitionService::markerToken(QString text, std::optional<QString> speaker)
{
    // Final, but without start or end times, unlike finalToken.
    Token t;
    t.text = std::move(text);
    t.isFinal = true;
    t.speaker = std::move(speaker);
    return t;
}

QByteArray FakeRecognitionService::resultMessage(const QList<Token> &tokens)
{
    QJsonArray list;
    for (const Token &t : tokens) {
        QJsonObject o{{QStringLiteral("text"), t.text}, {QStringLiteral("is_final"), t.isFinal}};
        // These test whether a value is present, not its value, so a start of 0 is still written:
        // finalToken("hi", 0, 400) gives {"text":"hi","is_final":true,"start_ms":0,"end_ms":400}.
        if (t.startMs)
            o.insert(QStringLiteral("start_ms"), *t.startMs);
        if (t.endMs)
            o.insert(QStringLiteral("end_ms"), *t.endMs);
        if (t.language)
            o.insert(QStringLiteral("language"), *t.language);
        if (t.speaker)
            o.insert(QStringLiteral("speaker"), *t.speaker);
        if (t.translationStatus)
            o.insert(QStringLiteral("translation_status"), *t.translationStatus);
        list.append(o);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("tokens"), list}}).toJson(QJsonDocument::Compact);
}

void FakeRecognitionService::acceptWebSocket()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        // The index is the connection's position in both m_connections and m_sockets; both lists
        // only grow, so the indexes captured below stay valid.
        const int index = int(m_connections.size());
        Connection connection;
        connection.path = socket->requestUrl().path();
        if (connection.path.isEmpty() && !m_pendingPaths.isEmpty())
            connection.path = m_pendingPaths.takeFirst();
        m_connections.append(connection);
        m_sockets.append(socket);
        // Reparenting makes the socket a child of this service, so it lives as long as the service
        // unless it is deleted earlier.
        socket->setParent(this);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, index](const QString &message) { onText(index, message.toUtf8()); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, index](const QByteArray &frame) {
                    m_connections[index].binaryFrames.append(frame);
                    m_connections[index].order.append('B');
                });
        // Keeps the close code the client sent, then reports the connection's index.
        connect(socket, &QWebSocket::disconnected, this, [this, index, socket] {
            m_connections[index].closed = true;
            m_connections[index].closeCode = int(socket->closeCode());
            Q_EMIT connectionClosed(index);
        });
    }
}

void FakeRecognitionService::onText(int index, const QByteArray &message)
{
    Connection &connection = m_connections[index];
    connection.textMessages.append(message);
    connection.order.append('T');
    // The first text message becomes the configuration whatever it contains, and it is never also
    // counted as a finalize request.
    if (!connection.config) {
        connection.config = message;
        Q_EMIT configReceived(index);
        play(index, m_afterConfig, std::nullopt);
        return;
    }
    // Plain substring test: any later text message containing the quoted word finalize counts,
    // whatever its structure.
    if (message.contains("\"finalize\"")) {
        ++connection.finalizeRequests;
        Q_EMIT finalizeReceived(index);
        play(index, m_afterFinalize, m_closeAfterFinalize);
    }
}

void FakeRecognitionService::play(int index, QList<Step> steps, std::optional<int> closeCode)
{
    // Delays add up: steps of 100, 0 and 50 ms fire at 100, 100 and 150 ms after the trigger, and
    // a close is scheduled at 150 ms; with no steps a close is scheduled at 0 ms.
    int at = 0;
    for (const Step &step : steps) {
        at += step.delayMs;
        // Each step is captured by value, so changing a script later does not alter timers already
        // scheduled.
        QTimer::singleShot(at, this, [this, index, step] { send(index, step.message, step.binary); });
    }
    if (closeCode)
        QTimer::singleShot(at, this, [this, index, code = *closeCode] { closeConnection(index, code); });
}

void FakeRecognitionService::send(int connection, const QByteArray &message, bool binary)
{
    // QList::value gives a null pointer for an unknown index, and the QPointer is null once the
    // socket is gone, so sending to an absent or unconnected connection does nothing.
    QWebSocket *socket = m_sockets.value(connection);
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (binary)
        socket->sendBinaryMessage(message);
    else
        socket->sendTextMessage(QString::fromUtf8(message));
}

void FakeRecognitionService::closeConnection(int connection, int code)
{
    if (QWebSocket *socket = m_sockets.value(connection))
        socket->close(QWebSocketProtocol::CloseCode(code));
}
