#pragma once
#include "App/MainWindowPresenter.h"
#include "App/PillPresenter.h"
#include "App/RecordingPresenter.h"
#include "App/TopUpPresenter.h"
#include "Models/HotkeySpec.h"
#include "Models/QuotaBucket.h"
#include "Models/TranscriptionMode.h"
#include "Models/UserPlan.h"
#include "Models/UserQuota.h"
#include "Network/QuotaEndpoint.h"
#include "Network/SonioxKeyCache.h"
#include "Platform/ModifierSource.h"
#include "Core/HotkeyManager.h"
#include "Utilities/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <set>

class AppState;
class AudioEngine;
class AuthManager;
class AuthSession;
class PermissionProbe;
class SessionDictation;
class SessionHotkeys;
class SessionPayments;
class SoundPlayer;
class TextInserter;
class TranscriptionSession;

// Turns record, stop and next-mode requests (hotkeys, the pill, the recording panel) into
// dictations under the quota rules, keeps the cached quota current, wires the running application
// together once, and opens and answers the web payment page. One instance lives as long as the
// process; main thread only. The work is done by three parts it owns: dictation control and the
// quota rules (SessionDictation), payment and top-up (SessionPayments) and the hotkey monitor's
// lifecycle (SessionHotkeys); this class wires them, holds what they share and sends the signals.
class SessionController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isStopping READ isStopping NOTIFY isStoppingChanged)
    Q_PROPERTY(bool isSetUp READ isSetUp NOTIFY isSetUpChanged)

public:
    // What the controller works with besides the shared objects handed to setup(). The
    // composition root fills in the desktop's microphone engine and the views' windows; other
    // empty members mean the installed defaults, and a window left empty is never shown. Tests
    // put fakes here.
    struct Environment {
        using SessionFactory = std::function<std::unique_ptr<TranscriptionSession>(
            AppState &, std::shared_ptr<AudioEngine>, SonioxKeyCache *)>;
        using HotkeyEnvironmentFactory = std::function<HotkeyManager::Environment()>;

        std::shared_ptr<AudioEngine> audioEngine; // the shared microphone engine
        SonioxKeyCache::Fetch keyFetch;           // the key request of the shared key cache
        SessionFactory makeSession;               // one dictation session
        HotkeyEnvironmentFactory hotkeyEnvironment;
        std::shared_ptr<PermissionProbe> permissions;
        std::shared_ptr<TimerSource> timers; // message clears, the pill's delay, the accessibility poll
        SoundPlayer *soundPlayer = nullptr;   // the error tone
        TextInserter *textInserter = nullptr;
        // The windows the controller shows (it owns them from here on) and the main window it
        // brings forward.
        std::unique_ptr<RecordingPresenter> recordingPanel;
        std::unique_ptr<PillPresenter> floatingPill;
        std::unique_ptr<TopUpPresenter> topUpWindow;
        std::unique_ptr<MainWindowPresenter> mainWindow;
    };

    // Why a requested dictation did not happen: refused for quota by the local check or by the
    // server, or its start failed (the microphone, the key request, the network).
    enum class AttemptFailure { quotaLocal, quotaServer, loginRequired, startError };
    Q_ENUM(AttemptFailure)

    static constexpr std::chrono::seconds pillDelay{3};
    static constexpr std::chrono::milliseconds accessibilityPollInterval{2000};
    static constexpr double quotaRefreshThreshold = 60;

    explicit SessionController(QObject *parent = nullptr);
    SessionController(Environment environment, QObject *parent = nullptr);
    ~SessionController() override;

    // The one-time wiring; later calls return at once.
    void setup(AppState *appState, AuthManager *authManager, AuthSession *authSession);

    QCoro::Task<> toggleRecording();
    QCoro::Task<> startRecording();
    QCoro::Task<> stopRecording();
    void cycleMode();
    // Replaces the cached quota with the backend's; a failure is only logged.
    QCoro::Task<> fetchQuota(QString userId);
    QCoro::Task<> refreshQuotaIfSignedIn();
    void enterQuotaExhaustedUX(QuotaBucket bucket);

    // The web payment page in the browser, for the user and optionally a top-up pack.
    void openPaymentPage(std::optional<QString> productId = std::nullopt);
    // The two returns of the payment page.
    // The callback as received: its host is compared exactly as written.
    void handlePaymentCallback(const QString &rawUrl);
    QCoro::Task<> handlePaymentComplete(QUrl url);
    // More meeting minutes: the top-up window for Pro, else the prompt that top-ups need Pro.
    void showTopUp();

    void warmupHotPath();
    void restartHotkey();
    void pauseHotkey();
    void resumeHotkey();
    void updateRecordHotkey(const HotkeySpec &spec);
    void updateModeHotkey(const HotkeySpec &spec);

    // The payment page address for a user and product; nothing when the origin does not form one.
    static std::optional<QUrl> paymentPageUrl(const QString &userId, const std::optional<QString> &productId);
    // A double as the log lines write it: "123.0", "59.9".
    static QString doubleText(double value);
    // The message shown for a failed start.
    static QString friendlyError(const std::exception_ptr &error);

    bool isSetUp() const { return m_isSetUp; }
    bool isStopping() const;
    HotkeyManager *hotkeyManager() const;
    TranscriptionSession *session() const;
    // The windows the root handed over; nullptr for one it left empty.
    RecordingPresenter *recordingPanel() const { return m_env.recordingPanel.get(); }
    PillPresenter *floatingPill() const { return m_env.floatingPill.get(); }
    TopUpPresenter *topUpWindow() const { return m_env.topUpWindow.get(); }
    SonioxKeyCache *sonioxKeyCache() const { return m_sonioxKeyCache; }
    std::shared_ptr<AudioEngine> prewarmedAudioEngine() const { return m_prewarmedAudioEngine; }
    AppState *appState() const;
    AuthSession *authSession() const;
    qint64 hotkeyPauseDepth() const;
    std::set<TranscriptionMode> halfQuotaWarningShown() const;
    bool isAccessibilityWatchRunning() const;
    // A free-plan prompt waits for the dictation's text to be typed in.
    bool hasDeferredPaymentPrompt() const;

