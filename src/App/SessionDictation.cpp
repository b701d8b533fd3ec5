/*
 * Carries out the controller's dictation starts and stops, mode cycling and quota handling,
 * reaching into the owner's environment and shared state as a friend. A start checks the cached
 * quota or refreshes it, refuses when the mode's remaining seconds are used up, may mark a
 * deferred free-plan payment prompt, then creates a TranscriptionSession on first use and starts
 * it; a failure is sorted into server quota refusal, login required or another error. A stop
 * awaits the session's stop and drops the session. The deferred prompt and the quota-exhausted
 * response that follow a dictation both wait until the text inserter has finished pasting,
 * rechecking on the owner's after() delays.
 */
#include "App/SessionDictation.h"

#include "App/AppState.h"
#include "App/SessionController.h"
#include "Core/TextInserter.h"
#include "Core/TranscriptionSession.h"
#include "Network/APIError.h"
#include "Platform/ClipPlayer.h"
#include "Platform/UserDefaults.h"
#include "Utilities/DebugLog.h"
#include "Utilities/DetachedTask.h"
#include "Utilities/LocalizedError.h"
#include "Utilities/SoundPlayer.h"

#include <limits>

namespace {

// The key under which the plan's raw string is stored in the state's defaults.
const QString kUserPlanKey = QStringLiteral("userPlan");

// Half of the free plan's allowance per mode: below it a free user is shown the payment page.
double halfQuotaThreshold(TranscriptionMode mode)
{
    // Thresholds in seconds: polish 300, direct 1800, translate 150. Any other mode gets 0, which
    // never triggers the prompt, because a remaining count of 0 or less has already been refused.
    switch (mode) {
    case TranscriptionMode::polish:
        return 300;
    case TranscriptionMode::direct:
        return 1800;
    case TranscriptionMode::translate:
        return 150;
    }
    return 0;
}

// Minutes as seconds; counts whose seconds do not fit 64 bits saturate.
std::int64_t minutesToSeconds(std::int64_t minutes)
{
    constexpr std::int64_t maxValue = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t minValue = std::numeric_limits<std::int64_t>::min();
    // maxValue / 60 is the largest minute count whose product still fits; one minute more returns
    // the maximum. The negative side saturates the same way.
    if (minutes > maxValue / 60)
        return maxValue;
    if (minutes < minValue / 60)
        return minValue;
    return minutes * 60;
}

} // namespace

// Only the reference is kept; the owner holds this object through a unique_ptr, so the owner
// outlives it.
SessionDictation::SessionDictation(SessionController &owner)
    : m_owner(owner)
{
}

QCoro::Task<> SessionDictation::toggleRecording()
{
    if (!m_owner.m_appState)
        co_return;
    if (m_owner.m_appState->isRecording())
        co_await stopRecording();
    else
        co_await startRecording();
}

QCoro::Task<> SessionDictation::startRecording()
{
    // No state, a dictation already running, or a stop under way: the request is dropped.
    if (!m_owner.m_appState || m_owner.m_appState->isRecording() || m_isStopping)
        co_return;
    const auto perfStart = std::chrono::steady_clock::now();
    QPointer<SessionController> self(&m_owner);
    // The count keeps the deferred prompt's timer from opening the page while a start is awaited.
    // It is decremented only if the owner still exists, because the counter lives in the owner's
    // part.
    ++m_startsInFlight;
    co_await runStart(perfStart);
    if (self) {
        --m_startsInFlight;
        // A start that ended without recording (refused or failed) still asks for any deferred
        // prompt.
        if (m_owner.m_appState && !m_owner.m_appState->isRecording())
            openDeferredPaymentPromptWhenInserted();
    }
    // Uses only locals, so the timing is logged even when the owner is gone.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - perfStart);
    vlog(QStringLiteral("startRecording hot-path: ") + QString::number(elapsed.count()) + QStringLiteral("ms"));
}

