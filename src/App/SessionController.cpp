#include "App/SessionController.h"

#include "Utilities/AppNotifications.h"
#include "App/AppState.h"
#include "Utilities/DebugLog.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Core/AudioEngine.h"
#include "Core/AudioEngineError.h"
#include "Core/MeetingCoordinator.h"
#include "Core/TextInserter.h"
#include "Core/TranscriptionSession.h"
#include "Network/APIClient.h"
#include "Network/PaymentPage.h"
#include "Utilities/Graphemes.h"
#include "Network/APIError.h"
#include "Utilities/LocalizedError.h"
#include "Network/OrderEndpoint.h"
#include "Network/QuotaEndpoint.h"
#include "Platform/AudioInput.h"
#include "Platform/ClipPlayer.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PermissionProbe.h"
#include "Platform/UrlOpener.h"
#include "Platform/UserDefaults.h"
#include "Utilities/DetachedTask.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"
#include "Utilities/PermissionChecker.h"
#include "Utilities/SoundPlayer.h"

#include <QGuiApplication>
#include <QMetaType>

#include <cmath>
#include <limits>

namespace {

const QString kUserPlanKey = QStringLiteral("userPlan");

// Half of the free plan's allowance per mode: below it a free user is shown the payment page.
double halfQuotaThreshold(TranscriptionMode mode)
{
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

// Text that came from outside (a URL, a server answer) as it goes into a log line: one line, and
// not longer than a log line needs.
QString loggable(const QString &text)
{
    constexpr qsizetype maxLength = 200;
    QString out;
    out.reserve(qMin(text.size(), maxLength));
    for (const QChar c : text) {
        if (out.size() >= maxLength) {
            out += QStringLiteral("…");
            break;
        }
        out += (c.category() == QChar::Other_Control) ? QChar(u'?') : c;
    }
    return out;
}

// The value of the first query item called `name`; nothing when there is none or it has no value.
std::optional<QString> firstQueryValue(const QUrl &url, const QString &name)
{
    const QString query = url.query(QUrl::FullyEncoded);
    if (!url.hasQuery())
        return std::nullopt;
    const QStringList items = query.split(QLatin1Char('&'));
    for (const QString &item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString itemName = QUrl::fromPercentEncoding((eq < 0 ? item : item.left(eq)).toUtf8());
        if (itemName != name)
            continue;
        if (eq < 0)
            return std::nullopt;
        return QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
    }
    return std::nullopt;
}

// Minutes as seconds; counts whose seconds do not fit 64 bits saturate.
std::int64_t minutesToSeconds(std::int64_t minutes)
{
    constexpr std::int64_t maxValue = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t minValue = std::numeric_limits<std::int64_t>::min();
    if (minutes > maxValue / 60)
        return maxValue;
    if (minutes < minValue / 60)
        return minValue;
    return minutes * 60;
}

QString capitalisedFirst(const QString &text)
{
    const QString first = Graphemes::prefix(text, 1);
    return first.toUpper() + text.mid(first.size());
}

QString planDisplayName(const std::optional<QString> &plan)
{
    const std::optional<UserPlan> exact = plan ? UserPlans::fromRawValue(*plan) : std::nullopt;
    if (exact == UserPlan::free)
        return QStringLiteral("Free");
    if (exact == UserPlan::pro)
        return QStringLiteral("Pro");
    return QStringLiteral("Plus");
}

// Runs `action` from the event loop, after the current call has returned.
void onMainLoop(QObject *context, std::function<void()> action)
{
    QMetaObject::invokeMethod(context, std::move(action), Qt::QueuedConnection);
}

SessionController::Environment withDefaults(SessionController::Environment env)
{
    if (!env.makeSession) {
        env.makeSession = [](AppState &state, std::shared_ptr<AudioEngine> engine, SonioxKeyCache *cache) {
            return std::make_unique<TranscriptionSession>(state, std::move(engine), cache);
        };
    }
    if (!env.hotkeyEnvironment)
        env.hotkeyEnvironment = &HotkeyManager::platformEnvironment;
    if (!env.permissions)
        env.permissions = PermissionProbe::system();
    if (!env.timers)
        env.timers = TimerSource::qt();
    return env;
}

} // namespace

SessionController::SessionController(QObject *parent)
    : SessionController(Environment{}, parent)
{
}

SessionController::SessionController(Environment environment, QObject *parent)
    : QObject(parent)
    , m_env(withDefaults(std::move(environment)))
    , m_sonioxKeyCache(new SonioxKeyCache(this, {}, m_env.keyFetch))
    , m_prewarmedAudioEngine(m_env.audioEngine)
{
}

SessionController::~SessionController()
{
    m_delayed.clear();
    m_accessibilityPollTimer.reset();
}

TranscriptionSession *SessionController::session() const
{
    return m_session;
}

AppState *SessionController::appState() const
{
    return m_appState;
}

AuthSession *SessionController::authSession() const
{
    return m_authSession;
}

QString SessionController::userKey() const
{
    return m_appState ? m_appState->userKey() : AppState::anonymousUserId();
}

void SessionController::after(std::chrono::milliseconds delay, std::function<void()> action)
{
    auto slot = m_delayed.insert(m_delayed.end(), TimerSource::HandlePtr{});
    *slot = m_env.timers->after(delay, [this, slot, action = std::move(action)] {
        const std::function<void()> run = action; // the handle, and this lambda, go next
        m_delayed.erase(slot);
        run();
    });
}

// ---------------------------------------------------------------------------------------------
// Set-up and wiring

void SessionController::setup(AppState *appState, AuthManager *authManager, AuthSession *authSession)
{
    if (m_isSetUp)
        return;
    m_appState = appState;
    m_authManager = authManager;
    m_authSession = authSession;
    m_isSetUp = true;
    Q_EMIT isSetUpChanged();
    if (!appState)
        return;

    QPointer<SessionController> self(this);
    if (MeetingCoordinator *meeting = appState->meeting()) {
        meeting->bind(appState, authSession);
        meeting->onQuotaExhausted = [self] {
            if (self)
                self->enterQuotaExhaustedUX(QuotaBucket::meeting);
        };
    }
    if (m_env.topUpWindow) {
        m_env.topUpWindow->setOnPurchase([self](const QString &productId) {
            if (self)
                self->openPaymentPage(productId);
        });
    }

    registerObservers();
    warmupHotPath();
    registerSignInObservers();
    // A dictation can also end without a stop request (its quota watchdog, a lost connection).
    connect(appState, &AppState::isRecordingChanged, this, [this] {
        if (m_appState && !m_appState->isRecording() && !m_isStopping)
            openDeferredPaymentPromptWhenInserted();
    });

    if (authManager)
        authManager->syncToAppState(*appState);

    launchDetached(self.data(), &SessionController::fetchQuota, appState->userKey());

    readPermissions(*appState);

    if (appState->hasAccessibilityPermission())
        setHotkeyManager(makeHotkeyManager().release());
    else
        startAccessibilityWatch();

    const QString modeName = appState->modeHotkeySpec().displayName();
    vlog(QStringLiteral("Setup complete - record=") + appState->hotkeySpec().displayName() + QStringLiteral(", mode=")
         + (modeName.isEmpty() ? QStringLiteral("—") : modeName) + QStringLiteral(", hotkeyManager=")
         + (m_hotkeyManager ? QStringLiteral("active") : QStringLiteral("deferred (no acc perm)")));

    after(pillDelay, [this] {
        if (!m_appState || !m_env.floatingPill)
            return;
        QPointer<SessionController> self(this);
        m_env.floatingPill->show(m_appState, [self] {
            if (self)
                self->onPillTapped();
        });
    });
}

void SessionController::readPermissions(AppState &appState)
{
    PermissionChecker permissions(m_env.permissions, m_env.timers, QUrl());
    permissions.checkMicrophone();
    permissions.setHasAccessibilityPermission(m_env.permissions->isAccessibilityTrusted());
    appState.setHasMicrophonePermission(permissions.hasMicrophonePermission());
    appState.setHasAccessibilityPermission(permissions.hasAccessibilityPermission());
}

void SessionController::registerObservers()
{
    auto &center = NotificationCenter::defaultCenter();
    center.addObserver(talwenPaymentCallback, this, [this](const QVariant &object) {
        if (object.metaType() == QMetaType::fromType<QUrl>())
            handlePaymentCallback(object.toUrl());
    });
    center.addObserver(talwenPaymentComplete, this, [this](const QVariant &object) {
        if (object.metaType() != QMetaType::fromType<QUrl>())
            return;
        const QUrl url = object.toUrl();
        QPointer<SessionController> self(this);
        onMainLoop(this, [self, url] { launchDetached(self.data(), &SessionController::handlePaymentComplete, url); });
    });
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                return;
            QPointer<SessionController> self(this);
            onMainLoop(this, [self] { launchDetached(self.data(), &SessionController::refreshQuotaIfSignedIn); });
        });
    }
    center.addObserver(talwenAccessibilityGranted, this, [this](const QVariant &) {
        QPointer<SessionController> self(this);
        onMainLoop(this, [self] {
            if (self)
                self->restartHotkey();
        });
    });
}

