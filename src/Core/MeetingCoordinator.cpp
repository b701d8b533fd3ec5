/*
 * Runs the coordinator's own part of a meeting and delegates the rest to four parts built in the
 * constructor: capture, turns, tail translation and history sync, each holding a reference back to
 * it. A start requests a session key, builds a fresh meeting with a new generation number, and
 * then has the capture open the streams. A stop ends the capture, waits for the service's last
 * results, closes streams and turns, then stores the meeting and reports usage. Setters emit their
 * signal only when the value changes. Meeting documents are parented to the coordinator and
 * deleted once neither the current meeting nor the history refers to them.
 */
#include "Core/MeetingCoordinator.h"

#include "App/AppState.h"
#include "Auth/AuthSession.h"
#include "Core/MeetingCapture.h"
#include "Core/MeetingError.h"
#include "Core/MeetingHistorySync.h"
#include "Core/MeetingStore.h"
#include "Core/MeetingTailTranslator.h"
#include "Core/MeetingTurns.h"
#include "Models/MeetingDocument.h"
#include "Network/SessionEndpoint.h"
#include "Platform/AudioInput.h"
#include "Platform/NotificationCenter.h"
#include "Utilities/AppNotifications.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include <exception>

MeetingCoordinator::MeetingCoordinator(QObject *parent)
    : MeetingCoordinator(Environment{}, parent)
{
}

// m_timers is set in the initializer list, so it exists before any part is built in the body.
MeetingCoordinator::MeetingCoordinator(Environment environment, QObject *parent)
    : QObject(parent)
    , m_timers(environment.timers ? std::move(environment.timers) : TimerSource::qt())
{
    m_capture = std::make_unique<MeetingCapture>(*this, environment);
    m_turns = std::make_unique<MeetingTurns>(*this);
    m_tail = std::make_unique<MeetingTailTranslator>(*this);
    m_cloud = std::make_unique<MeetingHistorySync>(*this);
}

// The body runs while every part still exists; the parts are destroyed after it, in reverse
// declaration order, so the cloud part goes first and the capture last.
MeetingCoordinator::~MeetingCoordinator()
{
    m_turns->cancelIdleTimers();
    m_errorClearTimers.clear();
    m_capture->shutDown();
}

void MeetingCoordinator::observeAuthLifecycle()
{
    // The coordinator is the observers' context: once it is gone they are dropped, so a
    // notification never reaches a released coordinator.
    auto reload = [self = QPointer<MeetingCoordinator>(this)](const QVariant &) {
        // Reloaded from the event loop, after whoever posted the notification has finished.
        QMetaObject::invokeMethod(
            self, [self] {
                // The queued call may run after the coordinator is gone, so the guard is checked
                // again here.
                if (self)
                    self->reloadHistoryForCurrentUser();
            },
            Qt::QueuedConnection);
    };
    NotificationCenter::defaultCenter().addObserver(talwenUserSignedOut, this, reload);
    NotificationCenter::defaultCenter().addObserver(talwenUserSignedIn, this, reload);
}

void MeetingCoordinator::bind(AppState *appState, AuthSession *authSession)
{
    m_appState = appState;
    m_authSession = authSession;
    reloadHistoryForCurrentUser();
}

QString MeetingCoordinator::currentUserId() const
{
    // Falls back to the anonymous id when no AppState was bound or the bound one has been
    // destroyed.
    return m_appState ? m_appState->userKey() : AppState::anonymousUserId();
}

bool MeetingCoordinator::isSignedIn() const
{
    return m_authSession && m_authSession->isSignedIn();
}

void MeetingCoordinator::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void MeetingCoordinator::setCurrentMeeting(MeetingDocument *meeting)
{
    if (m_currentMeeting == meeting)
        return;
    // The old meeting is released only after the signal, so listeners see the new value first; a
    // meeting still in the history survives.
    MeetingDocument *previous = std::exchange(m_currentMeeting, meeting);
    if (meeting)
        meeting->setParent(this);
    Q_EMIT currentMeetingChanged();
    releaseIfUnreferenced(previous);
}

void MeetingCoordinator::setHistory(QList<MeetingDocument *> history)
{
    for (MeetingDocument *meeting : history)
        meeting->setParent(this);
    // The new list is installed before the old one is released, so meetings in both lists count as
    // referenced. For example, old [A,B] becomes new [M,A,B]: A and B are found in the new list
    // and kept.
    const QList<MeetingDocument *> previous = std::exchange(m_history, std::move(history));
    Q_EMIT historyChanged();
    for (MeetingDocument *meeting : previous)
        releaseIfUnreferenced(meeting);
}

