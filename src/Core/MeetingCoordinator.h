#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class AppState;
class AuthedRequester;
class MeetingDocument;

// Runs meetings and keeps the meeting history: the list of past meetings of the current user,
// the review of one of them, and the cloud copies of both. One instance lives as long as the
// process; main thread only.
class MeetingCoordinator : public QObject {
    Q_OBJECT
public:
    enum class State { idle, active, paused, ended };
    Q_ENUM(State)

    // Why the last meeting ended; two stream failures are equal when their messages are.
    struct StopReason {
        enum class Kind { streamFailure, userStopped, maxDurationReached, quotaExhausted };
        Kind kind = Kind::userStopped;
        QString message; // the stream error's message, for streamFailure only

        static StopReason streamFailure(QString message) { return {Kind::streamFailure, std::move(message)}; }
        static StopReason userStopped() { return {Kind::userStopped, {}}; }
        static StopReason maxDurationReached() { return {Kind::maxDurationReached, {}}; }
        static StopReason quotaExhausted() { return {Kind::quotaExhausted, {}}; }
        bool operator==(const StopReason &) const = default;
    };

    explicit MeetingCoordinator(QObject *parent = nullptr);
    ~MeetingCoordinator() override;

    State state() const { return m_state; }
    // The meeting being recorded or reviewed; owned by the coordinator.
    MeetingDocument *currentMeeting() const { return m_currentMeeting; }
    // Past meetings, newest first; owned by the coordinator.
    const QList<MeetingDocument *> &history() const { return m_history; }
    std::optional<StopReason> stopReason() const { return m_stopReason; }
    std::optional<QString> inlineError() const { return m_inlineError; }

    // Called when a start is refused for want of meeting quota; set by the session controller.
    std::function<void()> onQuotaExhausted;

    // Reloads the history whenever a user signs in or out.
    void observeAuthLifecycle();
    // Keeps both weakly and reloads the history for the current user. The account session
    // serves the cloud history when it offers the authenticated requests (AuthedRequester);
    // without them the history stays local.
    void bind(AppState *appState, QObject *authSession);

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

private:
    friend class MeetingCoordinatorTestPeer;

    // The user id of every file and cloud operation: the signed-in user's, else the anonymous one.
    QString currentUserId() const;
    bool isSignedIn() const;

    void setState(State state);
    void setCurrentMeeting(MeetingDocument *meeting);
    void setHistory(QList<MeetingDocument *> history);
    void setStopReason(const std::optional<StopReason> &reason);
    void setInlineError(const std::optional<QString> &error);
    // Deletes a meeting that neither the history nor the current meeting refers to any more.
    void releaseIfUnreferenced(MeetingDocument *meeting);

    QCoro::Task<> fetchCloudHistory(std::uint64_t generation, QString userId, QPointer<AuthedRequester> session);
    void ensureSegmentsLoaded(MeetingDocument *meeting);
    QCoro::Task<> loadSegments(QPointer<MeetingDocument> meeting, QPointer<AuthedRequester> session, QString serverId,
                               QString userId);
    // Sends an ended meeting to the cloud history when signed in; called at the end of a stop.
    void uploadToCloudIfPossible(MeetingDocument *meeting, const QString &userId);
    QCoro::Task<> upload(QPointer<MeetingDocument> meeting, QPointer<AuthedRequester> session, QString userId);
    QCoro::Task<> clearErrorLater();

    State m_state = State::idle;
    MeetingDocument *m_currentMeeting = nullptr;
    QList<MeetingDocument *> m_history;
    std::optional<StopReason> m_stopReason;
    std::optional<QString> m_inlineError;

    QPointer<AppState> m_appState;
    QPointer<AuthedRequester> m_authSession;

    std::uint64_t m_reloadGeneration = 0;
    QSet<QUuid> m_segmentsLoading;
    std::chrono::milliseconds m_errorAutoClearDelay{4000};
};