void SessionController::registerSignInObservers()
{
    auto &center = NotificationCenter::defaultCenter();
    center.addObserver(talwenUserSignedIn, this, [this](const QVariant &) {
        m_sonioxKeyCache->invalidate();
        warmupHotPath();
    });
    center.addObserver(talwenUserSignedOut, this, [this](const QVariant &) { m_sonioxKeyCache->invalidate(); });
}

void SessionController::warmupHotPath()
{
    // The engine's device set-up blocks on its capture thread for a moment: it runs after the
    // caller has returned, and nothing waits for it.
    std::weak_ptr<AudioEngine> engine = m_prewarmedAudioEngine;
    onMainLoop(this, [engine] {
        if (const std::shared_ptr<AudioEngine> strong = engine.lock())
            strong->prewarm();
    });

    if (!m_appState)
        return;
    const std::optional<UserQuota> quota = m_appState->userQuota();
    if (!quota || !quota->registered)
        return;
    m_sonioxKeyCache->prewarm(m_appState->userKey(), m_appState->userPlan(), m_appState->currentMode(),
                              m_appState->userEmail(), m_appState->userName());
}

std::unique_ptr<HotkeyManager> SessionController::makeHotkeyManager()
{
    QPointer<SessionController> self(this);
    auto onRecordToggle = [self] { launchDetached(self.data(), &SessionController::toggleRecording); };
    auto onCycleMode = [self] {
        if (self)
            self->cycleMode();
    };
    return std::make_unique<HotkeyManager>(m_appState->hotkeySpec(), m_appState->modeHotkeySpec(),
                                           std::move(onRecordToggle), std::move(onCycleMode),
                                           m_env.hotkeyEnvironment());
}

