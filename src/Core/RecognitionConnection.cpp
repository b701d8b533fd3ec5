/*
 * Shared plumbing for recognition WebSocket connections. It maps socket errors to log text and to
 * user text keys through one table, decodes binary frames as UTF-8, opens and closes sockets, and
 * holds one delayed retry. openRecognitionSocket records what happens in a RecognitionAttempt
 * shared by its signal handlers. upgradeRequested and error then pick the reason a failed opening
 * reports, and RecognitionRetry retries only an attempt whose upgrade went out.
 */
#include "Core/RecognitionConnection.h"

#include "Core/WebSocketLimits.h"

#include <QStringDecoder>
#include <QNetworkRequest>
#include <QWebSocket>

namespace {

// One socket error as the log describes it (English, for developers) and as the user reads it (a
// text key); kept together so that a case added for one is added for the other.
struct SocketErrorReason {
    const char *description = nullptr; // none: the log names the error's number
    QString key;
};

SocketErrorReason socketErrorReason(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return {"connection refused", QStringLiteral("meeting.error.reason.refused")};
    case QAbstractSocket::RemoteHostClosedError:
        return {"the service closed the connection", serviceClosedKey};
    case QAbstractSocket::HostNotFoundError:
        return {"host not found", QStringLiteral("meeting.error.reason.hostNotFound")};
    case QAbstractSocket::SocketTimeoutError:
        return {"timed out", QStringLiteral("meeting.error.reason.timedOut")};
    case QAbstractSocket::NetworkError:
        return {"network error", QStringLiteral("meeting.error.reason.network")};
    case QAbstractSocket::SslHandshakeFailedError:
        return {"secure connection failed", QStringLiteral("meeting.error.reason.secureConnection")};
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return {"proxy error", QStringLiteral("meeting.error.reason.proxy")};
    default:
        // Unlisted errors, UnknownSocketError among them, get the generic key and no description.
        return {nullptr, QStringLiteral("meeting.error.reason.other")};
    }
}

} // namespace

QString describeSocketError(QAbstractSocket::SocketError error)
{
    const SocketErrorReason reason = socketErrorReason(error);
    // An error without its own description is logged by its enum number.
    return reason.description ? QString::fromLatin1(reason.description)
                              : QStringLiteral("socket error %1").arg(int(error));
}

QString describeConnectionSetupFailure(std::optional<QAbstractSocket::SocketError> error, bool upgradeRequested)
{
    // A turned-down upgrade wins over any recorded socket error, because the TCP connection was up
    // and the request had gone out.
    if (upgradeRequested)
        return QStringLiteral("bad server response (the WebSocket upgrade was turned down)");
    if (!error)
        return QStringLiteral("the connection closed before it opened");
    return describeSocketError(*error);
}

QString socketErrorKey(QAbstractSocket::SocketError error)
{
    return socketErrorReason(error).key;
}

QString connectionSetupFailureKey(std::optional<QAbstractSocket::SocketError> error, bool upgradeRequested)
{
    if (upgradeRequested)
        return QStringLiteral("meeting.error.reason.upgradeRefused");
    if (!error)
        return QStringLiteral("meeting.error.reason.closedBeforeOpen");
    return socketErrorKey(*error);
}

QStringList recognitionFailureKeys()
{
    // One error per distinct key: ProxyProtocolError stands for the whole proxy group, and
    // UnknownSocketError stands for the default key.
    QStringList keys{serviceClosedWithErrorKey, connectionEndedKey, connectionSetupFailureKey(std::nullopt, true),
                     connectionSetupFailureKey(std::nullopt, false)};
    for (const auto error : {QAbstractSocket::ConnectionRefusedError, QAbstractSocket::RemoteHostClosedError,
                             QAbstractSocket::HostNotFoundError, QAbstractSocket::SocketTimeoutError,
                             QAbstractSocket::NetworkError, QAbstractSocket::SslHandshakeFailedError,
                             QAbstractSocket::ProxyProtocolError, QAbstractSocket::UnknownSocketError})
        keys << socketErrorKey(error);
    return keys;
}

std::optional<QByteArray> utf8OfBinaryMessage(const QByteArray &bytes)
{
    // Stateless, so each message is decoded on its own with nothing carried to the next. Any
    // invalid sequence gives nothing instead of text with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text.toUtf8();
}

