#pragma once
#include "Core/RecognitionConnection.h"
#include "Core/SonioxMessageParser.h"
#include "Models/SonioxConfig.h"
#include "Models/TranscriptionResult.h"
#include "Utilities/BoundedStream.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The dictation's client of the real-time recognition service: opens the WebSocket, sends the
// configuration, tells its user when audio may flow, turns the service's token messages into
// partial and final results, asks for the last results at the end, and closes.
//
// Order of use: connect(), waitForReady(), audio frames through sendAudio() (or webSocketTask()),
// finalizeAndWait(), disconnect(). Everything runs on the thread that owns the object.
class SonioxWebSocket : public QObject {
    Q_OBJECT
public:
    using ResultStream = BoundedStream<TranscriptionResult>;
    static constexpr std::size_t resultCapacity = 50;

    // The waits of the socket; tests shorten them.
    struct Timing {
        std::chrono::milliseconds retryDelay{1000};
        std::chrono::milliseconds finalizePoll{50};
        std::chrono::milliseconds finalizeIdle{500};
        std::chrono::milliseconds finalizeHardTimeout{10000};
    };

    explicit SonioxWebSocket(QObject *parent = nullptr);
    ~SonioxWebSocket() override;

    QUrl sonioxURL() const { return m_sonioxURL; }

    // Starts a connection (closing an earlier one) and returns its results, newest 50 kept.
    // Returns at once; readiness is awaited with waitForReady().
    std::shared_ptr<ResultStream> connect(QString apiKey, QStringList languageHints,
                                          std::optional<QString> translateTarget = std::nullopt);
    // Returns once the configuration send of the current connection has finished, successfully
    // or for good. No time limit.
    QCoro::Task<> waitForReady();
    // Asks the service to finalise and returns once results have stopped arriving for 0.5 s,
    // or after 10 s in all.
    QCoro::Task<> finalizeAndWait();
    // Closes the connection with 1000 and ends the result stream; a retry still pending is dropped
    // and callers of waitForReady() are let go.
    void disconnect();

    // The current connection, while there is one; audio goes through it.
    QWebSocket *webSocketTask() const { return m_webSocketTask; }
    // Sends one audio chunk as a binary message without waiting; dropped when not connected.
    void sendAudio(const QByteArray &chunk);

    bool isReady() const;
    qint64 lastFinalEndMs() const { return m_parser.lastFinalEndMs(); }
    bool isTranslateMode() const { return m_parser.isTranslateMode(); }

    void setTiming(Timing timing) { m_timing = timing; }

private:
    struct Attempt;
    class ReadyAwaiter;

    void doConnect(const SonioxConfig &config, int retryLeft);
    void onAttemptFailed(const std::shared_ptr<Attempt> &attempt);
    void onMessage(const std::shared_ptr<Attempt> &attempt, const std::optional<QByteArray> &utf8);
    void endReceive(const std::shared_ptr<Attempt> &attempt);
    void forgetConnection();
    void markReady();
    void releaseWaiters(std::vector<std::coroutine_handle<>> waiters);
    static qint64 nowMs();

    QUrl m_sonioxURL;
    QPointer<QWebSocket> m_webSocketTask;
    std::shared_ptr<Attempt> m_attempt;
    std::shared_ptr<ResultStream> m_continuation;
    SonioxMessageParser m_parser;
    std::atomic<qint64> m_lastMessageTime;
    mutable std::mutex m_readyLock; // guards m_isReady and m_readyContinuations
    bool m_isReady = false;
    std::vector<std::coroutine_handle<>> m_readyContinuations;
    RecognitionRetry m_retry;
    Timing m_timing;
};