void SessionController::setHotkeyManager(HotkeyManager *manager)
{
    HotkeyManager *old = std::exchange(m_hotkeyManager, manager);
    if (manager) {
        manager->setParent(this);
        // A monitor made while something holds the hotkeys paused (a restart during the
        // onboarding's hotkey test) starts paused too; the last resume wakes it.
        if (m_hotkeyPauseDepth > 0)
            manager->pause();
    }
    if (old)
        old->deleteLater();
    Q_EMIT hotkeyManagerChanged();
}

void SessionController::startAccessibilityWatch()
{
    m_accessibilityPollTimer.reset();
    m_accessibilityPollTimer = m_env.timers->every(accessibilityPollInterval, [this] { accessibilityTick(); });
}

void SessionController::accessibilityTick()
{
    if (m_hotkeyManager) {
        m_accessibilityPollTimer.reset();
        return;
    }
    if (!m_env.permissions->isAccessibilityTrusted())
        return;
    vlog(QStringLiteral("Accessibility granted at runtime — restarting hotkey manager"));
    if (m_appState)
        m_appState->setHasAccessibilityPermission(true);
    restartHotkey();
    m_accessibilityPollTimer.reset();
}

void SessionController::restartHotkey()
{
    if (!m_appState)
        return;
    if (m_hotkeyManager)
        m_hotkeyManager->stop();
    setHotkeyManager(makeHotkeyManager().release());
    vlog(QStringLiteral("Hotkey manager restarted (accessibility just granted)"));
}