QCoro::Task<> SessionDictation::runStart(std::chrono::steady_clock::time_point perfStart)
{
    QPointer<SessionController> self(&m_owner);
    QPointer<AppState> state = m_owner.m_appState;

    // The target app is saved before the first await. The state is non-null here because
    // startRecording checked it.
    textInserter().saveTargetApp();
    const TranscriptionMode mode = state->currentMode();
    vlog(QStringLiteral("startRecording: mode=") + TranscriptionModes::rawValue(mode));
    const QString userId = state->userKey();

    std::optional<UserQuota> quota = state->userQuota();
    // A missing quota or one below 60 s is fetched and awaited; with 45 s left, the fetch runs
    // first. Otherwise a refresh is launched on a later loop turn, and the start goes on with the
    // cached value.
    if (!quota || quota->remainingSeconds(mode) < SessionController::quotaRefreshThreshold) {
        co_await fetchQuota(userId);
        if (!self || !state)
            co_return;
        quota = state->userQuota();
    } else {
        m_owner.onMainLoop([self, userId] { launchDetached(self.data(), &SessionController::fetchQuota, userId); });
    }

    // If the fetch failed and nothing was cached, the quota stays empty and the session starts
    // with no local check.
    if (quota) {
        const double remaining = quota->remainingSeconds(mode);
        vlog(QStringLiteral("Quota check: registered=") + (quota->registered ? QStringLiteral("true") : QStringLiteral("false"))
             + QStringLiteral(", remaining=") + SessionController::doubleText(remaining) + QStringLiteral("s, plan=")
             + UserPlans::rawValue(quota->plan));
        if (remaining <= 0) {
            // A registered user gets the full exhausted response (tone, window, bucket, payment
            // page); an unregistered one gets only the tone and the main window. Both cases report
            // quotaLocal.
            if (quota->registered) {
                enterQuotaExhaustedUX(QuotaBucket::voice);
            } else {
                playErrorTone();
                m_owner.surfaceMainWindow();
            }
            Q_EMIT m_owner.dictationAttemptFailed(SessionController::AttemptFailure::quotaLocal);
            co_return;
        }
        // Once per mode for this controller, since the set is only added to. Example: a free
        // registered user in polish with 280 s left (≤ 300) is marked; the page is not opened now
        // but after the dictation's text is in.
        if (quota->registered && state->userPlan() == UserPlan::free && !m_halfQuotaWarningShown.contains(mode)
            && remaining <= halfQuotaThreshold(mode)) {
            m_halfQuotaWarningShown.insert(mode);
            m_deferredPaymentPrompt = true;
        }
    }

    co_await startSession(mode, perfStart);
}

QCoro::Task<> SessionDictation::startSession(TranscriptionMode mode, std::chrono::steady_clock::time_point perfStart)
{
    QPointer<SessionController> self(&m_owner);
    // A session is built on first use and reused by later starts until dropSession clears it;
    // ownership passes to the owner as its Qt child in setSession.
    if (!m_session) {
        std::unique_ptr<TranscriptionSession> created = m_owner.m_env.makeSession(
            *m_owner.m_appState, m_owner.m_prewarmedAudioEngine, m_owner.m_sonioxKeyCache);
        // Reported at the end of a dictation, while its text may still be on its way in.
        created->onQuotaExhausted = [self] {
            if (self)
                self->m_dictation->enterQuotaExhaustedUXWhenInserted(QuotaBucket::voice);
        };
        setSession(created.release());
    }
    QPointer<TranscriptionSession> session = m_session;

    // The failure is kept and handled after the await, outside the catch, and only once the owner
    // and its state are known to still exist.
    std::exception_ptr failure;
    try {
        co_await session->start(mode, perfStart);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_owner.m_appState)
        co_return;
    if (failure)
        handleStartFailure(mode, failure);
}

