#pragma once
#include "Core/QuotaWatchdog.h"
#include "Core/SonioxMeetingSocket.h"
#include "Models/MeetingSegment.h"
#include "Models/MeetingStreamEvent.h"
#include "Utilities/L10n.h"
#include "Utilities/TimerSource.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <exception>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>

class AppState;
class AudioEngine;
class AudioInput;
class AuthSession;
class MeetingCapture;
class MeetingDocument;
class MeetingHistorySync;
class MeetingSegment;
class MeetingTailTranslator;
class MeetingTurns;

// Runs meetings and keeps the meeting history: records a meeting from the microphone through the
// recognition service into per-speaker turns, translates the turns, stores, uploads and bills
// the meeting when it stops; and keeps the list of past meetings of the current user, the review
// of one of them, and the cloud copies of both. One instance lives as long as the process; main
// thread only.
class MeetingCoordinator : public QObject {
    Q_OBJECT
public:
    enum class State { idle, active, paused, ended };
    Q_ENUM(State)

    // Why the last meeting ended; two stream failures are equal when their messages are.
    struct StopReason {
        enum class Kind { streamFailure, userStopped, maxDurationReached, quotaExhausted };
        Kind kind = Kind::userStopped;
        QString message; // the stream error's reason (a text key), for streamFailure only

        static StopReason streamFailure(QString message) { return {Kind::streamFailure, std::move(message)}; }
        static StopReason userStopped() { return {Kind::userStopped, {}}; }
        static StopReason maxDurationReached() { return {Kind::maxDurationReached, {}}; }
        static StopReason quotaExhausted() { return {Kind::quotaExhausted, {}}; }
        bool operator==(const StopReason &) const = default;
    };

    // What a meeting runs on: the microphone, timers and clocks, and the quota check. Tests give
    // their own; anything left empty takes the real one.
    struct Environment {
        std::unique_ptr<AudioInput> audioInput;
        std::shared_ptr<TimerSource> timers;
        // A monotonic clock for the running time of a meeting.
        std::function<std::chrono::nanoseconds()> monotonicNow;
        // The wall clock for the end of a meeting and the quota watchdog.
        std::function<QDateTime()> wallNow;
        // The watchdog's quota request.
        QuotaWatchdog::QuotaFetch quotaFetch;
    };

    // A meeting is stopped when its running time reaches this (89 min 55 s).
    static constexpr double maxDurationSeconds = 5395.0;
    // A speaker's turn closes after this long without final text or an end of utterance.
    static constexpr std::chrono::seconds idleFinalizeDelay{12};
    static constexpr std::chrono::seconds durationTickInterval{1};
    static constexpr std::chrono::milliseconds audioLevelInterval{100};
    static constexpr int translationChunkLimit = 350;
    static constexpr const char *useSonioxTranslationKey = "meeting.useSonioxTranslation";

    explicit MeetingCoordinator(QObject *parent = nullptr);
    explicit MeetingCoordinator(Environment environment, QObject *parent = nullptr);
    ~MeetingCoordinator() override;

    State state() const { return m_state; }
    // The meeting being recorded or reviewed; owned by the coordinator.
    MeetingDocument *currentMeeting() const { return m_currentMeeting; }
    // Past meetings, newest first; owned by the coordinator.
    const QList<MeetingDocument *> &history() const { return m_history; }
    std::optional<StopReason> stopReason() const { return m_stopReason; }
    std::optional<QString> inlineError() const { return m_inlineError; }
    // The microphone level of the running meeting, 0…1, sampled every 100 ms.
    float audioLevel() const { return m_audioLevel; }

    // Called when the meeting quota is used up (refused start, usage report, watchdog); set by the
    // session controller.
    std::function<void()> onQuotaExhausted;

    // Starts a meeting translated into `targetLanguage` (a language code). Returns at once while a
    // meeting runs or another start is under way. Throws MeetingError, or the key request's error.
    QCoro::Task<> start(QString targetLanguage);
    // Stops counting time and forwarding audio (only while active).
    void pause();
    // Counts time and forwards audio again (only while paused).
    void resume();
    // Ends the meeting: waits for the service's last results, closes the turns, stores, uploads
    // and bills it. Once per meeting; never throws.
    QCoro::Task<> stop(StopReason reason);