void SessionController::pauseHotkey()
{
    ++m_hotkeyPauseDepth;
    if (m_hotkeyPauseDepth == 1 && m_hotkeyManager)
        m_hotkeyManager->pause();
}

void SessionController::resumeHotkey()
{
    m_hotkeyPauseDepth = qMax<qint64>(m_hotkeyPauseDepth - 1, 0);
    if (m_hotkeyPauseDepth == 0 && m_hotkeyManager) {
        m_hotkeyManager->setPaused(false);
        m_hotkeyManager->setPrevFlags(0);
    }
}

void SessionController::updateRecordHotkey(const HotkeySpec &spec)
{
    if (m_appState)
        m_appState->setHotkeySpec(spec);
    if (m_hotkeyManager)
        m_hotkeyManager->updateRecordSpec(spec);
}

void SessionController::updateModeHotkey(const HotkeySpec &spec)
{
    if (m_appState)
        m_appState->setModeHotkeySpec(spec);
    if (m_hotkeyManager)
        m_hotkeyManager->updateModeSpec(spec);
}

void SessionController::onPillTapped()
{
    QPointer<SessionController> self(this);
    onMainLoop(this, [self] {
        if (!self || !self->m_appState)
            return;
        if (self->m_appState->isRecording())
            launchDetached(self.data(), &SessionController::stopRecording);
        else
            launchDetached(self.data(), &SessionController::startRecording);
    });
}

// ---------------------------------------------------------------------------------------------
// Dictations and the quota rules

QCoro::Task<> SessionController::toggleRecording()
{
    if (!m_appState)
        co_return;
    if (m_appState->isRecording())
        co_await stopRecording();
    else
        co_await startRecording();
}

QCoro::Task<> SessionController::startRecording()
{
    if (!m_appState || m_appState->isRecording() || m_isStopping)
        co_return;
    const auto perfStart = std::chrono::steady_clock::now();
    QPointer<SessionController> self(this);
    ++m_startsInFlight;
    co_await runStart(perfStart);
    if (self) {
        --m_startsInFlight;
        if (self->m_appState && !self->m_appState->isRecording())
            openDeferredPaymentPromptWhenInserted();
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - perfStart);
    vlog(QStringLiteral("startRecording hot-path: ") + QString::number(elapsed.count()) + QStringLiteral("ms"));
}

QCoro::Task<> SessionController::runStart(std::chrono::steady_clock::time_point perfStart)
{
    QPointer<SessionController> self(this);
    QPointer<AppState> state = m_appState;

    textInserter().saveTargetApp();
    const TranscriptionMode mode = state->currentMode();
    vlog(QStringLiteral("startRecording: mode=") + TranscriptionModes::rawValue(mode));
    const QString userId = state->userKey();

    std::optional<UserQuota> quota = state->userQuota();
    if (!quota || quota->remainingSeconds(mode) < quotaRefreshThreshold) {
        co_await fetchQuota(userId);
        if (!self || !state)
            co_return;
        quota = state->userQuota();
    } else {
        onMainLoop(this, [self, userId] { launchDetached(self.data(), &SessionController::fetchQuota, userId); });
    }

    if (quota) {
        const double remaining = quota->remainingSeconds(mode);
        vlog(QStringLiteral("Quota check: registered=") + (quota->registered ? QStringLiteral("true") : QStringLiteral("false"))
             + QStringLiteral(", remaining=") + doubleText(remaining) + QStringLiteral("s, plan=")
             + UserPlans::rawValue(quota->plan));
        if (remaining <= 0) {
            if (quota->registered) {
                enterQuotaExhaustedUX(QuotaBucket::voice);
            } else {
                playErrorTone();
                surfaceMainWindow();
            }
            Q_EMIT dictationAttemptFailed(AttemptFailure::quotaLocal);
            co_return;
        }
        if (quota->registered && state->userPlan() == UserPlan::free && !m_halfQuotaWarningShown.contains(mode)
            && remaining <= halfQuotaThreshold(mode)) {
            m_halfQuotaWarningShown.insert(mode);
            m_deferredPaymentPrompt = true;
        }
    }

    co_await startSession(mode, perfStart);
}