void SessionDictation::handleStartFailure(TranscriptionMode mode, const std::exception_ptr &error)
{
    AppState &state = *m_owner.m_appState;
    try {
        // Rethrowing sorts the error by type. Only the two APIError cases below reset isRecording;
        // any other APIError falls through to the generic path.
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        if (e.errorCase() == APIError::Case::quotaExceeded) {
            vlog(QStringLiteral("Session rejected: quota exceeded (server)"));
            dropSession();
            state.setIsRecording(false);
            enterQuotaExhaustedUX(QuotaBucket::voice);
            Q_EMIT m_owner.dictationAttemptFailed(SessionController::AttemptFailure::quotaServer);
            return;
        }
        if (e.errorCase() == APIError::Case::loginRequired) {
            vlog(QStringLiteral("Session rejected: login required"));
            dropSession();
            state.setIsRecording(false);
            m_owner.surfaceMainWindow();
            // After a login refusal the window is surfaced, and any deferred prompt is asked for
            // as well.
            openDeferredPaymentPromptWhenInserted();
            Q_EMIT m_owner.dictationAttemptFailed(SessionController::AttemptFailure::loginRequired);
            return;
        }
    } catch (...) {
    }
    vlog(QStringLiteral("ERROR: Failed to start ") + TranscriptionModes::rawValue(mode) + QStringLiteral(": ")
         + describeError(error));
    dropSession();
    // The friendly text is shown and cleared four seconds later.
    state.setErrorMessage(SessionController::friendlyError(error));
    m_owner.dismissErrorAfterDelay(4);
    // No text is coming: a free-plan prompt decided by this start can open now.
    openDeferredPaymentPromptWhenInserted();
    Q_EMIT m_owner.dictationAttemptFailed(SessionController::AttemptFailure::startError);
}

QCoro::Task<> SessionDictation::stopRecording()
{
    if (!m_owner.m_appState || !m_owner.m_appState->isRecording() || m_isStopping)
        co_return;
    // The flag blocks new starts, mode cycling and a second stop while the session's stop is
    // awaited, and recordingEnded ignores the change of isRecording meanwhile.
    setIsStopping(true);
    vlog(QStringLiteral("stopRecording"));

    QPointer<SessionController> self(&m_owner);
    if (QPointer<TranscriptionSession> session = m_session)
        co_await session->stop();
    // If the owner is gone, the flag is not cleared, but nothing remains to read it.
    if (!self)
        co_return;
    dropSession();
    setIsStopping(false);
    openDeferredPaymentPromptWhenInserted();
}

void SessionDictation::cycleMode()
{
    AppState *state = m_owner.m_appState;
    if (!state || state->isRecording() || m_isStopping)
        return;
    const TranscriptionMode current = state->currentMode();
    // The cycle runs polish, direct, translate, then back to polish; any other current value also
    // goes to polish.
    TranscriptionMode next = TranscriptionMode::polish;
    if (current == TranscriptionMode::polish)
        next = TranscriptionMode::direct;
    else if (current == TranscriptionMode::direct)
        next = TranscriptionMode::translate;
    state->setCurrentMode(next);
    if (PillPresenter *pill = m_owner.floatingPill())
        pill->showModeLabel(TranscriptionModes::displayName(next));
    vlog(QStringLiteral("Mode cycled to: ") + TranscriptionModes::rawValue(next));
}

void SessionDictation::pillTapped()
{
    QPointer<SessionController> self(&m_owner);
    // Deferred to a later loop turn; start or stop is chosen from isRecording at that moment, not
    // at the tap.
    m_owner.onMainLoop([self] {
        if (!self || !self->m_appState)
            return;
        if (self->m_appState->isRecording())
            launchDetached(self.data(), &SessionController::stopRecording);
        else
            launchDetached(self.data(), &SessionController::startRecording);
    });
}

void SessionDictation::recordingEnded()
{
    // Runs on every change of isRecording; it acts only when recording turned off with no stop
    // under way, e.g. by the quota watchdog or a lost connection.
    if (m_owner.m_appState && !m_owner.m_appState->isRecording() && !m_isStopping)
        openDeferredPaymentPromptWhenInserted();
}