    // The network banner for a stream failure: its reason (a text key, or a text shown as it is)
    // in the table's language.
    static QString networkErrorText(const QString &reason, const L10n &table = L10n::shared());

    // The recognition hints for a target: the base languages and the target, lower-case, once each.
    static QStringList languageHints(const QString &target);
    // The next piece of a tail to translate: at most `maxChars` characters, cut after the last
    // sentence mark, else before the last white space, else at the limit; never empty or blank
    // while the text is not.
    static QString takeTranslatableChunk(const QString &text, int maxChars);

    // Reloads the history whenever a user signs in or out.
    void observeAuthLifecycle();
    // Keeps both weakly and reloads the history for the current user. While the account session
    // is signed in the history comes from the cloud; without it (or signed out) it stays local.
    void bind(AppState *appState, AuthSession *authSession);

    // The stored meetings of the current user at once; the cloud list replaces them when it
    // arrives, if the same user is still signed in.
    void reloadHistoryForCurrentUser();
    // Shows a past meeting on the review screen (only while idle) and loads its turns from the
    // cloud when it has none.
    void openForReview(MeetingDocument *meeting);
    // Leaves the review (only while ended).
    void dismissReview();
    // Clears the inline error after the auto-clear delay, whatever text it holds by then.
    void scheduleErrorAutoClear();

    void setErrorAutoClearDelayForTesting(std::chrono::milliseconds delay) { m_errorAutoClearDelay = delay; }

Q_SIGNALS:
    void stateChanged();
    void currentMeetingChanged();
    void historyChanged();
    void stopReasonChanged();
    void inlineErrorChanged();
    void audioLevelChanged();

private:
    friend class MeetingCoordinatorTestPeer;
    // The parts behind the facade: the live capture and its billing, the assembly of turns, the
    // translation of their tails, and the history with its cloud copies.
    friend class MeetingCapture;
    friend class MeetingTurns;
    friend class MeetingTailTranslator;
    friend class MeetingHistorySync;

    // The user id of every file and cloud operation: the signed-in user's, else the anonymous one.
    QString currentUserId() const;
    bool isSignedIn() const;

    void setState(State state);
    void setCurrentMeeting(MeetingDocument *meeting);
    void setHistory(QList<MeetingDocument *> history);
    void setStopReason(const std::optional<StopReason> &reason);
    void setInlineError(const std::optional<QString> &error);
    // Shows an error banner that clears itself.
    void showTransientError(const QString &error);
    // Deletes a meeting that neither the history nor the current meeting refers to any more.
    void releaseIfUnreferenced(MeetingDocument *meeting);

    void setAudioLevel(float level);
    // Starts a stop from the event loop, as a task of its own.
    void requestStop(StopReason reason);
    // The recognition stream failed or ended by itself: the meeting stops with its message.
    void failStream(const QString &message);
    // A fresh meeting with the microphone running; the generation its tasks belong to.
    std::uint64_t beginMeeting(const QString &targetLanguage);
    // The last steps of a stop: the meeting goes into the history, its file and the cloud.
    void storeEndedMeeting(const QString &userId);

    // One event of the recognition stream: an error stops the meeting, the rest builds turns.
    void handle(const MeetingStreamEvent &event);

    State m_state = State::idle;
    MeetingDocument *m_currentMeeting = nullptr;
    QList<MeetingDocument *> m_history;
    std::optional<StopReason> m_stopReason;
    std::optional<QString> m_inlineError;
    float m_audioLevel = 0;

    QPointer<AppState> m_appState;
    QPointer<AuthSession> m_authSession;

    std::shared_ptr<TimerSource> m_timers;
    std::chrono::milliseconds m_errorAutoClearDelay{4000};
    std::list<std::shared_ptr<TimerSource::HandlePtr>> m_errorClearTimers;
    // Whether the recognition service translates the meeting itself (read at each start).
    bool m_useSonioxTranslation = false;

    // Which meeting the running tasks belong to, and how far its start or stop has come.
    std::uint64_t m_meetingGeneration = 0;
    bool m_startInProgress = false;
    bool m_stopInProgress = false;
    bool m_stopRequested = false;

    std::unique_ptr<MeetingCapture> m_capture;
    std::unique_ptr<MeetingTurns> m_turns;
    std::unique_ptr<MeetingTailTranslator> m_tail;
    std::unique_ptr<MeetingHistorySync> m_cloud;
};
