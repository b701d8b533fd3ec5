// The first-run flow: every step in the states a user meets.
#include "snapshots/SnapshotKit.h"

#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Platform/AudioInput.h"
#include "Platform/ModifierFlags.h"
#include "Platform/ModifierSource.h"
#include "Platform/PermissionProbe.h"
#include "Platform/SecureStore.h"
#include "UI/Onboarding/AccessibilityTutorialMock.h"
#include "UI/Onboarding/MicLevelMonitor.h"
#include "UI/Onboarding/MicTestStepModel.h"
#include "UI/Onboarding/MicTestStepView.h"
#include "UI/Onboarding/OnboardingFlowModel.h"
#include "UI/Onboarding/OnboardingView.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Onboarding/PermissionsStepView.h"

// The tests' virtual clock (header only): the pictures' animations stop where they are put.
#include "../../tests/support/VirtualTimerSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QScopeGuard>

#include <chrono>

using namespace Snapshots;
using namespace std::chrono_literals;

namespace {

class FixedPermissions final : public PermissionProbe {
public:
    // Both answers come straight from the fields. A picture flips a field before show to draw a
    // missing permission.
    bool isAccessibilityTrusted() override { return accessibility; }
    bool hasCaptureDevice() override { return microphone; }
    bool accessibility = true;
    bool microphone = true;
};

// A microphone that never delivers: the pictures set the levels themselves.
class SilentInput final : public AudioInput {
public:
    // A fixed format is reported. Because the tap is never installed, no samples ever arrive, and
    // levels reach the meter only through the monitor calls below.
    AudioInputFormat deviceFormat() const override { return {48000, 1}; }
    void installTap(qsizetype, Tap) override {}
    void removeTap() override {}
    void prepare() override {}
    void start() override {}
    void stop() override {}
};

class PlayedKeys final : public ModifierSource {
public:
    bool start() override { return true; }
    void stop() override {}
    bool isRunning() const override { return true; }
    // currentFlags stays zero whatever is pressed. Only the flagsChanged signal from press carries
    // keys to the view.
    std::uint64_t currentFlags() const override { return 0; }
    void press(std::uint64_t flags) { Q_EMIT flagsChanged(flags); }
};

// A Flow is one onboarding window over its own scratch scene, with fixed permissions, a silent
// microphone, played keys and the virtual clock. The view is declared last, so it is destroyed
// before the manager, session and scene it was built on.
struct Flow {
    ScratchSecureStore store;
    Scene scene;
    std::unique_ptr<AuthSession> session = std::make_unique<AuthSession>();
    std::unique_ptr<AuthManager> manager;
    std::shared_ptr<FixedPermissions> permissions = std::make_shared<FixedPermissions>();
    std::shared_ptr<VirtualTimerSource> timers = std::make_shared<VirtualTimerSource>();
    // This pointer stays null until the view asks the factory for a modifier source. It then
    // points at that source, which the view owns.
    PlayedKeys *keys = nullptr;
    std::unique_ptr<OnboardingView> view;

