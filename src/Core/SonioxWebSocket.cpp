#include "Core/SonioxWebSocket.h"

#include "Utilities/DebugLog.h"
#include "Core/RecognitionConnection.h"
#include "Utilities/BuildSettings.h"
#include "Utilities/CancellableSleep.h"

#include <QCoreApplication>

struct SonioxWebSocket::Attempt : RecognitionAttempt {
    std::shared_ptr<ResultStream> stream;
    QByteArray configText;
    int messages = 0;
};

// Suspends a caller of waitForReady() until the socket is marked ready or a new connect() lets
// the earlier waiters go. Not an aggregate: g++ 12 mishandles aggregate temporaries in co_await.
class SonioxWebSocket::ReadyAwaiter {
public:
    explicit ReadyAwaiter(SonioxWebSocket *socket)
        : m_socket(socket)
    {
    }
    bool await_ready() const
    {
        std::lock_guard lock(m_socket->m_readyLock);
        return m_socket->m_isReady;
    }
    bool await_suspend(std::coroutine_handle<> handle)
    {
        // Check and register under one lock, so that a markReady() in between is not missed.
        std::lock_guard lock(m_socket->m_readyLock);
        if (m_socket->m_isReady)
            return false;
        m_socket->m_readyContinuations.push_back(handle);
        return true;
    }
    void await_resume() const noexcept {}

private:
    SonioxWebSocket *m_socket;
};


SonioxWebSocket::SonioxWebSocket(QObject *parent)
    : QObject(parent)
    , m_sonioxURL(BuildSettings::sttUrl())
    , m_lastMessageTime(nowMs())
    , m_retry([this](const SonioxConfig &config, int retryLeft) { doConnect(config, retryLeft); })
{
}

SonioxWebSocket::~SonioxWebSocket()
{
    disconnect();
    // A waiter must not hang because its socket went away.
    std::vector<std::coroutine_handle<>> waiters;
    {
        std::lock_guard lock(m_readyLock);
        waiters = std::exchange(m_readyContinuations, {});
    }
    releaseWaiters(std::move(waiters));
}

qint64 SonioxWebSocket::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SonioxWebSocket::isReady() const
{
    std::lock_guard lock(m_readyLock);
    return m_isReady;
}

std::shared_ptr<SonioxWebSocket::ResultStream> SonioxWebSocket::connect(QString apiKey, QStringList languageHints,
                                                                         std::optional<QString> translateTarget)
{
    forgetConnection();
    if (m_continuation)
        m_continuation->finish();
    m_continuation = std::make_shared<ResultStream>(resultCapacity, this);

    m_parser = SonioxMessageParser(translateTarget.has_value());
    m_lastMessageTime = nowMs();

    std::vector<std::coroutine_handle<>> earlier;
    {
        std::lock_guard lock(m_readyLock);
        earlier = std::exchange(m_readyContinuations, {});
        m_isReady = false;
    }
    releaseWaiters(std::move(earlier)); // they belonged to an earlier connection

    doConnect(SonioxConfig::make(std::move(apiKey), std::move(languageHints), std::move(translateTarget)), 1);
    return m_continuation;
}

void SonioxWebSocket::doConnect(const SonioxConfig &config, int retryLeft)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->stream = m_continuation;
    attempt->config = config;
    attempt->configText = config.encode();
    attempt->retryLeft = retryLeft;
    m_attempt = attempt;

    // The log gets a copy without the key.
    vlog(QStringLiteral("WS config: ") + QString::fromUtf8(config.encodeWithoutKey()).left(200));

    RecognitionSocketHandlers handlers;
    handlers.connected = [this, attempt] {
        if (attempt->forgotten || !attempt->socket)
            return;
        attempt->socket->sendTextMessage(QString::fromUtf8(attempt->configText));
        attempt->opened = true;
        markReady();
    };
    handlers.message = [this, attempt](const std::optional<QByteArray> &utf8) { onMessage(attempt, utf8); };
    handlers.failedToOpen = [this, attempt] { onAttemptFailed(attempt); };
    handlers.ended = [this, attempt] { endReceive(attempt); };
    m_webSocketTask = openRecognitionSocket(this, m_sonioxURL, QStringLiteral("WS"), attempt, std::move(handlers));
}

