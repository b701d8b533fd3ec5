#pragma once
// The application shell on fakes: the product backend and the recognition service on loopback, an
// in-memory keychain, a microphone that plays nothing unless told, a text inserter on an in-memory
// clipboard, recorded sound cues and browser opens, fake modifier sources, a permission probe the
// test sets, and the controller's own delays (message clears, the pill, the accessibility poll) on
// a virtual clock.
#include "App/AppState.h"
#include "Utilities/DebugLog.h"
#include "App/SessionController.h"
#include "App/TalwenMacApp.h"
#include "Core/AudioEngine.h"
#include "Core/TextInserter.h"
#include "Core/TranscriptionSession.h"
#include "Platform/PermissionProbe.h"
#include "Platform/Linux/QtAudioInput.h"
#include "Platform/UserDefaults.h"
#include "Utilities/SoundPlayer.h"
#include "fakes/FakeProductBackend.h"
#include "fakes/FakeRecognitionService.h"
#include "support/DebugLogCapture.h"
#include "support/FakeApplicationWorkspace.h"
#include "support/FakeAudioInput.h"
#include "support/FakeClipboard.h"
#include "support/FakeModifierSource.h"
#include "support/FakePasteKeyPoster.h"
#include "support/MemorySecureStore.h"
#include "support/RecordingClipPlayerFactory.h"
#include "support/RecordingUrlOpener.h"
#include "support/RunSync.h"
#include "support/ScopedEnv.h"
#include "support/SessionWindows.h"
#include "support/VirtualTimerSource.h"
#include "UI/FloatingPill/FloatingPillController.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>

namespace shell_testing {

using fakes::ScriptedResponse;
using testing_support::runSync;
using testing_support::waitUntil;

inline QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

class FakePermissions final : public PermissionProbe {
public:
    bool isAccessibilityTrusted() override { return accessibility; }
    bool hasCaptureDevice() override { return microphone; }
    bool accessibility = true;
    bool microphone = true;
};

// A quota answer of the backend (minutes where the wire says so).
inline QJsonObject quotaAnswer(bool registered, const char *plan, double totalSeconds = 0, double anonLimit = 600)
{
    return QJsonObject{{"totalSeconds", totalSeconds},
                       {"monthlySeconds", totalSeconds},
                       {"modeSeconds", QJsonObject{{"direct", 0}, {"translate", 0}, {"polish", 0}}},
                       {"plan", plan},
                       {"monthKey", "2026-03"},
                       {"registered", registered},
                       {"anonLimit", anonLimit}};
}

// A registered quota whose voice bucket has `leftMinutes` left.
inline QJsonObject registeredAnswer(const char *plan, double leftMinutes)
{
    QJsonObject answer = quotaAnswer(true, plan);
    answer.insert("quotaBalance",
                  QJsonObject{{"voice", QJsonObject{{"usedSeconds", 0}, {"limitSeconds", leftMinutes}, {"monthKey", "2026-03"}}}});
    return answer;
}

// The cached quota of an anonymous user with `left` seconds left in every mode.
inline UserQuota anonymousQuota(double left)
{
    UserQuota quota;
    quota.totalSeconds = 600 - left;
    quota.monthlySeconds = 0;
    quota.modeSeconds = UserQuota::ModeSeconds{};
    quota.anonLimit = 600;
    quota.registered = false;
    return quota;
}

// The cached quota of a registered user with `left` seconds in the voice bucket.
inline UserQuota registeredQuota(UserPlan plan, std::int64_t left)
{
    UserQuota quota;
    quota.totalSeconds = 0;
    quota.monthlySeconds = 0;
    quota.modeSeconds = UserQuota::ModeSeconds{};
    quota.plan = plan;
    quota.registered = true;
    quota.quotaBalance = UserQuota::QuotaBalance{UserQuota::QuotaBalance::Bucket{0, left, QStringLiteral("2026-03")},
                                                 std::nullopt};
    return quota;
}

class ShellRig {
public:
    enum class Microphone { fake, desktop };
    // desktop: the record chord is read from the X server (XInput2) and the text is pasted into
    // the focused window of the display (clipboard and XTest), as the application does.
    enum class Keyboard { fake, desktop };

    // `adjust` changes the controller's environment before the application is made of it.
    explicit ShellRig(Microphone microphone = Microphone::fake, Keyboard keyboard = Keyboard::fake,
                      std::function<void(SessionController::Environment &)> adjust = {})
        : desktopKeyboard(keyboard == Keyboard::desktop)
        , pasteInserter(desktopKeyboard ? &TextInserter::shared() : &inserter)
        , adjustEnvironment(std::move(adjust))
    {
        if (microphone == Microphone::desktop) {
            engine = std::make_shared<AudioEngine>(std::make_unique<QtAudioInput>());
        } else {
            auto fakeInput = std::make_unique<FakeAudioInput>();
            input = fakeInput.get();
            engine = std::make_shared<AudioEngine>(std::move(fakeInput));
        }
        workspace->activate(4242, QStringLiteral("Notes"));
        backend.route("POST", "/session", ScriptedResponse::json(200, QJsonObject{{"key", "tmp-key-5e1"}}));
        backend.route("POST", "/usage", ScriptedResponse::json(200, quotaAnswer(false, "free")));
        backend.route("POST", "/polish-plus", ScriptedResponse::json(200, QJsonObject{{"text", "Polished."}}));
        backend.route("GET", "/quota", ScriptedResponse::json(200, quotaAnswer(false, "free")));
        app = std::make_unique<TalwenMacApp>(defaults, environment());
    }

