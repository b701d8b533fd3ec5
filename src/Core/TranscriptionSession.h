#pragma once
#include "Core/QuotaWatchdog.h"
#include "Core/SonioxWebSocket.h"
#include "Models/TranscriptionMode.h"
#include "Utilities/TimerSource.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class AppState;
class AudioEngine;
class SonioxKeyCache;
class SoundPlayer;
class TextInserter;

// One dictation, from the record press to the inserted text and the usage report: the start cue,
// the microphone (started before the recognition service is reachable, so no speech is lost), the
// temporary key, the recognition socket with the live transcript, and at the stop the text as
// spoken, polished or translated, typed into the focused application.
//
// The session controller creates one per recording, calls start(), later stop(), then drops it.
// The recording state every view shows is written into AppState. Main thread only.
class TranscriptionSession final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds tickInterval{50};
    static constexpr std::chrono::seconds inviteRewardShown{4};

    using WallClock = std::function<QDateTime()>;
    using PerfStart = std::chrono::steady_clock::time_point;

    // What the session uses besides its arguments. Unset members mean the application's own: the
    // shared text inserter and sound player, Qt timers, the wall clock, GET "quota" for the
    // watchdog and the socket's standard waits. Tests put fakes and virtual clocks here.
    struct Seams {
        TextInserter *textInserter = nullptr;
        SoundPlayer *soundPlayer = nullptr;
        std::shared_ptr<TimerSource> timers;
        WallClock now;
        QuotaWatchdog::QuotaFetch quotaFetch;
        std::optional<SonioxWebSocket::Timing> socketTiming;
    };

    // `audioEngine` is the shared, prewarmed engine (a new one on the default microphone when
    // absent); `keyCache` the shared key cache (absent: a "/session" request per start).
    explicit TranscriptionSession(AppState &appState, std::shared_ptr<AudioEngine> audioEngine = {},
                                  SonioxKeyCache *keyCache = nullptr, QObject *parent = nullptr);
    TranscriptionSession(AppState &appState, std::shared_ptr<AudioEngine> audioEngine, SonioxKeyCache *keyCache,
                         Seams seams, QObject *parent = nullptr);
    ~TranscriptionSession() override;

    // Starts recording in `mode` and returns once the connection is under way and the tasks run.
    // Does nothing while a recording is shown. Throws AudioEngineError (or AudioInputError) when
    // the microphone does not start, or the key request's error.
    QCoro::Task<> start(TranscriptionMode mode, std::optional<PerfStart> perfStart = std::nullopt);
    // Finalises, inserts the text of the mode the recording was started in, reports the usage and
    // resets the state. Never fails. A second call while one runs waits for it and does nothing more.
    QCoro::Task<> stop();

    // Called when the quota is found exhausted (watchdog trip, usage answer).
    std::function<void()> onQuotaExhausted;

    SonioxWebSocket &webSocket() { return *m_webSocket; }
    QuotaWatchdog &quotaWatchdog() { return *m_quotaWatchdog; }
    std::optional<QDateTime> recordingStartTime() const { return m_recordingStartTime; }
    // Whether the audio pump, the transcript task or the level tick is still running.
    bool hasRunningTasks() const;

Q_SIGNALS:
    // The recognition service could not be reached or dropped the connection while recording;
    // `transcribed` tells whether any text had arrived. The recording goes on to its stop.
    void recognitionLost(bool transcribed);

private:
    class Completion;
    struct RunningTask;

    QCoro::Task<QString> obtainKey(TranscriptionMode mode);
    void stopQuotaWatchdog();
    void handleWatchdogTrip();
    void reportLostRecognition(bool transcribed);
    void applyTick();
    void playCue(bool start);
    QCoro::Task<> stopRecording(std::shared_ptr<Completion> done);
    QCoro::Task<> insertProcessed(TranscriptionMode mode, QString text);
    void applyLocalUsage(TranscriptionMode mode, double duration);
    TextInserter &inserter();

    static QCoro::Task<> runTick(QPointer<TranscriptionSession> session, std::shared_ptr<TimerSource> timers,
                                 std::stop_token stop, std::shared_ptr<Completion> finished);
    static QCoro::Task<> runAudioPump(QPointer<SonioxWebSocket> socket, std::shared_ptr<AudioEngine> engine,
                                      std::stop_token stop, std::shared_ptr<Completion> finished);
    static QCoro::Task<> runTranscription(QPointer<TranscriptionSession> session,
                                          std::shared_ptr<SonioxWebSocket::ResultStream> results,
                                          TranscriptionMode mode, std::shared_ptr<Completion> finished);
    static QCoro::Task<> reportUsage(QString userId, double seconds, TranscriptionMode mode,
                                     std::function<void()> onQuotaExhausted, QPointer<AppState> appState,
                                     std::shared_ptr<TimerSource> timers);

    QPointer<AppState> m_appState;
    std::shared_ptr<AudioEngine> m_audioEngine;
    SonioxWebSocket *m_webSocket;
    QPointer<SonioxKeyCache> m_keyCache;
    QuotaWatchdog *m_quotaWatchdog;
    QPointer<TextInserter> m_textInserter;
    SoundPlayer *m_soundPlayer;
    std::shared_ptr<TimerSource> m_timers;
    WallClock m_now;

    std::unique_ptr<RunningTask> m_audioStreamTask;
    std::unique_ptr<RunningTask> m_transcriptionTask;
    std::unique_ptr<RunningTask> m_timerTask;
    std::optional<QDateTime> m_recordingStartTime;

    // This session's own recording: the shared flag in AppState may already belong to the next one.
    bool m_recording = false;
    TranscriptionMode m_startMode = TranscriptionMode::polish;
    // Bumped by every start, so that a start resuming after its key await can tell whether the
    // recording it began is still the current one.
    quint64 m_generation = 0;
    // The notice shown when the recognition connection failed during this recording.
    std::optional<QString> m_lostRecognitionMessage;
    // The final text of the recording under way; AppState only mirrors it for the views.
    QString m_finalText;
    // Set while a stop runs; a second stop waits on it.
    std::shared_ptr<Completion> m_stopping;
};