    Flow(const QString &scratch, const QString &name, bool trayAvailable = true)
    {
        // The scene is assigned in the body, after default construction. The manager is made next
        // because it reads the scene's defaults.
        scene = makeScene(scratch, name);
        manager = std::make_unique<AuthManager>(*scene.defaults);
        OnboardingView::Environment env;
        env.permissions = permissions;
        env.timers = timers;
        env.accessibilityHelpPage = QUrl();
        env.makeAudioInput = [] { return std::make_unique<SilentInput>(); };
        // The factory captures this Flow, so the Flow must stay where it is for as long as the
        // view can call it.
        env.makeModifierSource = [this] {
            auto source = std::make_unique<PlayedKeys>();
            keys = source.get();
            return source;
        };
        env.trayAvailable = trayAvailable;
        env.now = [] { return fixedNow(); };
        // Microphone permission is recorded in the state before the view is built. The probe's own
        // microphone answer is set separately per picture.
        state().setHasMicrophonePermission(true);
        view = std::make_unique<OnboardingView>(state(), *manager, *session, OnboardingView::Callbacks{}, std::move(env));
        view->setAttribute(Qt::WA_DontShowOnScreen);
    }
    AppState &state() { return *scene.state; }
    OnboardingFlowModel &flow() { return *view->model(); }
    void show(OnboardingStep step)
    {
        view->show();
        // After the jump, widgets queued for deletion are deleted and pending layouts are run. The
        // picture then holds the new step's widgets, already laid out.
        flow().showStepForPreview(step);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    void write(Context &context, const QString &name) { context.show(name, view.get(), Frame::window); }
};

void renderOnboarding(Context &context)
{
    const QString &scratch = context.scratch;
    // The pictures show each step after its cross-fade.
    UiAnimation::setFrozen(true);
    // The guard thaws animations on every way out of this function.
    const auto thaw = qScopeGuard([] { UiAnimation::setFrozen(false); });

    {
        Flow f(scratch, QStringLiteral("acc-granted"));
        f.show(OnboardingStep::accessibility);
        f.write(context, QStringLiteral("onboarding-accessibility-granted"));
    }
    {
        Flow f(scratch, QStringLiteral("acc-missing"));
        f.permissions->accessibility = false;
        f.state().setHasAccessibilityPermission(false);
        // The step is entered, left for the microphone step and entered again. Then the virtual
        // clock is moved on 1300 ms, so timers due within that span fire before the picture.
        f.show(OnboardingStep::accessibility);
        f.show(OnboardingStep::microphone);
        f.show(OnboardingStep::accessibility);
        f.timers->advance(1300ms);
        f.write(context, QStringLiteral("onboarding-accessibility-missing"));
    }
    for (const bool granted : {true, false}) {
        Flow f(scratch, QStringLiteral("welcome"));
        f.permissions->microphone = granted;
        f.show(OnboardingStep::microphone);
        f.write(context, granted ? QStringLiteral("onboarding-welcome-granted") : QStringLiteral("onboarding-welcome-missing"));
    }
    {
        Flow f(scratch, QStringLiteral("mictest"));
        // The waiting picture is taken before any level is applied.
        f.show(OnboardingStep::micTest);
        f.write(context, QStringLiteral("onboarding-mictest-waiting"));
        auto *step = qobject_cast<MicTestStepView *>(f.view->stepView());
        const float levels[] = {0.05f, 0.2f, 0.6f, 0.8f, 0.5f, 0.9f, 0.4f, 0.3f, 0.7f, 0.6f, 0.2f, 0.1f};
        // Twelve levels are fed three times, 36 readings in all, before the passed picture.
        for (int round = 0; round < 3; ++round)
            for (float level : levels)
                step->model()->monitor()->apply(level);
        f.write(context, QStringLiteral("onboarding-mictest-passed"));
    }
    {
        // A tone is playing: the meter stands at its level.
        Flow f(scratch, QStringLiteral("mictest-level"));
        f.show(OnboardingStep::micTest);
        auto *step = qobject_cast<MicTestStepView *>(f.view->stepView());
        // Six rising readings leave the meter at the last one, 0.72.
        for (const float level : {0.3f, 0.5f, 0.62f, 0.7f, 0.68f, 0.72f})
            step->model()->monitor()->apply(level);
        f.write(context, QStringLiteral("onboarding-mictest-level"));
    }
    {
        Flow f(scratch, QStringLiteral("mictest-fault"));
        f.show(OnboardingStep::micTest);
        // With no level ever applied, 5 seconds on the virtual clock pass with the meter silent
        // before the picture.
        f.timers->advance(5s);
        f.write(context, QStringLiteral("onboarding-mictest-fault"));
    }
    {
        Flow f(scratch, QStringLiteral("record"));
        HotkeySpec rightControl;
        rightControl.control = HotkeySide::right;
        // Right control is set as the record hotkey before the step is shown, so the idle picture
        // draws that key.
        f.state().setHotkeySpec(rightControl);
        f.show(OnboardingStep::recordHotkey);
        f.write(context, QStringLiteral("onboarding-record-idle"));
        // This relies on the step having made its modifier source, which is what sets keys.
        f.keys->press(ModifierFlags::withDeviceIndependentBits(ModifierFlags::rightControl));
        // The caps light with a short fade of their own: the picture shows its end.
        QElapsedTimer fade;
        fade.start();
        // The fade runs on real time, not the virtual clock. Events are processed in slices of at
        // most 50 ms until 400 ms of wall time have passed.
        while (fade.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        f.write(context, QStringLiteral("onboarding-record-pressed"));
    }
    for (const bool withChord : {true, false}) {
        Flow f(scratch, QStringLiteral("mode"));
        if (!withChord)
            f.state().setModeHotkeySpec(HotkeySpec{});
        f.show(OnboardingStep::modeHotkey);
        f.write(context, withChord ? QStringLiteral("onboarding-mode-chord") : QStringLiteral("onboarding-mode-no-chord"));
    }
    const struct {
        const char *name;
        TranscriptionMode mode;
        bool tray;
    } tutorials[] = {{"onboarding-tutorial-polish", TranscriptionMode::polish, true},
                     {"onboarding-tutorial-translate", TranscriptionMode::translate, true},
                     {"onboarding-tutorial-no-tray", TranscriptionMode::polish, false}};
    for (const auto &t : tutorials) {
        // The row's tray flag reaches the view as trayAvailable.
        Flow f(scratch, QStringLiteral("tutorial"), t.tray);
        f.state().setCurrentMode(t.mode);
        f.show(OnboardingStep::modeIntro);
        f.write(context, QString::fromLatin1(t.name));
    }
    {
        Flow f(scratch, QStringLiteral("practice"));
        f.show(OnboardingStep::polishTest);
        f.write(context, QStringLiteral("onboarding-practice-idle"));
        // Each flag change is pictured in turn. The transcript is set before both flags are
        // cleared, so the result picture has text with neither recording nor polishing on.
        f.state().setIsRecording(true);
        f.write(context, QStringLiteral("onboarding-practice-recording"));
        f.state().setIsPolishing(true);
        f.write(context, QStringLiteral("onboarding-practice-processing"));
        f.state().setCurrentTranscript(QStringLiteral("这是一个非常好用的语音输入键盘。它可以去掉无效重复，也可以过滤无效语气词。"));
        f.state().setIsPolishing(false);
        f.state().setIsRecording(false);
        f.write(context, QStringLiteral("onboarding-practice-result"));
    }
    {
        Flow f(scratch, QStringLiteral("translate"));
        // The target language is set before the step is shown. Translate mode is switched on only
        // after the instructions picture.
        f.state().setTranslateTargetLanguage(QStringLiteral("en"));
        f.show(OnboardingStep::translateTest);
        f.write(context, QStringLiteral("onboarding-translate-instructions"));
        f.state().setCurrentMode(TranscriptionMode::translate);
        f.state().setIsRecording(true);
        f.state().setIsPolishing(true);
        f.state().setCurrentTranscript(QStringLiteral("I have a meeting this afternoon; please help me prepare the materials."));
        f.state().setIsPolishing(false);
        f.state().setIsRecording(false);
        f.write(context, QStringLiteral("onboarding-translate-result"));
    }
    for (const bool signedIn : {false, true}) {
        Flow f(scratch, QStringLiteral("signin"));
        // The step is drawn once signed out and once signed in.
        f.state().setIsAuthenticated(signedIn);
        f.show(OnboardingStep::signIn);
        f.write(context, signedIn ? QStringLiteral("onboarding-signin-enabled") : QStringLiteral("onboarding-signin-disabled"));
    }
}

} // namespace

TALWEN_SNAPSHOT_GROUP("onboarding", renderOnboarding);