Q_SIGNALS:
    void isStoppingChanged();
    void isSetUpChanged();
    void sessionChanged();
    void hotkeyManagerChanged();
    // A dictation the user asked for was refused or failed to start (see AttemptFailure).
    void dictationAttemptFailed(SessionController::AttemptFailure reason);

private:
    // The parts share the controller's environment, its shared objects and its delays.
    friend class SessionDictation;
    friend class SessionHotkeys;
    friend class SessionPayments;

    // Binds the meeting coordinator and routes the quota-exhausted and purchase callbacks.
    void routeCallbacks(AppState &appState, AuthSession *authSession);
    void registerObservers();
    // What the desktop grants now (microphone, input control), into the state.
    void readPermissions(AppState &appState);
    void registerSignInObservers();
    void logSetupComplete(const AppState &appState) const;
    void showPillLater();
    void surfaceMainWindow();
    void dismissErrorAfterDelay(int seconds);

    // Runs `action` once after `delay` on the environment's timers; nothing cancels it.
    void after(std::chrono::milliseconds delay, std::function<void()> action);
    // Runs `action` from the event loop, after the current call has returned.
    void onMainLoop(std::function<void()> action);

    Environment m_env;

    QPointer<AppState> m_appState;
    QPointer<AuthManager> m_authManager;
    QPointer<AuthSession> m_authSession;

    SonioxKeyCache *m_sonioxKeyCache;
    std::shared_ptr<AudioEngine> m_prewarmedAudioEngine;
    bool m_isSetUp = false;
    std::list<TimerSource::HandlePtr> m_delayed;

    std::unique_ptr<SessionDictation> m_dictation;
    std::unique_ptr<SessionPayments> m_payments;
    std::unique_ptr<SessionHotkeys> m_hotkeys;
};