    SessionController::Environment environment()
    {
        SessionController::Environment env;
        env.audioEngine = engine;
        env.makeSession = [this](AppState &state, std::shared_ptr<AudioEngine> shared, SonioxKeyCache *cache) {
            TranscriptionSession::Seams seams;
            seams.textInserter = pasteInserter;
            seams.soundPlayer = &sounds;
            seams.timers = TimerSource::qt();
            seams.socketTiming = SonioxWebSocket::Timing{std::chrono::milliseconds(1000), std::chrono::milliseconds(10),
                                                         std::chrono::milliseconds(80), std::chrono::milliseconds(3000)};
            if (adjustSessionSeams)
                adjustSessionSeams(seams);
            ++sessionsCreated;
            return std::make_unique<TranscriptionSession>(state, std::move(shared), cache, seams);
        };
        env.hotkeyEnvironment = [this] {
            ++hotkeyManagersCreated;
            if (desktopKeyboard)
                return HotkeyManager::platformEnvironment();
            HotkeyManager::Environment hotkeys;
            auto system = std::make_unique<FakeModifierSource>();
            systemSource = system.get();
            hotkeys.systemSource = std::move(system);
            hotkeys.localSource = std::make_unique<FakeModifierSource>();
            hotkeys.timers = timers;
            return hotkeys;
        };
        env.permissions = permissions;
        env.timers = timers;
        env.soundPlayer = &sounds;
        env.textInserter = pasteInserter;
        windows.wire(env);
        if (adjustEnvironment)
            adjustEnvironment(env);
        return env;
    }

    AppState &state() { return app->appState(); }
    SessionController &controller() { return app->sessionController(); }
    // The windows the controller shows, as the views build them.
    FloatingPillController *pill() const { return windows.pill(); }
    RecordingPanelController *panel() const { return windows.panel(); }
    TopUpWindowController *topUp() const { return windows.topUp(); }
    void setUp() { controller().setup(&app->appState(), &app->authManager(), &app->authSession()); }
    // Sets up and waits for the set-up's own quota fetch to land, so that it cannot overwrite a
    // quota the test puts in place; then forgets what the backend and the browser saw.
    void setUpAndSettle()
    {
        setUp();
        EXPECT_TRUE(waitUntil([&] { return state().userQuota().has_value(); }));
        backend.clearRequests();
        opener.opened.clear();
    }

    int errorTones() const
    {
        int count = 0;
        for (const auto &play : players.plays())
            count += play.player == sounds.errorPlayer().get() ? 1 : 0;
        return count;
    }
    QList<QUrl> paymentPages() const
    {
        QList<QUrl> pages;
        for (const QUrl &url : opener.opened)
            if (url.path().endsWith(QLatin1String("/pay.html")))
                pages << url;
        return pages;
    }
    int requestsTo(const char *method, const char *path) const { return backend.requestsTo(method, path).size(); }

    // Starts a dictation and waits until the recognition service has its configuration.
    void startAndConnect()
    {
        const qsizetype before = recognition.connections().size();
        runSync(controller().startRecording());
        ASSERT_TRUE(state().isRecording());
        ASSERT_TRUE(waitUntil([&] {
            return recognition.connections().size() > before && recognition.connections().last().config.has_value();
        }));
    }

    bool desktopKeyboard;
    MemorySecureStore keychain;
    RecordingUrlOpener opener;
    FakeRecognitionService recognition;
    testing_support::ScopedEnv sttAddress{"TALWEN_STT_URL", recognition.url().toString().toUtf8()};
    fakes::FakeProductBackend backend;
    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + QStringLiteral("/defaults.json")};

    FakeAudioInput *input = nullptr;
    std::shared_ptr<AudioEngine> engine;
    std::shared_ptr<VirtualTimerSource> timers = std::make_shared<VirtualTimerSource>();
    std::shared_ptr<FakePermissions> permissions = std::make_shared<FakePermissions>();
    FakeModifierSource *systemSource = nullptr;

    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakePasteKeyPoster> keys = std::make_shared<FakePasteKeyPoster>();
    std::shared_ptr<FakeApplicationWorkspace> workspace = std::make_shared<FakeApplicationWorkspace>();
    TextInserter inserter{clipboard, keys, workspace, TimerSource::qt()};
    // Where dictations paste: `inserter`, or the desktop's own with Keyboard::desktop.
    TextInserter *pasteInserter;
    std::function<void(SessionController::Environment &)> adjustEnvironment;
    RecordingClipPlayerFactory players;
    SoundPlayer sounds{defaults, players};

    int surfaced = 0;
    testing_support::SessionWindows windows{surfaced};
    int sessionsCreated = 0;
    int hotkeyManagersCreated = 0;
    // Changes what the next dictation sessions run on (their clock, their quota watchdog).
    std::function<void(TranscriptionSession::Seams &)> adjustSessionSeams;
    std::unique_ptr<TalwenMacApp> app;
};

} // namespace shell_testing