void closeRecognitionSocket(QWebSocket *socket)
{
    switch (socket->state()) {
    case QAbstractSocket::UnconnectedState:
        // Already down, so no disconnected() will follow to delete it; it goes now.
        socket->deleteLater();
        return;
    case QAbstractSocket::ConnectedState:
        // The disconnected() that follows the close deletes the socket, through the connection
        // made in openRecognitionSocket.
        socket->close(QWebSocketProtocol::CloseCodeNormal);
        return;
    default:
        // Still opening: there is no WebSocket yet to carry a close frame. One written now would
        // go into a TCP connection that is not up (Qt warns of the write) or ahead of the upgrade
        // request; dropping the connection is the whole answer. The socket reports disconnected
        // (and so goes) once it is down; if it never got anywhere, it goes now.
        socket->abort();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
        return;
    }
}

QWebSocket *openRecognitionSocket(QObject *owner, const QUrl &url, const QString &logName,
                                  const std::shared_ptr<RecognitionAttempt> &attempt, RecognitionSocketHandlers handlers)
{
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, owner);
    WebSocketLimits::apply(socket, logName);
    // Recorded before open(), so the handlers and the caller can reach the socket through the
    // attempt; the QPointer goes null once the socket is deleted.
    attempt->socket = socket;
    // The handlers live in one shared object captured by every lambda, so they stay alive as long
    // as any connection of this socket can fire.
    auto shared = std::make_shared<RecognitionSocketHandlers>(std::move(handlers));

    // QWebSocket drops what is sent before it is connected: the configuration waits for connected().
    QObject::connect(socket, &QWebSocket::connected, owner, [shared] { shared->connected(); });
    // Bytes written before the attempt is marked opened can only be the upgrade request, so the
    // TCP connection stood. A later failure is then a turned-down upgrade.
    QObject::connect(socket, &QWebSocket::bytesWritten, owner, [attempt] {
        if (!attempt->opened)
            attempt->upgradeRequested = true;
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, owner,
                     [shared](const QString &text) { shared->message(text.toUtf8()); });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, owner,
                     [shared](const QByteArray &bytes) { shared->message(utf8OfBinaryMessage(bytes)); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), owner,
                     [attempt, shared](QAbstractSocket::SocketError error) {
                         // Only the first error is kept. failedToOpen may run both here and from
                         // the deferred call after disconnected(), so it can be reached more than
                         // once for one attempt.
                         if (!attempt->error)
                             attempt->error = error;
                         if (!attempt->opened)
                             shared->failedToOpen();
                     });
    QObject::connect(socket, &QWebSocket::disconnected, owner, [owner, attempt, shared] {
        if (attempt->opened) {
            shared->ended();
            return;
        }
        // A refused connection reports disconnected() before its error: let the error come in.
        QTimer::singleShot(0, owner, [shared] { shared->failedToOpen(); });
    });
    // Connected after the handlers above, so it runs after them. The deletion is deferred in any
    // case, so those handlers still see a live socket.
    QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);

    socket->open(QNetworkRequest(url));
    return socket;
}

RecognitionRetry::RecognitionRetry(Reconnect reconnect)
    : m_reconnect(std::move(reconnect))
{
    m_timer.setSingleShot(true);
    // The config is moved out and cleared before reconnect runs. A reconnect that schedules
    // another retry then starts from an empty slot, and a timeout after cancel() does nothing.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (!m_config)
            return;
        const SonioxConfig config = std::move(*m_config);
        m_config.reset();
        m_reconnect(config, m_left);
    });
}

bool RecognitionRetry::scheduleFor(RecognitionAttempt &attempt, std::chrono::milliseconds delay)
{
    // For example, retryLeft 1 with the upgrade sent schedules one retry carrying 0, which then
    // gets none. A refused or broken connection never sent the upgrade and gets no retry at all.
    if (attempt.retryLeft <= 0 || !attempt.upgradeRequested)
        return false;
    attempt.retryScheduled = true;
    m_config = attempt.config;
    m_left = attempt.retryLeft - 1;
    m_timer.start(delay);
    return true;
}

void RecognitionRetry::cancel()
{
    m_timer.stop();
    m_config.reset();
}