void MeetingCoordinator::releaseIfUnreferenced(MeetingDocument *meeting)
{
    // deleteLater defers the deletion to the event loop, so a slot that is still handling the
    // signal just emitted can use the pointer until it returns.
    if (meeting && meeting != m_currentMeeting && !m_history.contains(meeting))
        meeting->deleteLater();
}

void MeetingCoordinator::setStopReason(const std::optional<StopReason> &reason)
{
    if (m_stopReason == reason)
        return;
    m_stopReason = reason;
    Q_EMIT stopReasonChanged();
}

void MeetingCoordinator::setInlineError(const std::optional<QString> &error)
{
    if (m_inlineError == error)
        return;
    m_inlineError = error;
    Q_EMIT inlineErrorChanged();
}

void MeetingCoordinator::showTransientError(const QString &error)
{
    setInlineError(error);
    scheduleErrorAutoClear();
}

void MeetingCoordinator::setAudioLevel(float level)
{
    if (m_audioLevel == level)
        return;
    m_audioLevel = level;
    Q_EMIT audioLevelChanged();
}

void MeetingCoordinator::scheduleErrorAutoClear()
{
    // Each banner gets its own timer; whichever fires clears what is showing by then.
    auto timer = std::make_shared<TimerSource::HandlePtr>();
    // The list keeps the handle alive, while the callback holds it only weakly, which avoids a
    // cycle. With a 4000 ms delay and errors at 0 s and 1 s, the first timer clears the second
    // banner at 4 s, and the second finds nothing to clear at 5 s.
    m_errorClearTimers.push_back(timer);
    *timer = m_timers->after(m_errorAutoClearDelay,
                             [self = QPointer<MeetingCoordinator>(this), weak = std::weak_ptr(timer)] {
                                 if (!self)
                                     return;
                                 if (self->m_inlineError)
                                     self->setInlineError(std::nullopt);
                                 // If the list was emptied first, lock yields null and the remove
                                 // finds nothing.
                                 const auto fired = weak.lock();
                                 self->m_errorClearTimers.remove(fired);
                             });
}

// MARK: - History

void MeetingCoordinator::reloadHistoryForCurrentUser()
{
    m_cloud->reloadForCurrentUser();
}

void MeetingCoordinator::openForReview(MeetingDocument *meeting)
{
    // Review never replaces a running, paused or ended meeting.
    if (m_state != State::idle || !meeting)
        return;
    setCurrentMeeting(meeting);
    setStopReason(std::nullopt);
    setState(State::ended);
    m_cloud->ensureSegmentsLoaded(meeting);
}

void MeetingCoordinator::dismissReview()
{
    if (m_state != State::ended)
        return;
    setCurrentMeeting(nullptr);
    setStopReason(std::nullopt);
    setState(State::idle);
}

// MARK: - Live meeting

