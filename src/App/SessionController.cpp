/*
 * Fills in the controller's environment, builds the key cache and the three parts, and does the
 * one-time wiring in setup(): it routes the meeting and purchase callbacks, registers the
 * notification observers, warms the audio engine and key cache, reads permissions, starts the
 * hotkey monitor and shows the pill after a delay. The public operations forward to
 * SessionDictation, SessionPayments or SessionHotkeys, which reach back as friends for the
 * environment, the shared objects, after() and onMainLoop(). after() keeps each pending timer
 * handle in m_delayed until its timer fires. The static helpers build error texts, payment
 * addresses and log-formatted doubles.
 */
#include "App/SessionController.h"

#include "App/AppState.h"
#include "App/SessionDictation.h"
#include "App/SessionHotkeys.h"
#include "App/SessionPayments.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Core/AudioEngine.h"
#include "Core/AudioEngineError.h"
#include "Core/MeetingCoordinator.h"
#include "Core/TranscriptionSession.h"
#include "Network/APIClient.h"
#include "Network/APIError.h"
#include "Network/PaymentPage.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PermissionProbe.h"
#include "Utilities/AppNotifications.h"
#include "Utilities/DebugLog.h"
#include "Utilities/DetachedTask.h"
#include "Utilities/PermissionChecker.h"

#include <QGuiApplication>
#include <QMetaType>

#include <cmath>

