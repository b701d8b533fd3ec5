#pragma once
#include "Core/MeetingCoordinator.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class AppState;
class AudioEngine;
class QuotaWatchdog;
class SonioxMeetingSocket;

// The live side of a meeting and what it costs: the microphone, the recognition connection and
// the tasks between them, the running time with its limit, the quota checked before, during and
// after a meeting, and the usage report. Part of MeetingCoordinator, which owns it and whose
// state it changes; main thread only.
class MeetingCapture {
public:
    MeetingCapture(MeetingCoordinator &owner, MeetingCoordinator::Environment &environment);
    ~MeetingCapture();

    SonioxMeetingSocket &socket() const { return *m_soniox; }
    double accumulatedSeconds() const { return m_accumulatedSeconds; }
    QDateTime wallNow() const { return m_wallNow(); }

    // Refuses a start when the meeting quota of the shared state is used up.
    void refuseWhenQuotaIsSpent(const AppState &state);
    // The start's answer to a failed key request.
    [[noreturn]] void throwForKeyFailure(std::exception_ptr failure);

    // A fresh clock and the microphone running; throws MeetingError::audioFailed.
    void startMicrophone(bool noiseCancellation);
    // The recognition connection, the watchdog, the tasks and the timers of a started meeting.
    void startStreams(const QString &key, const QString &targetLanguage, const QString &userId,
                      const QDateTime &wallStart, std::uint64_t generation);
    // Pausing banks the running time and holds the audio back; resuming starts the clock again.
    void pauseClock();
    void resumeClock();
    // The first step of a stop: the time is counted and the microphone, timers and watchdog end.
    void stopCapture(MeetingDocument *meeting);
    // After the service's last results: the connection and the tasks end.
    void closeStreams();
    // Reports the meeting's time once it reached a second.
    void reportUsageIfDue(const QString &userId);
    // Everything still running ends (the coordinator is going).
    void shutDown();

private:
    double elapsedSinceStart() const;
    double runningSeconds() const;
    void tickDuration();
    void handleWatchdogTrip();
    static QCoro::Task<> tripWatchdog(QPointer<MeetingCoordinator> owner);
    static QCoro::Task<> runAudioPipe(QPointer<MeetingCoordinator> owner,
                                      std::shared_ptr<BoundedStream<QByteArray>> chunks, std::stop_token stop);
    static QCoro::Task<> runTranscript(QPointer<MeetingCoordinator> owner,
                                       std::shared_ptr<SonioxMeetingSocket::EventStream> events, std::stop_token stop,
                                       std::uint64_t meeting);
    void onEventStreamEnded(const SonioxMeetingSocket::EventStream &events, std::uint64_t meeting);
    static QCoro::Task<> reportUsage(QPointer<MeetingCoordinator> owner, QString userId, double seconds, bool polished);

    MeetingCoordinator &m_owner;
    std::unique_ptr<AudioEngine> m_audioEngine;
    SonioxMeetingSocket *m_soniox = nullptr;
    QuotaWatchdog *m_quotaWatchdog = nullptr;
    std::function<std::chrono::nanoseconds()> m_monotonicNow;
    std::function<QDateTime()> m_wallNow;

    std::shared_ptr<std::stop_source> m_audioPipeTask;
    std::shared_ptr<std::stop_source> m_transcriptTask;
    TimerSource::HandlePtr m_timerTask;
    TimerSource::HandlePtr m_audioLevelTask;
    bool m_isPaused = false;
    std::optional<std::chrono::nanoseconds> m_sessionStart;
    double m_accumulatedSeconds = 0;
};