QCoro::Task<> MeetingCoordinator::start(QString targetLanguage)
{
    // A second start while the first still waits for its key would reset the meeting it begins.
    if (m_state == State::active || m_state == State::paused || m_startInProgress)
        co_return;
    if (!m_appState)
        throw MeetingError::notReady();
    // Checked before any network request is made.
    m_capture->refuseWhenQuotaIsSpent(*m_appState);

    const QString userId = m_appState->userKey();
    SessionEndpoint::Request request;
    request.userId = userId;
    request.plan = UserPlans::rawValue(m_appState->userPlan());
    request.mode = QStringLiteral("direct");
    request.email = m_appState->userEmail();
    request.name = m_appState->userName();

    // The await below may outlive the coordinator; self tells whether members may still be touched
    // afterwards.
    QPointer<MeetingCoordinator> self(this);
    m_startInProgress = true;
    QString key;
    std::exception_ptr failure;
    try {
        SessionEndpoint::Response response = co_await SessionEndpoint::send(std::move(request));
        key = std::move(response.key);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before a key failure is rethrown, so a failed start does not block the next one.
    m_startInProgress = false;
    if (failure)
        m_capture->throwForKeyFailure(failure);
    // AppState is held weakly and may have been destroyed during the wait.
    if (!m_appState)
        throw MeetingError::notReady();

    const QDateTime wallStart = m_capture->wallNow();
    const std::uint64_t generation = beginMeeting(targetLanguage);
    m_capture->startStreams(key, targetLanguage, userId, wallStart, generation);
}

std::uint64_t MeetingCoordinator::beginMeeting(const QString &targetLanguage)
{
    setCurrentMeeting(new MeetingDocument(targetLanguage));
    setStopReason(std::nullopt);
    setInlineError(std::nullopt);
    m_turns->reset();
    m_stopInProgress = false;
    m_stopRequested = false;
    // Incremented before the microphone starts, so tasks of the previous meeting carry an older
    // number. For example, the first meeting gets 1 and the next gets 2.
    const std::uint64_t generation = ++m_meetingGeneration;
    try {
        m_capture->startMicrophone(m_appState->noiseCancellation());
    } catch (...) {
        // When the microphone fails, the new meeting is dropped (it is not in the history, so it
        // is deleted) and the error reaches start's caller; the generation stays advanced.
        setCurrentMeeting(nullptr);
        throw;
    }
    return generation;
}

void MeetingCoordinator::pause()
{
    // A stop under way has banked the time and stopped the clock already: pausing or resuming
    // while it waits for the service would start a clock that nothing stops.
    if (m_state != State::active || m_stopInProgress)
        return;
    m_capture->pauseClock();
    setState(State::paused);
}

void MeetingCoordinator::resume()
{
    if (m_state != State::paused || m_stopInProgress)
        return;
    m_capture->resumeClock();
    setState(State::active);
}

void MeetingCoordinator::requestStop(StopReason reason)
{
    // The flag is set at once, while the stop itself begins on a later turn of the event loop,
    // outside the caller's stack.
    m_stopRequested = true;
    QMetaObject::invokeMethod(
        this, [this, reason] { stop(reason); }, Qt::QueuedConnection);
}

QString MeetingCoordinator::networkErrorText(const QString &reason, const L10n &table)
{
    // The reason is looked up as a text key and filled into the network format of the same table.
    return fillFormat(table.lookup(QStringLiteral("meeting.error.network.format")), {table.lookup(reason)});
}

void MeetingCoordinator::failStream(const QString &message)
{
    showTransientError(networkErrorText(message));
    requestStop(StopReason::streamFailure(message));
}

void MeetingCoordinator::handle(const MeetingStreamEvent &event)
{
    // Events that arrive after the meeting was cleared are dropped.
    if (!m_currentMeeting)
        return;
    if (event.kind == MeetingStreamEvent::Kind::error)
        failStream(event.text);
    else
        m_turns->apply(event, m_currentMeeting);
}

QCoro::Task<> MeetingCoordinator::stop(StopReason reason)
{
    // Only the first stop of a running meeting proceeds; later calls return while it waits.
    if ((m_state != State::active && m_state != State::paused) || m_stopInProgress)
        co_return;
    m_stopInProgress = true;
    QPointer<MeetingCoordinator> self(this);

    // Time is banked and the microphone stopped before the wait, so the wait is not counted.
    m_capture->stopCapture(m_currentMeeting);

    // The transcript task goes on applying what arrives meanwhile.
    co_await m_capture->socket().finalizeAndWait();
    if (!self)
        co_return;

    // The streams and turns are closed only after the final results, so those results still land
    // in the turns.
    m_capture->closeStreams();
    m_turns->closeAll();

    const QString userId = currentUserId();
    storeEndedMeeting(userId);

    // The stop flag is cleared before the state change, so observers of ended see a finished stop.
    setStopReason(reason);
    m_stopInProgress = false;
    setState(State::ended);

    // Usage is reported after the meeting is stored, so storing does not depend on the report.
    m_capture->reportUsageIfDue(userId);
}

void MeetingCoordinator::storeEndedMeeting(const QString &userId)
{
    MeetingDocument *meeting = m_currentMeeting;
    if (!meeting)
        return;
    // A copy is prepended and passed to setHistory, so its signal fires and release logic runs.
    QList<MeetingDocument *> history = m_history;
    history.prepend(meeting);
    setHistory(history);
    MeetingStore::save(*meeting, userId);
    m_cloud->uploadIfPossible(meeting, userId);
}

// MARK: - Helpers

QStringList MeetingCoordinator::languageHints(const QString &target)
{
    // For target "FR" the hints are zh, en, id, th, vi, fr; for "EN" the lower-cased duplicate is
    // skipped; an empty target adds nothing.
    const QStringList candidates{QStringLiteral("zh"), QStringLiteral("en"), QStringLiteral("id"),
                                 QStringLiteral("th"), QStringLiteral("vi"), target};
    QStringList hints;
    for (const QString &candidate : candidates) {
        const QString code = candidate.toLower();
        if (!code.isEmpty() && !hints.contains(code))
            hints << code;
    }
    return hints;
}

QString MeetingCoordinator::takeTranslatableChunk(const QString &text, int maxChars)
{
    // Kept on the coordinator so callers need not include the translator.
    return MeetingTailTranslator::takeTranslatableChunk(text, maxChars);
}