QCoro::Task<> SessionController::startSession(TranscriptionMode mode, std::chrono::steady_clock::time_point perfStart)
{
    QPointer<SessionController> self(this);
    if (!m_session) {
        std::unique_ptr<TranscriptionSession> created =
            m_env.makeSession(*m_appState, m_prewarmedAudioEngine, m_sonioxKeyCache);
        created->onQuotaExhausted = [self] {
            if (self)
                self->enterQuotaExhaustedUX(QuotaBucket::voice);
        };
        setSession(created.release());
    }
    QPointer<TranscriptionSession> session = m_session;

    std::exception_ptr failure;
    try {
        co_await session->start(mode, perfStart);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_appState)
        co_return;
    if (failure)
        handleStartFailure(mode, failure);
}

void SessionController::handleStartFailure(TranscriptionMode mode, const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        if (e.errorCase() == APIError::Case::quotaExceeded) {
            vlog(QStringLiteral("Session rejected: quota exceeded (server)"));
            dropSession();
            m_appState->setIsRecording(false);
            enterQuotaExhaustedUX(QuotaBucket::voice);
            Q_EMIT dictationAttemptFailed(AttemptFailure::quotaServer);
            return;
        }
        if (e.errorCase() == APIError::Case::loginRequired) {
            vlog(QStringLiteral("Session rejected: login required"));
            dropSession();
            m_appState->setIsRecording(false);
            surfaceMainWindow();
            openDeferredPaymentPromptWhenInserted();
            Q_EMIT dictationAttemptFailed(AttemptFailure::loginRequired);
            return;
        }
    } catch (...) {
    }
    vlog(QStringLiteral("ERROR: Failed to start ") + TranscriptionModes::rawValue(mode) + QStringLiteral(": ")
         + describeError(error));
    dropSession();
    m_appState->setErrorMessage(friendlyError(error));
    dismissErrorAfterDelay(4);
    // No text is coming: a free-plan prompt decided by this start can open now.
    openDeferredPaymentPromptWhenInserted();
    Q_EMIT dictationAttemptFailed(AttemptFailure::startError);
}

QCoro::Task<> SessionController::stopRecording()
{
    if (!m_appState || !m_appState->isRecording() || m_isStopping)
        co_return;
    setIsStopping(true);
    vlog(QStringLiteral("stopRecording"));

    QPointer<SessionController> self(this);
    if (QPointer<TranscriptionSession> session = m_session)
        co_await session->stop();
    if (!self)
        co_return;
    dropSession();
    setIsStopping(false);
    openDeferredPaymentPromptWhenInserted();
}

void SessionController::cycleMode()
{
    if (!m_appState || m_appState->isRecording() || m_isStopping)
        return;
    const TranscriptionMode current = m_appState->currentMode();
    TranscriptionMode next = TranscriptionMode::polish;
    if (current == TranscriptionMode::polish)
        next = TranscriptionMode::direct;
    else if (current == TranscriptionMode::direct)
        next = TranscriptionMode::translate;
    m_appState->setCurrentMode(next);
    if (m_env.floatingPill)
        m_env.floatingPill->showModeLabel(TranscriptionModes::displayName(next));
    vlog(QStringLiteral("Mode cycled to: ") + TranscriptionModes::rawValue(next));
}