void SonioxWebSocket::onAttemptFailed(const std::shared_ptr<Attempt> &attempt)
{
    if (attempt->failed || attempt->opened || attempt->forgotten)
        return;
    attempt->failed = true;
    vlog(QStringLiteral("WS config error: ") + describeConnectionSetupFailure(attempt->error, attempt->upgradeRequested));

    // A turned-down upgrade (the platform's "bad server response") gets one more try; a refused
    // or broken connection does not.
    if (m_retry.scheduleFor(*attempt, m_timing.retryDelay))
        vlog(QStringLiteral("WS retrying connection in 1s..."));
    else
        markReady();
    endReceive(attempt);
}

void SonioxWebSocket::onMessage(const std::shared_ptr<Attempt> &attempt, const std::optional<QByteArray> &utf8)
{
    if (attempt->forgotten)
        return;
    ++attempt->messages;
    m_lastMessageTime = nowMs();
    if (!utf8)
        return; // a binary message that is not UTF-8 text
    for (TranscriptionResult &result : m_parser.parse(*utf8))
        attempt->stream->push(std::move(result));
}

void SonioxWebSocket::endReceive(const std::shared_ptr<Attempt> &attempt)
{
    if (attempt->ended)
        return;
    attempt->ended = true;
    vlog(QStringLiteral("WS receive ended (messages: %1)").arg(attempt->messages));
    // The retried attempt delivers into the same stream: it stays open for it.
    if (!attempt->retryScheduled && attempt->stream)
        attempt->stream->finish();
}

void SonioxWebSocket::forgetConnection()
{
    m_retry.cancel();
    if (m_attempt) {
        m_attempt->forgotten = true;
        m_attempt->retryScheduled = false;
    }
    if (QWebSocket *socket = m_webSocketTask) {
        m_webSocketTask = nullptr;
        closeRecognitionSocket(socket);
    }
    m_attempt.reset();
}

void SonioxWebSocket::disconnect()
{
    forgetConnection();
    if (m_continuation) {
        m_continuation->finish();
        m_continuation.reset();
    }
    // A connection closed before its configuration went out, or a retry dropped above, will never
    // mark ready on its own: its waiting audio sender must not hang on it.
    markReady();
}

void SonioxWebSocket::sendAudio(const QByteArray &chunk)
{
    QWebSocket *socket = m_webSocketTask;
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        socket->sendBinaryMessage(chunk);
}

QCoro::Task<> SonioxWebSocket::waitForReady()
{
    ReadyAwaiter awaiter(this);
    co_await awaiter;
}

void SonioxWebSocket::markReady()
{
    std::vector<std::coroutine_handle<>> waiters;
    {
        std::lock_guard lock(m_readyLock);
        if (m_isReady)
            return;
        m_isReady = true;
        waiters = std::exchange(m_readyContinuations, {});
    }
    releaseWaiters(std::move(waiters));
}

void SonioxWebSocket::releaseWaiters(std::vector<std::coroutine_handle<>> waiters)
{
    // Resumed from the event loop, after the lock is gone and outside the caller's stack.
    for (std::coroutine_handle<> handle : waiters)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<> SonioxWebSocket::finalizeAndWait()
{
    QPointer<SonioxWebSocket> self(this);
    QWebSocket *socket = m_webSocketTask;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        co_return;
    const Timing timing = m_timing;

    m_lastMessageTime = nowMs();
    const qint64 sent = socket->sendTextMessage(QStringLiteral("{\"type\":\"finalize\"}"));
    if (sent > 0)
        vlog(QStringLiteral("WS finalize sent"));
    else
        vlog(QStringLiteral("WS finalize error: the connection did not take the message"));

    vlog(QStringLiteral("WS waiting for results..."));
    const qint64 deadline = nowMs() + timing.finalizeHardTimeout.count();
    while (nowMs() < deadline) {
        co_await sleepFor(timing.finalizePoll);
        if (!self)
            co_return;
        if (nowMs() - m_lastMessageTime.load() >= timing.finalizeIdle.count()) {
            vlog(QStringLiteral("WS idle 0.5s — done"));
            co_return;
        }
    }
    vlog(QStringLiteral("WS hard timeout 10s"));
}
