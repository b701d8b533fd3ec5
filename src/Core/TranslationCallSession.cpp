/*
 * Holds one translated call's WebSocket from connect() to a close that is never undone. connect()
 * checks the address, wires the socket's signals and arms an open timeout. onConnected marks the
 * socket open, and only after that can sendAudio and hangup reach the backend. Text messages are
 * parsed as JSON objects and dispatched by "type"; binary messages go to the audio receiver.
 * Failures go through receiveFailed(), which records the reason and calls disconnect(); m_closed
 * then turns every handler and any later connect() into a no-op.
 */
#include "Core/TranslationCallSession.h"

#include "Utilities/DebugLog.h"
#include "Core/CallSocketSupport.h"
#include "Core/CaptionMerger.h"
#include "Core/WebSocketLimits.h"
#include "Network/CallSocketAddress.h"
#include "Network/PhoneEndpoint.h"
#include "Network/URLError.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebSocket>

namespace {

const QString kSocketRoute = QStringLiteral("translate-client-ws");
const QString kHangupMessage = QStringLiteral(R"({"action":"hangup"})");

} // namespace

TranslationCallSession::TranslationCallSession(QString callId, QObject *parent)
    : TranslationCallSession(std::move(callId), Options{}, parent)
{
}

TranslationCallSession::TranslationCallSession(QString callId, Options options, QObject *parent)
    : QObject(parent)
    , m_callId(std::move(callId))
    , m_options(std::move(options))
{
    // Defaults are filled in here so the rest of the code calls timers and clock without checks.
    if (!m_options.timers)
        m_options.timers = TimerSource::qt();
    if (!m_options.clock)
        m_options.clock = [] { return std::int64_t(QDateTime::currentMSecsSinceEpoch()); };
}

TranslationCallSession::~TranslationCallSession()
{
    // Unlike disconnect(), the destructor sets no phase, so no phaseChanged is emitted while the
    // session is being destroyed.
    m_closed = true;
    m_openTimer.reset();
    releaseSocket();
}

std::optional<QUrl> TranslationCallSession::socketAddress(const QUrl &baseURL, const QString &callId)
{
    // Only the length is checked here; any other reason for no address is
    // CallSocketAddress::make's, and its empty result passes straight through.
    if (callId.size() > kMaxCallIdLength)
        return std::nullopt;
    return CallSocketAddress::make(baseURL, kSocketRoute, callId);
}

void TranslationCallSession::connect()
{
    if (m_webSocket || m_closed)
        return;
    const auto address = socketAddress(PhoneEndpoint::baseURL(), m_callId);
    if (!address) {
        vlog(QStringLiteral("TranslationCall: refused to open the call socket: the call id or the backend "
                            "address does not form a safe socket address"));
        setLastError(URLError(URLError::Code::badURL).errorDescription());
        // The error is set before disconnect(), so a listener reacting to phaseChanged(ended)
        // already finds lastError filled in.
        disconnect();
        return;
    }
    // The socket starts as the session's child; releaseSocket() reparents it away.
    m_webSocket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    WebSocketLimits::apply(m_webSocket, QStringLiteral("TranslationCall"));
    QObject::connect(m_webSocket, &QWebSocket::connected, this, &TranslationCallSession::onConnected);
    QObject::connect(m_webSocket, &QWebSocket::textMessageReceived, this, &TranslationCallSession::onTextMessage);
    QObject::connect(m_webSocket, &QWebSocket::binaryMessageReceived, this, &TranslationCallSession::onBinaryMessage);
    QObject::connect(m_webSocket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     &TranslationCallSession::onSocketError);
    QObject::connect(m_webSocket, &QWebSocket::disconnected, this, &TranslationCallSession::onDisconnected);

    QPointer<TranslationCallSession> self(this);
    // The weak pointer makes a timeout after destruction do nothing; a socket already open is
    // untouched, and receiveFailed() ignores a session already closed.
    m_openTimer = m_options.timers->after(m_options.openTimeout, [self] {
        if (self && !self->m_open)
            self->receiveFailed(URLError(URLError::Code::timedOut).errorDescription());
    });
    // No headers of our own: no authorisation, no subprotocol.
    m_webSocket->open(QNetworkRequest(*address));
}

void TranslationCallSession::sendAudio(const QByteArray &frame)
{
    // Frames sent before onConnected are dropped, not queued.
    if (!m_webSocket || m_closed || !m_open)
        return;
    m_webSocket->sendBinaryMessage(frame);
}

void TranslationCallSession::hangup()
{
    // A message handed to a socket that is still opening is dropped by Qt: only an open socket
    // can carry the hang-up; the caller ends any other call over HTTP.
    if (m_webSocket && m_open && !m_closed)
        m_webSocket->sendTextMessage(kHangupMessage);
    disconnect();
}