// The quota of a fetch's answer. Members the answer leaves out keep their values from the quota
// held so far.
UserQuota SessionDictation::quotaFromAnswer(const QuotaEndpoint::Response &response, const std::optional<UserQuota> &old,
                                            UserPlan plan, bool isAuthenticated)
{
    // Totals, mode seconds (taken in the order direct, translate, polish), paid remaining seconds,
    // month key and anon limit always come from the answer. A missing registered flag falls back
    // to isAuthenticated, not to the old quota.
    UserQuota quota;
    quota.totalSeconds = response.totalSeconds;
    quota.monthlySeconds = response.monthlySeconds;
    quota.modeSeconds = UserQuota::ModeSeconds{response.modeSeconds.direct, response.modeSeconds.translate,
                                               response.modeSeconds.polish};
    quota.paidRemainingSeconds = response.remainingSeconds;
    quota.plan = plan;
    quota.monthKey = response.monthKey;
    quota.registered = response.registered.value_or(isAuthenticated);
    quota.anonLimit = response.anonLimit;
    if (response.quotaBalance)
        quota.quotaBalance = response.quotaBalance->toModel();
    else if (old)
        quota.quotaBalance = old->quotaBalance;
    quota.fairUseWarningTriggered =
        response.fairUseWarningTriggered ? response.fairUseWarningTriggered
                                         : (old ? old->fairUseWarningTriggered : std::nullopt);
    quota.planMigratedFrom =
        response.planMigrationFrom ? response.planMigrationFrom : (old ? old->planMigratedFrom : std::nullopt);
    const std::optional<std::int64_t> bonusVoice = response.bonusMinutes ? response.bonusMinutes->voice : std::nullopt;
    const std::optional<std::int64_t> bonusMeeting =
        response.bonusMinutes ? response.bonusMinutes->meeting : std::nullopt;
    // Bonus counts arrive in minutes: 5 voice minutes become 300 s. With no answer value and no
    // old quota, the member keeps UserQuota's default.
    if (bonusVoice)
        quota.bonusVoiceSeconds = minutesToSeconds(*bonusVoice);
    else if (old)
        quota.bonusVoiceSeconds = old->bonusVoiceSeconds;
    if (bonusMeeting)
        quota.bonusMeetingSeconds = minutesToSeconds(*bonusMeeting);
    else if (old)
        quota.bonusMeetingSeconds = old->bonusMeetingSeconds;
    if (response.inviteRewardBonusMinutes)
        quota.inviteRewardSeconds = minutesToSeconds(*response.inviteRewardBonusMinutes);
    else if (old)
        quota.inviteRewardSeconds = old->inviteRewardSeconds;

    return quota;
}

QCoro::Task<> SessionDictation::fetchQuota(QString userId)
{
    QPointer<SessionController> self(&m_owner);
    AppState *appState = m_owner.m_appState;
    // Email and name are read before the await; the state may change while the request runs.
    std::optional<QString> email = appState ? appState->userEmail() : std::nullopt;
    std::optional<QString> name = appState ? appState->userName() : std::nullopt;

    std::optional<QuotaEndpoint::Response> answer;
    try {
        answer = co_await QuotaEndpoint::fetch(std::move(userId), std::move(email), std::move(name));
    } catch (...) {
        // A failed fetch is only logged, and the cached quota is left as it was.
        vlog(QStringLiteral("Quota fetch failed: ") + describeError(std::current_exception()));
        co_return;
    }
    if (!self || !m_owner.m_appState)
        co_return;
    const QuotaEndpoint::Response &response = *answer;
    AppState &state = *m_owner.m_appState;

    // An unparseable plan string leaves both the plan and the stored string unchanged. setUserPlan
    // is called only on a change; the raw string is stored every time.
    if (const std::optional<UserPlan> plan = UserPlans::fromRawValue(response.plan)) {
        if (state.userPlan() != *plan)
            state.setUserPlan(*plan);
        state.defaults().setString(kUserPlanKey, response.plan);
    }

    // Runs after the plan update, so the new quota carries the plan just set; the old quota
    // supplies the values the answer leaves out.
    state.setUserQuota(quotaFromAnswer(response, state.userQuota(), state.userPlan(), state.isAuthenticated()));
}

QCoro::Task<> SessionDictation::refreshQuotaIfSignedIn()
{
    if (!m_owner.m_appState)
        co_return;
    const std::optional<UserQuota> quota = m_owner.m_appState->userQuota();
    // Only a registered user with a cached quota is refreshed.
    if (!quota || !quota->registered)
        co_return;
    co_await fetchQuota(m_owner.m_appState->userKey());
}

