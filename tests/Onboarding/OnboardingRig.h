/*
 * Builds the onboarding flow and its view for tests, on top of the shell rig. For its whole
 * lifetime it freezes UI animation, and it starts the permission probe with accessibility missing
 * and the microphone granted. `environment` hands the view fakes for the probe, timers,
 * microphones, modifier sources and settings opener, so advancing `flowTimers` drives every poll
 * and delay. The view's callbacks both record each call in `calls` and forward it to the session
 * controller, while `makeFlow` builds a bare model whose callbacks only record. `goTo` jumps the
 * model to a step and then flushes deferred deletes, so the previous step view is really gone.
 */
#pragma once
// The onboarding over the application's real shared objects (the shell rig: fake backend on
// loopback, in-memory keychain, recorded browser opens), with a permission probe the test sets,
// virtual timers, fake microphones and modifier sources, and a recording sound-settings opener.
#include "AppShell/ShellRig.h"

#include "Platform/SystemSettingsOpener.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Onboarding/OnboardingFlowModel.h"
#include "UI/Onboarding/OnboardingView.h"
#include "Utilities/PermissionChecker.h"

#include <QCoreApplication>

namespace onboarding_testing {

using namespace shell_testing;

// Counts calls to openSoundInput and does nothing else, so a test can assert that the
// sound-settings command was issued.
class RecordingSettingsOpener final : public SystemSettingsOpener {
public:
    void openSoundInput() override { ++soundInputOpens; }
    int soundInputOpens = 0;
};

// Delivers every pending deleteLater at once, so widgets released that way are destroyed and any
// QPointer to them turns null before the next check.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each hotkey list keeps the specs in arrival order. Only buildView's callbacks count pauses and
// resumes; flowCallbacks never sets them.
struct FlowCalls {
    QList<HotkeySpec> recordSpecs;
    QList<HotkeySpec> modeSpecs;
    int pauses = 0;
    int resumes = 0;
    int completions = 0;
};

class OnboardingRig : public ShellRig {
public:
    explicit OnboardingRig(Microphone microphone = Microphone::fake, Keyboard keyboard = Keyboard::fake)
        : ShellRig(microphone, keyboard)
    {
        // Frozen animations jump straight to their end, so tests need not wait for motion; the
        // destructor unfreezes.
        UiAnimation::setFrozen(true);
        // Starting without accessibility makes the first step show its grant path; tests that want
        // it granted set it before buildView.
        flowPermissions->accessibility = false;
        flowPermissions->microphone = true;
    }
    ~OnboardingRig()
    {
        // The view goes first and deferred deletes are flushed while flowTimers, flowPermissions
        // and settings still exist, because members are destroyed only after this body runs.
        view.reset();
        flushDeletes();
        UiAnimation::setFrozen(false);
    }

    OnboardingFlowModel::Callbacks flowCallbacks()
    {
        OnboardingFlowModel::Callbacks callbacks;
        // These only record; unlike buildView's, they do not reach the controller.
        callbacks.onUpdateRecordSpec = [this](const HotkeySpec &spec) { calls.recordSpecs << spec; };
        callbacks.onUpdateModeSpec = [this](const HotkeySpec &spec) { calls.modeSpecs << spec; };
        callbacks.onComplete = [this] { ++calls.completions; };
        return callbacks;
    }

    // A flow model alone, with its own checker on the rig's probe.
    std::unique_ptr<OnboardingFlowModel> makeFlow()
    {
        // The checker shares the rig's probe and timers, so changing flowPermissions and advancing
        // flowTimers drives its polling.
        return std::make_unique<OnboardingFlowModel>(
            state(), flowCallbacks(), new PermissionChecker(flowPermissions, flowTimers, QUrl()), &settings);
    }

    OnboardingView::Environment environment()
    {
        OnboardingView::Environment env;
        env.permissions = flowPermissions;
        env.timers = flowTimers;
        // A fixed address lets tests compare what the browser opener recorded.
        env.accessibilityHelpPage = QUrl(QStringLiteral("https://docs.example/docs/linux-accessibility"));
        // Each call builds a new 48 kHz mono fake. A step view made anew on each visit gets a new
        // one, so `microphones.back()` is the latest.
        env.makeAudioInput = [this] {
            auto input = std::make_unique<FakeAudioInput>(AudioInputFormat{48000, 1});
            microphones.push_back(input.get());
            return input;
        };
        env.makeModifierSource = [this] {
            auto source = std::make_unique<FakeModifierSource>();
            modifierSources.push_back(source.get());
            return source;
        };
        // Capture sources are not kept, so tests drive the capture sheet through its model
        // instead.
        env.makeCaptureSource = [] { return std::make_unique<FakeModifierSource>(); };
        env.settingsOpener = &settings;
        env.sessionController = &controller();
        env.trayAvailable = true;
        // A fixed clock makes time-dependent text render the same on every run.
        env.now = [] { return QDateTime(QDate(2026, 3, 7), QTime(10, 30)); };
        return env;
    }

    // The whole flow, shown (its steps appear and disappear as on screen).
    OnboardingView &buildView(bool show = true)
    {
        OnboardingView::Callbacks callbacks;
        // Each callback records first and then forwards to the controller, so hotkey changes and
        // pause depth take real effect in the shell.
        callbacks.onUpdateRecordSpec = [this](const HotkeySpec &spec) {
            calls.recordSpecs << spec;
            controller().updateRecordHotkey(spec);
        };
        callbacks.onUpdateModeSpec = [this](const HotkeySpec &spec) {
            calls.modeSpecs << spec;
            controller().updateModeHotkey(spec);
        };
        callbacks.onPauseHotkey = [this] {
            ++calls.pauses;
            controller().pauseHotkey();
        };
        callbacks.onResumeHotkey = [this] {
            ++calls.resumes;
            controller().resumeHotkey();
        };
        callbacks.onComplete = [this] {
            ++calls.completions;
            state().setIsOnboarding(false);
        };
        view = std::make_unique<OnboardingView>(state(), app->authManager(), app->authSession(), std::move(callbacks),
                                                environment());
        // The size the window opens at.
        view->resize(1180, 760);
        // Passing false lets layout tests show the view at a size of their choosing.
        if (show)
            view->show();
        return *view;
    }

    // Valid only after buildView, since it dereferences `view`.
    OnboardingFlowModel &flow() { return *view->model(); }
    void goTo(OnboardingStep step)
    {
        flow().showStepForPreview(step);
        flushDeletes();
    }

    std::shared_ptr<FakePermissions> flowPermissions = std::make_shared<FakePermissions>();
    std::shared_ptr<VirtualTimerSource> flowTimers = std::make_shared<VirtualTimerSource>();
    RecordingSettingsOpener settings;
    FlowCalls calls;
    std::vector<FakeAudioInput *> microphones;
    std::vector<FakeModifierSource *> modifierSources;
    // Reset by hand in the destructor, ahead of every other member.
    std::unique_ptr<OnboardingView> view;
};

} // namespace onboarding_testing