void TranslationCallSession::disconnect()
{
    // m_closed comes first, so any handler that runs while the socket is being released returns at
    // once.
    m_closed = true;
    m_openTimer.reset();
    releaseSocket();
    // Only the first disconnect() emits phaseChanged; setPhase() skips an unchanged phase.
    setPhase(Phase::ended);
}

void TranslationCallSession::releaseSocket()
{
    if (!m_webSocket)
        return;
    QWebSocket *webSocket = m_webSocket;
    // The member is cleared and every signal cut before the close, so the socket's own error or
    // disconnected signals during closing never reach the handlers.
    m_webSocket = nullptr;
    QObject::disconnect(webSocket, nullptr, this, nullptr);
    // The close goes on after the session is gone.
    webSocket->setParent(nullptr);
    closeAndReleaseCallSocket(webSocket);
}

void TranslationCallSession::onConnected()
{
    // m_open is never reset; isOpen() pairs it with m_closed.
    m_open = true;
    m_openTimer.reset();
}

void TranslationCallSession::onTextMessage(const QString &text)
{
    if (m_closed)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Invalid JSON, a non-object, a missing or non-string "type" and unknown kinds are all ignored
    // without an error.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject message = document.object();
    const QJsonValue type = message.value(QStringLiteral("type"));
    if (!type.isString())
        return;
    const QString kind = type.toString();
    if (kind == QLatin1String("status")) {
        handleStatus(message);
    } else if (kind == QLatin1String("caption")) {
        handleCaption(message);
    } else if (kind == QLatin1String("error")) {
        const QJsonValue text = message.value(QStringLiteral("message"));
        // An error message only records its text; the call stays open.
        if (text.isString())
            setLastError(text.toString());
    }
}

void TranslationCallSession::onBinaryMessage(const QByteArray &data)
{
    if (m_closed)
        return;
    if (m_onAudioReceived) {
        // The receiver may end the call; keep it alive for the length of the call.
        const AudioReceiver receiver = m_onAudioReceived;
        receiver(data);
    }
}

// Whichever of error and disconnected comes first closes the session; releaseSocket() then cuts
// the socket's signals, so the other never arrives.
void TranslationCallSession::onSocketError(QAbstractSocket::SocketError error) { receiveFailed(callSocketErrorText(error)); }

// Reasons in order: too much data means an unparseable response; a socket that never opened
// reports its own error; anything else, such as a clean close without an "ended" status, counts as
// a lost connection.
void TranslationCallSession::onDisconnected()
{
    // Qt closes the connection itself when the backend sends more than we take.
    if (m_webSocket && m_webSocket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
        receiveFailed(URLError(URLError::Code::cannotParseResponse).errorDescription());
    // A connection that never opened says why in its error (a refusal can come without the signal).
    else if (m_webSocket && !m_open && m_webSocket->error() != QAbstractSocket::UnknownSocketError)
        receiveFailed(callSocketErrorText(m_webSocket->error()));
    else
        receiveFailed(URLError(URLError::Code::networkConnectionLost).errorDescription());
}

void TranslationCallSession::receiveFailed(const QString &reason)
{
    // Once closed, later failures are ignored, so the first reason stays as lastError.
    if (m_closed)
        return;
    setLastError(reason);
    disconnect();
}

void TranslationCallSession::handleStatus(const QJsonObject &message)
{
    const QJsonValue value = message.value(QStringLiteral("status"));
    if (!value.isString())
        return;
    const QString status = value.toString();
    if (status == QLatin1String("ready_for_audio")) {
        setPhase(Phase::readyForAudio);
    } else if (status == QLatin1String("connected")) {
        setPhase(Phase::connected);
    } else if (status == QLatin1String("ended")) {
        // The flag is set before the phase changes so phaseChanged listeners can read it; the
        // disconnect() after it then emits no second phaseChanged.
        m_endedByBackend = true;
        setPhase(Phase::ended);
        disconnect();
    }
}

void TranslationCallSession::handleCaption(const QJsonObject &message)
{
    // CaptionMerger edits m_captions in place, stamping the clock's time, and its index refers to
    // the list after the change; a dropped message emits nothing.
    const CaptionMerger::Result result = CaptionMerger::apply(m_captions, message, m_options.clock());
    switch (result.kind) {
    case CaptionMerger::Result::Kind::appended:
        Q_EMIT captionAdded(result.index, m_captions.at(result.index).id);
        break;
    case CaptionMerger::Result::Kind::updated:
        Q_EMIT captionUpdated(result.index, m_captions.at(result.index).id);
        break;
    case CaptionMerger::Result::Kind::dropped:
        break;
    }
}

void TranslationCallSession::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged(phase);
}

void TranslationCallSession::setLastError(const QString &text)
{
    // A repeat of the same text, such as a second identical timeout, emits no second
    // lastErrorChanged.
    if (m_lastError == text)
        return;
    m_lastError = text;
    Q_EMIT lastErrorChanged();
}