void SessionDictation::enterQuotaExhaustedUX(QuotaBucket bucket)
{
    if (!m_owner.m_appState)
        return;
    // The payment page opens here anyway; a waiting free-plan prompt would open it twice.
    m_deferredPaymentPrompt = false;
    // Tone, main window, the exhausted bucket in the state, then the payment page.
    playErrorTone();
    m_owner.surfaceMainWindow();
    m_owner.m_appState->setQuotaExhaustedBucket(bucket);
    m_owner.openPaymentPage();
}

void SessionDictation::enterQuotaExhaustedUXWhenInserted(QuotaBucket bucket)
{
    if (!m_owner.m_appState)
        return;
    // The payment page opens with the exhaustion; a waiting free-plan prompt would open it twice.
    m_deferredPaymentPrompt = false;
    // With no paste under way the response happens now; otherwise this check repeats after each
    // interval until the inserter is idle.
    if (!textInserter().isInserting()) {
        enterQuotaExhaustedUX(bucket);
        return;
    }
    // As the free-plan prompt does: the keys go out and the clipboard comes back within this
    // long of the hand-over; a paste still under way then (a later batch) is waited for again.
    m_owner.after(TextInserter::keyDelay + TextInserter::restoreDelay,
                  [this, bucket] { enterQuotaExhaustedUXWhenInserted(bucket); });
}

void SessionDictation::playErrorTone()
{
    // The injected player if any, else the shared one. With no error clip nothing plays, and
    // rewinding to 0 makes repeated errors start from the beginning.
    SoundPlayer &player = m_owner.m_env.soundPlayer ? *m_owner.m_env.soundPlayer : SoundPlayer::shared();
    if (const std::shared_ptr<ClipPlayer> tone = player.errorPlayer()) {
        tone->setCurrentTime(0);
        tone->play();
    }
}

TextInserter &SessionDictation::textInserter()
{
    // The injected inserter if any, else the shared one.
    return m_owner.m_env.textInserter ? *m_owner.m_env.textInserter : TextInserter::shared();
}

void SessionDictation::setSession(TranscriptionSession *session)
{
    // Parenting to the owner makes Qt delete the session along with the controller.
    session->setParent(&m_owner);
    m_session = session;
    Q_EMIT m_owner.sessionChanged();
}

void SessionDictation::dropSession()
{
    if (!m_session)
        return;
    TranscriptionSession *old = m_session;
    m_session = nullptr;
    // deleteLater defers the deletion to the event loop, so a session whose call is still on the
    // stack is not destroyed under it.
    old->deleteLater();
    Q_EMIT m_owner.sessionChanged();
}

void SessionDictation::setIsStopping(bool value)
{
    // isStoppingChanged is emitted only on a real change.
    if (m_isStopping == value)
        return;
    m_isStopping = value;
    Q_EMIT m_owner.isStoppingChanged();
}

void SessionDictation::openDeferredPaymentPromptWhenInserted()
{
    // At most one prompt timer is pending; further requests while one waits are absorbed.
    if (!m_deferredPaymentPrompt || m_deferredPromptScheduled)
        return;
    m_deferredPromptScheduled = true;
    // The paste keys go out a moment after the text is handed over; the page follows them.
    m_owner.after(TextInserter::keyDelay + TextInserter::restoreDelay, [this] {
        // Cleared first so that the re-asks below can schedule a new timer.
        m_deferredPromptScheduled = false;
        AppState *state = m_owner.m_appState;
        if (!m_deferredPaymentPrompt || !state)
            return;
        // Another dictation is under way: its end (a stop, a failed or refused start) asks again.
        if (state->isRecording() || state->isPolishing() || m_isStopping || m_startsInFlight > 0)
            return;
        // Text still waiting to be pasted starts another interval; each interval is keyDelay plus
        // restoreDelay after the previous one.
        if (!textInserter().pendingText().isEmpty()) {
            openDeferredPaymentPromptWhenInserted();
            return;
        }
        // Cleared before opening, so the page opens once per marked prompt.
        m_deferredPaymentPrompt = false;
        m_owner.openPaymentPage();
    });
}