// The quota of a fetch's answer. Members the answer leaves out keep their values from the quota
// held so far.
UserQuota SessionController::quotaFromAnswer(const QuotaEndpoint::Response &response, const std::optional<UserQuota> &old,
                                             UserPlan plan, bool isAuthenticated)
{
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

QCoro::Task<> SessionController::fetchQuota(QString userId)
{
    QPointer<SessionController> self(this);
    std::optional<QString> email = m_appState ? m_appState->userEmail() : std::nullopt;
    std::optional<QString> name = m_appState ? m_appState->userName() : std::nullopt;

    std::optional<QuotaEndpoint::Response> answer;
    try {
        answer = co_await QuotaEndpoint::fetch(std::move(userId), std::move(email), std::move(name));
    } catch (...) {
        vlog(QStringLiteral("Quota fetch failed: ") + describeError(std::current_exception()));
        co_return;
    }
    if (!self || !m_appState)
        co_return;
    const QuotaEndpoint::Response &response = *answer;
    AppState &state = *m_appState;

    if (const std::optional<UserPlan> plan = UserPlans::fromRawValue(response.plan)) {
        if (state.userPlan() != *plan)
            state.setUserPlan(*plan);
        state.defaults().setString(kUserPlanKey, response.plan);
    }

    state.setUserQuota(quotaFromAnswer(response, state.userQuota(), state.userPlan(), state.isAuthenticated()));
}

QCoro::Task<> SessionController::refreshQuotaIfSignedIn()
{
    if (!m_appState)
        co_return;
    const std::optional<UserQuota> quota = m_appState->userQuota();
    if (!quota || !quota->registered)
        co_return;
    co_await fetchQuota(m_appState->userKey());
}

void SessionController::enterQuotaExhaustedUX(QuotaBucket bucket)
{
    if (!m_appState)
        return;
    // The payment page opens here anyway; a waiting free-plan prompt would open it twice.
    m_deferredPaymentPrompt = false;
    playErrorTone();
    surfaceMainWindow();
    m_appState->setQuotaExhaustedBucket(bucket);
    openPaymentPage();
}

void SessionController::playErrorTone()
{
    SoundPlayer &player = m_env.soundPlayer ? *m_env.soundPlayer : SoundPlayer::shared();
    if (const std::shared_ptr<ClipPlayer> tone = player.errorPlayer()) {
        tone->setCurrentTime(0);
        tone->play();
    }
}

void SessionController::surfaceMainWindow()
{
    if (m_env.mainWindow)
        m_env.mainWindow->bringForward();
}

void SessionController::dismissErrorAfterDelay(int seconds)
{
    after(std::chrono::seconds(seconds), [this] {
        if (m_appState)
            m_appState->setErrorMessage(std::nullopt);
    });
}

QString SessionController::friendlyError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e.errorDescription();
    } catch (const AudioEngineError &e) {
        return e.localizedDescription();
    } catch (...) {
    }
    return QStringLiteral("Something went wrong. Please try again.");
}

QString SessionController::doubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Plain decimals from 1e-4 up to 2^54, exponent form outside: "600000.0", "1e-05", "1e+17".
    // Qt's shortest 'g' would pick "6e+05" for round numbers.
    const double magnitude = std::fabs(value);
    if (value != 0 && (magnitude > 0x1.0p54 || magnitude < 1e-4))
        return QString::number(value, 'e', QLocale::FloatingPointShortest);
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

TextInserter &SessionController::textInserter()
{
    return m_env.textInserter ? *m_env.textInserter : TextInserter::shared();
}

void SessionController::setSession(TranscriptionSession *session)
{
    session->setParent(this);
    m_session = session;
    Q_EMIT sessionChanged();
}

void SessionController::dropSession()
{
    if (!m_session)
        return;
    TranscriptionSession *old = m_session;
    m_session = nullptr;
    old->deleteLater();
    Q_EMIT sessionChanged();
}

void SessionController::setIsStopping(bool value)
{
    if (m_isStopping == value)
        return;
    m_isStopping = value;
    Q_EMIT isStoppingChanged();
}

void SessionController::openDeferredPaymentPromptWhenInserted()
{
    if (!m_deferredPaymentPrompt || m_deferredPromptScheduled)
        return;
    m_deferredPromptScheduled = true;
    // The paste keys go out a moment after the text is handed over; the page follows them.
    after(TextInserter::keyDelay + TextInserter::restoreDelay, [this] {
        m_deferredPromptScheduled = false;
        if (!m_deferredPaymentPrompt || !m_appState)
            return;
        // Another dictation is under way: its end (a stop, a failed or refused start) asks again.
        if (m_appState->isRecording() || m_appState->isPolishing() || m_isStopping || m_startsInFlight > 0)
            return;
        if (!textInserter().pendingText().isEmpty()) {
            openDeferredPaymentPromptWhenInserted();
            return;
        }
        m_deferredPaymentPrompt = false;
        openPaymentPage();
    });
}

// ---------------------------------------------------------------------------------------------
// The payment page and its returns

