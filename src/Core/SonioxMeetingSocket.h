#pragma once
#include "Core/RecognitionConnection.h"
#include "Models/MeetingStreamEvent.h"
#include "Models/SonioxConfig.h"
#include "Models/SonioxToken.h"
#include "Utilities/BoundedStream.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>

// The meeting's connection to the real-time recognition service, with speaker separation: sends
// the configuration, carries the meeting's audio, and turns each result message into events, one
// speaker at a time. The coordinator keeps one socket for every meeting.
//
// The socket lives on the thread that owns it (the main thread): its receive handlers, its parse
// state and the finalize wait all run there, one after another, so nothing here needs a lock.
class SonioxMeetingSocket : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t eventCapacity = 200;
    static constexpr int maxSpeakers = 6;

    // The events of one connection, newest 200 kept. It also says why it ended when the
    // connection ended by itself (closed by the service, lost), as opposed to disconnect().
    class EventStream : public BoundedStream<MeetingStreamEvent> {
    public:
        using BoundedStream::BoundedStream;
        std::optional<QString> endReason() const { return m_endReason; }
        void finishBecause(QString reason)
        {
            if (!isFinished())
                m_endReason = std::move(reason);
            finish();
        }

    private:
        std::optional<QString> m_endReason;
    };

    // The waits of the socket; tests shorten them.
    struct Timing {
        std::chrono::milliseconds retryDelay{1000};
        std::chrono::milliseconds finalizePoll{50};
        std::chrono::milliseconds finalizeIdle{500};
        std::chrono::milliseconds finalizeHardTimeout{10000};
    };

    // Audio waiting for the connection: about three minutes of chunks, far more than a connection
    // set-up takes; beyond it the oldest go.
    static constexpr std::size_t pendingAudioLimit = 2000;

    explicit SonioxMeetingSocket(QObject *parent = nullptr);
    ~SonioxMeetingSocket() override;

    QUrl url() const { return m_url; }

    // Closes an earlier connection and ends its stream, then opens a new connection and returns its
    // event stream at once, before the connection is up.
    std::shared_ptr<EventStream> connect(QString apiKey, QStringList languageHints,
                                         std::optional<QString> translateTarget);
    // Asks the service to finalise and returns once it has been quiet for 0.5 s, or after 10 s.
    QCoro::Task<> finalizeAndWait();
    // Closes the connection with 1000 and ends the event stream.
    void disconnect();

    // The current connection, or nothing.
    QWebSocket *task() const { return m_task; }
    // Whether audio handed to sendAudio() can still reach the service: a connection is open, being
    // opened, or about to be retried.
    bool hasConnection() const;
    // One audio chunk as one binary message. Chunks given before the connection is up wait, and
    // go out in order right after the configuration.
    void sendAudio(const QByteArray &chunk);

    void setTiming(Timing timing) { m_timing = timing; }

private:
    struct Attempt;

    void doConnect(const SonioxConfig &config, int retryLeft);
    void onConnected(const std::shared_ptr<Attempt> &attempt);
    void onAttemptFailed(const std::shared_ptr<Attempt> &attempt);
    void onConnectionEnded(const std::shared_ptr<Attempt> &attempt);
    void onMessage(const std::shared_ptr<Attempt> &attempt, const std::optional<QByteArray> &utf8);
    void forgetConnection();
    void yield(MeetingStreamEvent event);

    void parseMessage(const QByteArray &utf8);
    QString resolveSpeakerId(const std::optional<QString> &explicitSpeaker, std::span<const SonioxToken> group);
    void emitRun(std::span<const SonioxToken> group, const std::optional<QString> &speaker);

    static qint64 nowMs();

    const QUrl m_url;
    QPointer<QWebSocket> m_task;
    std::shared_ptr<Attempt> m_attempt;
    std::shared_ptr<EventStream> m_continuation;
    std::deque<QByteArray> m_pendingAudio;
    bool m_finalizePending = false;

    std::int64_t m_lastFinalEndMs = 0;
    std::optional<QString> m_lastPartialSpeaker;
    std::optional<QString> m_lastEmittedFinalSpeaker;
    std::int64_t m_lastEmittedFinalEndMs = 0;
    std::optional<QString> m_lastEmittedFinalLanguage;
    bool m_isTranslateMode = false;
    qint64 m_lastMessageTime = 0;

    RecognitionRetry m_retry;
    Timing m_timing;
};