namespace {

// Replaces each empty factory or service (session factory, hotkey environment, permission probe,
// timers) with its installed default; every other member is passed through as given.
SessionController::Environment withDefaults(SessionController::Environment env)
{
    if (!env.makeSession) {
        // The default factory builds one TranscriptionSession on the given state, engine and key
        // cache.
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

// Members initialise in declaration order, so m_env already holds its defaults when the key cache
// takes m_env.keyFetch; the parts get *this before setup(), while m_appState is still null. A null
// audioEngine is kept as is, and warmupHotPath's weak lock then finds nothing.
SessionController::SessionController(Environment environment, QObject *parent)
    : QObject(parent)
    , m_env(withDefaults(std::move(environment)))
    , m_sonioxKeyCache(new SonioxKeyCache(this, {}, m_env.keyFetch))
    , m_prewarmedAudioEngine(m_env.audioEngine)
    , m_dictation(std::make_unique<SessionDictation>(*this))
    , m_payments(std::make_unique<SessionPayments>(*this))
    , m_hotkeys(std::make_unique<SessionHotkeys>(*this))
{
}

SessionController::~SessionController()
{
    // Releases the handles of pending after() delays, then stops the accessibility watch while the
    // parts still exist.
    m_delayed.clear();
    m_hotkeys->stopAccessibilityWatch();
}

bool SessionController::isStopping() const { return m_dictation->isStopping(); }
HotkeyManager *SessionController::hotkeyManager() const { return m_hotkeys->manager(); }
TranscriptionSession *SessionController::session() const { return m_dictation->session(); }
AppState *SessionController::appState() const { return m_appState; }
AuthSession *SessionController::authSession() const { return m_authSession; }
qint64 SessionController::hotkeyPauseDepth() const { return m_hotkeys->pauseDepth(); }
std::set<TranscriptionMode> SessionController::halfQuotaWarningShown() const { return m_dictation->halfQuotaWarningShown(); }
bool SessionController::isAccessibilityWatchRunning() const { return m_hotkeys->isAccessibilityWatchRunning(); }
bool SessionController::hasDeferredPaymentPrompt() const { return m_dictation->hasDeferredPaymentPrompt(); }

void SessionController::after(std::chrono::milliseconds delay, std::function<void()> action)
{
    // The empty slot goes in first so the timer lambda can capture its iterator; std::list
    // iterators stay valid while other entries are added or erased.
    auto slot = m_delayed.insert(m_delayed.end(), TimerSource::HandlePtr{});
    *slot = m_env.timers->after(delay, [this, slot, action = std::move(action)] {
        const std::function<void()> run = action; // the handle, and this lambda, go next
        // Erasing the slot destroys the handle and the lambda that owns `action`, which is why the
        // copy above is taken before this line.
        m_delayed.erase(slot);
        run();
    });
}

void SessionController::onMainLoop(std::function<void()> action)
{
    // A queued call on this object: the action runs on a later turn of the event loop, never
    // inside the caller.
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Set-up and wiring

void SessionController::setup(AppState *appState, AuthManager *authManager, AuthSession *authSession)
{
    // The flag is set even when appState is null, so a later call that passes a real state also
    // returns here.
    if (m_isSetUp)
        return;
    m_appState = appState;
    m_authManager = authManager;
    m_authSession = authSession;
    m_isSetUp = true;
    Q_EMIT isSetUpChanged();
    if (!appState)
        return;

    routeCallbacks(*appState, authSession);
    registerObservers();
    warmupHotPath();
    registerSignInObservers();
    // A dictation can also end without a stop request (its quota watchdog, a lost connection).
    connect(appState, &AppState::isRecordingChanged, this, [this] { m_dictation->recordingEnded(); });

    // Syncs the sign-in data into the state before the quota fetch below reads its user key.
    if (authManager)
        authManager->syncToAppState(*appState);

    // Started without waiting; setup() continues while the quota request is under way.
    launchDetached(this, &SessionController::fetchQuota, appState->userKey());

    // Must run before the hotkey start, which reads the accessibility permission written here.
    readPermissions(*appState);
    m_hotkeys->start(appState->hasAccessibilityPermission());
    // Runs after the hotkey start so the log line can report whether a hotkey manager exists.
    logSetupComplete(*appState);
    showPillLater();
}

void SessionController::routeCallbacks(AppState &appState, AuthSession *authSession)
{
    // Every routed callback checks this guard, so a callback arriving after the controller is gone
    // does nothing.
    QPointer<SessionController> self(this);
    if (MeetingCoordinator *meeting = appState.meeting()) {
        meeting->bind(&appState, authSession);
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
}

void SessionController::logSetupComplete(const AppState &appState) const
{
    // An empty mode hotkey name is logged as "—", and a missing hotkey manager as deferred.
    const QString modeName = appState.modeHotkeySpec().displayName();
    vlog(QStringLiteral("Setup complete - record=") + appState.hotkeySpec().displayName() + QStringLiteral(", mode=")
         + (modeName.isEmpty() ? QStringLiteral("—") : modeName) + QStringLiteral(", hotkeyManager=")
         + (hotkeyManager() ? QStringLiteral("active") : QStringLiteral("deferred (no acc perm)")));
}

void SessionController::showPillLater()
{
    // Three seconds after setup the pill is shown, provided a state and a pill presenter exist; a
    // tap goes to SessionDictation::pillTapped through a guarded pointer.
    after(pillDelay, [this] {
        if (!m_appState || !m_env.floatingPill)
            return;
        QPointer<SessionController> self(this);
        m_env.floatingPill->show(m_appState, [self] {
            if (self)
                self->m_dictation->pillTapped();
        });
    });
}

void SessionController::readPermissions(AppState &appState)
{
    // A temporary checker with an empty URL: the microphone is checked through it, the
    // accessibility flag is set directly from the probe, and then both results are copied into the
    // state.
    PermissionChecker permissions(m_env.permissions, m_env.timers, QUrl());
    permissions.checkMicrophone();
    permissions.setHasAccessibilityPermission(m_env.permissions->isAccessibilityTrusted());
    appState.setHasMicrophonePermission(permissions.hasMicrophonePermission());
    appState.setHasAccessibilityPermission(permissions.hasAccessibilityPermission());
}

void SessionController::registerObservers()
{
    auto &center = NotificationCenter::defaultCenter();
    // The callback payload may be a QString or a QUrl; a URL is turned into its fully encoded
    // text, and any other type is ignored.
    center.addObserver(talwenPaymentCallback, this, [this](const QVariant &object) {
        if (object.metaType() == QMetaType::fromType<QString>())
            handlePaymentCallback(object.toString());
        else if (object.metaType() == QMetaType::fromType<QUrl>())
            handlePaymentCallback(object.toUrl().toString(QUrl::FullyEncoded));
    });
    center.addObserver(talwenPaymentComplete, this, [this](const QVariant &object) {
        // Only a QUrl payload is handled; the completion is then handled on a later loop turn.
        if (object.metaType() != QMetaType::fromType<QUrl>())
            return;
        const QUrl url = object.toUrl();
        QPointer<SessionController> self(this);
        onMainLoop([self, url] { launchDetached(self.data(), &SessionController::handlePaymentComplete, url); });
    });
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Only the switch to the active state refreshes the quota (for registered users), on a
            // later loop turn.
            if (state != Qt::ApplicationActive)
                return;
            QPointer<SessionController> self(this);
            onMainLoop([self] { launchDetached(self.data(), &SessionController::refreshQuotaIfSignedIn); });
        });
    }
    center.addObserver(talwenAccessibilityGranted, this, [this](const QVariant &) {
        QPointer<SessionController> self(this);
        onMainLoop([self] {
            if (self)
                self->restartHotkey();
        });
    });
}

void SessionController::registerSignInObservers()
{
    auto &center = NotificationCenter::defaultCenter();
    center.addObserver(talwenUserSignedIn, this, [this](const QVariant &) {
        // A new user needs a new key: the cached one is dropped and the hot path is warmed again
        // for the signed-in account.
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
    // The weak pointer lets the queued prewarm do nothing if the engine has gone or was never
    // given.
    onMainLoop([engine] {
        if (const std::shared_ptr<AudioEngine> strong = engine.lock())
            strong->prewarm();
    });

    if (!m_appState)
        return;
    const std::optional<UserQuota> quota = m_appState->userQuota();
    // The key cache is warmed only for a registered user whose quota is already cached.
    if (!quota || !quota->registered)
        return;
    m_sonioxKeyCache->prewarm(m_appState->userKey(), m_appState->userPlan(), m_appState->currentMode(),
                              m_appState->userEmail(), m_appState->userName());
}

void SessionController::surfaceMainWindow()
{
    if (m_env.mainWindow)
        m_env.mainWindow->bringForward();
}

void SessionController::dismissErrorAfterDelay(int seconds)
{
    // The clear is unconditional, so it also removes any message set after this call.
    after(std::chrono::seconds(seconds), [this] {
        if (m_appState)
            m_appState->setErrorMessage(std::nullopt);
    });
}

// ---------------------------------------------------------------------------------------------
// The operations, done by the parts

QCoro::Task<> SessionController::toggleRecording() { return m_dictation->toggleRecording(); }
QCoro::Task<> SessionController::startRecording() { return m_dictation->startRecording(); }
QCoro::Task<> SessionController::stopRecording() { return m_dictation->stopRecording(); }
void SessionController::cycleMode() { m_dictation->cycleMode(); }
QCoro::Task<> SessionController::fetchQuota(QString userId) { return m_dictation->fetchQuota(std::move(userId)); }
QCoro::Task<> SessionController::refreshQuotaIfSignedIn() { return m_dictation->refreshQuotaIfSignedIn(); }
void SessionController::enterQuotaExhaustedUX(QuotaBucket bucket) { m_dictation->enterQuotaExhaustedUX(bucket); }

void SessionController::openPaymentPage(std::optional<QString> productId) { m_payments->openPaymentPage(productId); }
void SessionController::handlePaymentCallback(const QString &rawUrl) { m_payments->handlePaymentCallback(rawUrl); }
QCoro::Task<> SessionController::handlePaymentComplete(QUrl url) { return m_payments->handlePaymentComplete(std::move(url)); }
void SessionController::showTopUp() { m_payments->showTopUp(); }

void SessionController::restartHotkey() { m_hotkeys->restart(); }
void SessionController::pauseHotkey() { m_hotkeys->pause(); }
void SessionController::resumeHotkey() { m_hotkeys->resume(); }
void SessionController::updateRecordHotkey(const HotkeySpec &spec) { m_hotkeys->updateRecordSpec(spec); }
void SessionController::updateModeHotkey(const HotkeySpec &spec) { m_hotkeys->updateModeSpec(spec); }

// ---------------------------------------------------------------------------------------------
// Texts and addresses

std::optional<QUrl> SessionController::paymentPageUrl(const QString &userId, const std::optional<QString> &productId)
{
    // Builds the address from the API's pay URL; PaymentPage::address decides whether one can be
    // formed.
    return PaymentPage::address(APIClient::payURL(), userId, productId);
}

QString SessionController::friendlyError(const std::exception_ptr &error)
{
    try {
        // Rethrowing lets the catch clauses choose by type: an APIError or AudioEngineError gives
        // its own text, and any other exception gives the generic sentence below.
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
    // Zero takes the fixed path and becomes "0.0". 2^54 is about 1.8e16, so 1e17 goes to exponent
    // form and is written "1e+17" without ".0".
    if (value != 0 && (magnitude > 0x1.0p54 || magnitude < 1e-4))
        return QString::number(value, 'e', QLocale::FloatingPointShortest);
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // Whole numbers gain ".0": 600000 becomes "600000.0" and -3 becomes "-3.0"; 59.9 already has a
    // point and stays "59.9".
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}