std::optional<QUrl> SessionController::paymentPageUrl(const QString &userId, const std::optional<QString> &productId)
{
    return PaymentPage::address(APIClient::payURL(), userId, productId);
}

void SessionController::openPaymentPage(std::optional<QString> productId)
{
    if (!m_appState)
        return;
    const std::optional<QUrl> url = paymentPageUrl(m_appState->userKey(), productId);
    if (!url)
        return;
    // The query names the user: the log gets the page's address only.
    vlog(QStringLiteral("Opening payment page: ")
         + url->toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo));
    UrlOpener::shared().open(*url);
}

void SessionController::handlePaymentCallback(const QUrl &url)
{
    if (url.host() != QLatin1String("payment-success"))
        return;
    const std::optional<QString> orderId = firstQueryValue(url, QStringLiteral("orderId"));
    const std::optional<QString> plan = firstQueryValue(url, QStringLiteral("plan"));
    vlog(QStringLiteral("Payment callback: orderId=") + (orderId ? loggable(*orderId) : QStringLiteral("nil"))
         + QStringLiteral(", plan=") + (plan ? loggable(*plan) : QStringLiteral("nil")));

    QPointer<SessionController> self(this);
    onMainLoop(this, [self, orderId, plan] {
        if (self)
            self->runPaymentCallback(orderId, plan);
    });
}

QCoro::Task<> SessionController::runPaymentCallback(std::optional<QString> orderId, std::optional<QString> plan)
{
    QPointer<SessionController> self(this);
    if (!m_appState)
        co_return;

    if (orderId) {
        std::optional<OrderEndpoint::Response> answer;
        try {
            answer = co_await OrderEndpoint::checkStatus(*orderId);
        } catch (...) {
        }
        if (!self)
            co_return;
        if (!answer) {
            vlog(QStringLiteral("Payment not confirmed: nil"));
            co_return;
        }
        if (answer->status != QLatin1String("paid")) {
            vlog(QStringLiteral("Payment not confirmed: ") + loggable(answer->status));
            co_return;
        }
    }
    if (!m_appState)
        co_return;

    co_await fetchQuota(m_appState->userKey());
    if (!self || !m_appState)
        co_return;

    const QString name = planDisplayName(plan);
    m_appState->setErrorMessage(QStringLiteral("Upgraded to ") + name + QStringLiteral("!"));
    dismissErrorAfterDelay(5);
    vlog(QStringLiteral("Payment confirmed, upgraded to ") + name);
}

QCoro::Task<> SessionController::handlePaymentComplete(QUrl url)
{
    if (!m_appState)
        co_return;
    QPointer<SessionController> self(this);
    const std::optional<QString> plan = firstQueryValue(url, QStringLiteral("plan"));
    const std::optional<QString> type = firstQueryValue(url, QStringLiteral("type"));
    const std::optional<QString> minutes = firstQueryValue(url, QStringLiteral("minutes"));

    surfaceMainWindow();

    if (QPointer<AuthSession> session = m_authSession) {
        std::exception_ptr failure;
        try {
            co_await session->refreshMe();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure)
            vlog(QStringLiteral("payment-complete: authSession.refreshMe failed ") + describeError(failure));
    }
    if (!m_appState)
        co_return;

    co_await fetchQuota(m_appState->userKey());
    if (!self || !m_appState)
        co_return;

    QString message;
    if (type == QStringLiteral("topup") && minutes)
        message = fillFormat(L("payment.success.topup"), {*minutes});
    else if (plan)
        message = fillFormat(L("payment.success.plan"), {capitalisedFirst(*plan)});
    else
        message = L("payment.success.generic");

    m_appState->setPaymentSuccessMessage(message);
    after(std::chrono::seconds(6), [this, message] {
        if (m_appState && m_appState->paymentSuccessMessage() == message)
            m_appState->setPaymentSuccessMessage(std::nullopt);
    });
}

void SessionController::showTopUp()
{
    if (!m_appState)
        return;
    if (m_appState->userPlan() == UserPlan::pro) {
        if (m_env.topUpWindow)
            m_env.topUpWindow->show();
        return;
    }
    surfaceMainWindow();
    m_appState->setShowingProUpgradePrompt(true);
}
