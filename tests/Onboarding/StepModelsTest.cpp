// The step models: the microphone level and its test, the hotkey tests, the mode tutorial and
// the practice dictations.
#include "OnboardingRig.h"

#include "Platform/ModifierFlags.h"
#include "UI/Onboarding/FauxMenuBar.h"
#include "UI/Onboarding/HotkeyStepModel.h"
#include "UI/Onboarding/MicLevelMonitor.h"
#include "UI/Onboarding/MicTestStepModel.h"
#include "UI/Onboarding/ModeIntroStepView.h"
#include "UI/Onboarding/PracticeStepModel.h"

#include "Utilities/L10n.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include <cmath>

using namespace onboarding_testing;
using namespace std::chrono_literals;

namespace {

// Each case gives an inclusive band that the mapped level must fall in. The ends clamp: an rms of
// 0.001 or less gives 0, and an rms of 1 or more gives 1. The middle is non-linear: an rms of
// 0.7071 lands near 0.95, and 0.0025 lands near 0.13.
TEST(MicLevelMonitor, LevelOfAnRms)
{
    const struct {
        float rms;
        float low;
        float high;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},       {0.001f, 0.0f, 0.0f},   {0.0005f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f},
        {2.0f, 1.0f, 1.0f},       {0.7071f, 0.94f, 0.96f}, {0.0025f, 0.12f, 0.14f}, {0.0015f, 0.05f, 0.07f},
    };
    for (const auto &c : cases) {
        const float v = MicLevelMonitor::levelForRms(c.rms);
        EXPECT_GE(v, c.low) << c.rms;
        EXPECT_LE(v, c.high) << c.rms;
    }
    // These two checks place the mic test's speech threshold between the levels for rms 0.0025 and
    // rms 0.0015. A quiet voice near 0.0025 rms counts as heard, and one near 0.0015 does not.
    EXPECT_GE(MicLevelMonitor::levelForRms(0.0025f), MicTestStepModel::speechThreshold) << "heard";
    EXPECT_LT(MicLevelMonitor::levelForRms(0.0015f), MicTestStepModel::speechThreshold) << "not heard";
}

TEST(MicLevelMonitor, BuffersAndSmoothing)
{
    // Channel 0 only; empty or unusable buffers give nothing.
    const std::vector<float> stereo = {1.0f, 0.0f, -1.0f, 0.0f};
    // Only channel 0 is read from the interleaved frames. Here that channel is 1.0 and -1.0, so
    // its rms is 1 and the level is 1. Channel 1 is all zero and would pull the level down if it
    // were mixed in.
    EXPECT_EQ(MicLevelMonitor::levelForBuffer({stereo.data(), 2, 2, 48000}), std::optional<float>(1.0f));
    // Zero frames, a null data pointer and zero channels each give nullopt rather than a level of
    // 0.
    EXPECT_EQ(MicLevelMonitor::levelForBuffer({stereo.data(), 0, 2, 48000}), std::nullopt);
    EXPECT_EQ(MicLevelMonitor::levelForBuffer({nullptr, 2, 2, 48000}), std::nullopt);
    EXPECT_EQ(MicLevelMonitor::levelForBuffer({stereo.data(), 2, 0, 48000}), std::nullopt);

    // Rises at once; after a level of 1 the 7th silent buffer is the first below the threshold.
    float level = MicLevelMonitor::smoothed(0, 1);
    EXPECT_EQ(level, 1.0f);
    for (int silent = 1; silent <= 7; ++silent) {
        level = MicLevelMonitor::smoothed(level, 0);
        EXPECT_EQ(level < MicTestStepModel::speechThreshold, silent == 7) << silent;
    }
}

// Calling start twice installs only one tap, and calling stop twice stops the input only once. The
// tone is played from a separate thread in 1024-frame buffers, so level() rising past 0.8 shows
// that values computed off the main thread reach it. A sine of amplitude 0.5 has an rms near 0.35.
TEST(MicLevelMonitor, OneTapPerStartAndValuesReachTheMainThread)
{
    auto input = std::make_unique<FakeAudioInput>(AudioInputFormat{48000, 1});
    FakeAudioInput *fake = input.get();
    MicLevelMonitor monitor(std::move(input));
    monitor.start();
    monitor.start();
    EXPECT_EQ(fake->tapInstallCount(), 1);
    EXPECT_TRUE(monitor.isRunning());
    EXPECT_EQ(fake->requestedBufferFrames(), 1024);
    fake->playOnThread(FakeAudioInput::tone(440, 0.1, {48000, 1}, 0.5f), 1024);
    EXPECT_TRUE(waitUntil([&] { return monitor.level() > 0.8f; }));
    fake->joinPlayer();
    monitor.stop();
    monitor.stop();
    EXPECT_EQ(fake->stopCount(), 1);
    EXPECT_EQ(fake->tapsInstalled(), 0);

    // A refused start leaves no tap behind and nothing running.
    fake->failNextStarts(1);
    monitor.start();
    EXPECT_FALSE(monitor.isRunning());
    EXPECT_EQ(fake->tapsInstalled(), 0);
}

// Builds one mic test step wired to a fresh flow. The step reads and writes the flow's passed and
// fault flags through getter/setter pairs, and it runs on the rig's manual timers so the test
// controls the clock. input keeps a non-owning pointer to the fake after the fake is moved into
// the monitor.
struct MicTestFixture {
    OnboardingRig rig;
    std::unique_ptr<OnboardingFlowModel> flow = rig.makeFlow();
    FakeAudioInput *input = nullptr;
    std::unique_ptr<MicTestStepModel> model;

    MicTestFixture()
    {
        // The raw pointer is taken before the move; after the move, fake no longer refers to the
        // object.
        auto fake = std::make_unique<FakeAudioInput>(AudioInputFormat{48000, 1});
        input = fake.get();
        model = std::make_unique<MicTestStepModel>(
            new MicLevelMonitor(std::move(fake)),
            flow->flag(&OnboardingFlowModel::micTestPassed, &OnboardingFlowModel::setMicTestPassed),
            flow->flag(&OnboardingFlowModel::micFault, &OnboardingFlowModel::setMicFault), rig.flowTimers);
    }
};

// Leaving at 4900 ms must cancel the silence wait: the extra second that follows must not raise a
// fault. Staying the full 5000 ms raises it at that exact moment. In neither case does silence set
// passed.
TEST(MicTestStep, FaultAfterFiveSilentSecondsNotWhenLeftBefore)
{
    for (const auto leaveAt : {4900ms, 5000ms}) {
        MicTestFixture f;
        f.model->appear();
        EXPECT_TRUE(f.input->running());
        f.rig.flowTimers->advance(leaveAt);
        if (leaveAt < 5000ms)
            f.model->disappear();
        f.rig.flowTimers->advance(1s);
        EXPECT_EQ(f.flow->micFault(), leaveAt >= 5000ms) << leaveAt.count();
        EXPECT_FALSE(f.flow->micTestPassed());
    }
}

TEST(MicTestStep, SpeechPassesClearsAFaultAndFillsTheHistory)
{
    MicTestFixture f;
    f.model->appear();
    f.rig.flowTimers->advance(5s);
    ASSERT_TRUE(f.flow->micFault());
    EXPECT_EQ(f.model->status(), MicTestStepModel::Status::fault);

    // apply feeds a level straight into the monitor, bypassing audio. 0.05 is below the threshold,
    // so nothing changes yet.
    f.model->monitor()->apply(0.05f);
    EXPECT_FALSE(f.flow->micTestPassed());
    f.model->monitor()->apply(0.1f); // exactly the threshold counts
    EXPECT_TRUE(f.flow->micTestPassed());
    EXPECT_FALSE(f.flow->micFault());
    EXPECT_EQ(f.model->status(), MicTestStepModel::Status::passed);
    // The history is full length from the first value on. After a hundred more values it is still
    // the same size, so old entries drop off as new ones arrive.
    ASSERT_EQ(f.model->history().size(), MicTestStepModel::historyLength);
    EXPECT_FLOAT_EQ(f.model->history().last(), 0.1f);
    for (int i = 0; i < 100; ++i)
        f.model->monitor()->apply(i % 2 ? 0.9f : 0.95f);
    EXPECT_EQ(f.model->history().size(), MicTestStepModel::historyLength);

    // A new visit after a pass runs its own wait: silence faults again although passed stays.
    f.model->disappear();
    // A fresh fixture models a later visit. Passed is set beforehand to show that a prior pass
    // does not skip the new visit's five-second silence check.
    MicTestFixture again;
    again.flow->setMicTestPassed(true);
    again.model->appear();
    again.rig.flowTimers->advance(5s);
    EXPECT_TRUE(again.flow->micFault());
    EXPECT_TRUE(again.flow->micTestPassed());
    EXPECT_EQ(again.model->status(), MicTestStepModel::Status::fault);
}

TEST(MicTestStep, AnInt16DevicePasses)
{
    // The desktop input hands float samples whatever the device's format; an Int16 tone's
    // converted buffer passes like any other.
    std::vector<float> samples;
    // The samples form an int16 sine of peak 8000, scaled to float by 1/32768. That gives a peak
    // near 0.24 and an rms near 0.17, far above the rms that reaches the threshold.
    for (int i = 0; i < 1024; ++i)
        samples.push_back(float(qint16(8000 * std::sin(i * 0.1))) / 32768.0f);
    const std::optional<float> v = MicLevelMonitor::levelForBuffer({samples.data(), 1024, 1, 16000});
    ASSERT_TRUE(v);
    EXPECT_GE(*v, MicTestStepModel::speechThreshold);
}

// Matching is exact: one extra modifier, or the wrong side for a left or right spec, fails. A spec
// of side any accepts either control key or both. fn alone is given as raw flags without
// device-independent bits. An empty spec for the cycle role never counts as pressed, even with no
// flags down.
TEST(HotkeyStep, PressedTable)
{
    using namespace ModifierFlags;
    HotkeySpec leftControl;
    leftControl.control = HotkeySide::left;
    HotkeySpec anyControl;
    anyControl.control = HotkeySide::any;
    HotkeySpec rightControl;
    rightControl.control = HotkeySide::right;
    const HotkeySpec fnAlone = HotkeySpec::defaultRecord();
    const HotkeySpec empty;
    const struct {
        const char *name;
        HotkeyRole role;
        HotkeySpec spec;
        std::uint64_t flags;
        bool pressed;
    } cases[] = {
        {"exact", HotkeyRole::record, leftControl, withDeviceIndependentBits(ModifierFlags::leftControl), true},
        {"one more modifier", HotkeyRole::record, leftControl,
         withDeviceIndependentBits(ModifierFlags::leftControl | leftShift), false},
        {"wrong side", HotkeyRole::record, leftControl, withDeviceIndependentBits(ModifierFlags::rightControl), false},
        {"any: right", HotkeyRole::record, anyControl, withDeviceIndependentBits(ModifierFlags::rightControl), true},
        {"any: both", HotkeyRole::record, anyControl,
         withDeviceIndependentBits(ModifierFlags::leftControl | ModifierFlags::rightControl), true},
        {"right control", HotkeyRole::record, rightControl, withDeviceIndependentBits(ModifierFlags::rightControl), true},
        {"fn alone", HotkeyRole::record, fnAlone, ModifierFlags::fn, true},
        {"fn with shift", HotkeyRole::record, fnAlone, ModifierFlags::fn | withDeviceIndependentBits(leftShift), false},
        {"caps lock ignored", HotkeyRole::record, fnAlone, ModifierFlags::fn | 0x10000, true},
        {"released", HotkeyRole::record, leftControl, 0, false},
        {"empty mode chord never lights", HotkeyRole::cycle, empty, 0, false},
        {"mode chord", HotkeyRole::cycle, anyControl, withDeviceIndependentBits(ModifierFlags::leftControl), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HotkeyStepModel::pressedFor(c.role, c.spec, c.flags), c.pressed) << c.name;
}

// The model gets pause and resume callbacks and its own modifier source, so chord presses during
// the step are seen only by the step. They never reach the global monitor.
TEST(HotkeyStep, PausesWhileShownFollowsTheChordAndResumesOnce)
{
    OnboardingRig rig;
    rig.setUp();
    HotkeySpec rightControl;
    rightControl.control = HotkeySide::right;
    rig.controller().updateRecordHotkey(rightControl);
    auto source = std::make_unique<FakeModifierSource>();
    FakeModifierSource *fake = source.get();
    SessionController &controller = rig.controller();
    {
        HotkeyStepModel model(HotkeyRole::record, rig.state(),
                              {[&] { controller.pauseHotkey(); }, [&] { controller.resumeHotkey(); }}, std::move(source));
        // A second appear must not pause again; the depth stays at 1.
        model.appear();
        model.appear();
        EXPECT_EQ(controller.hotkeyPauseDepth(), 1);
        EXPECT_TRUE(fake->isRunning());
        fake->report(ModifierFlags::withDeviceIndependentBits(ModifierFlags::rightControl));
        EXPECT_TRUE(model.pressed());
        // A chord replaced meanwhile applies to the next change.
        HotkeySpec leftShift;
        leftShift.shift = HotkeySide::left;
        // The model matches against the chord held in app state at each report. It keeps no copy
        // taken at appear time, so right control stops matching and left shift starts matching.
        controller.updateRecordHotkey(leftShift);
        fake->report(ModifierFlags::withDeviceIndependentBits(ModifierFlags::rightControl));
        EXPECT_FALSE(model.pressed());
        fake->report(ModifierFlags::withDeviceIndependentBits(ModifierFlags::leftShift));
        EXPECT_TRUE(model.pressed());
        // The global monitor saw nothing: no dictation started.
        EXPECT_FALSE(rig.state().isRecording());
        // Ends without a hide (the window went away): the destructor gives the pause back.
    }
    EXPECT_EQ(controller.hotkeyPauseDepth(), 0);
    EXPECT_FALSE(controller.hotkeyManager()->paused());
}

// Across the record and mode hotkey steps, a monitor restart and a window close, the pause depth
// must stay at one while a hotkey step is shown and go back to zero afterwards. Every pause must
// be matched by one resume.
TEST(HotkeyStep, TheHandOverBetweenTheTwoStepsAndARestartKeepOnePause)
{
    OnboardingRig rig;
    rig.setUp();
    SessionController &controller = rig.controller();
    OnboardingView &view = rig.buildView();
    rig.goTo(OnboardingStep::recordHotkey);
    EXPECT_EQ(controller.hotkeyPauseDepth(), 1);
    // The accessibility notice restarts the monitor: the new one starts paused.
    controller.restartHotkey();
    ASSERT_NE(controller.hotkeyManager(), nullptr);
    EXPECT_TRUE(controller.hotkeyManager()->paused());
    // "Yes, continue": the mode step takes over.
    view.stepView()->findChild<QAbstractButton *>(QStringLiteral("hotkeyConfirm"))->click();
    EXPECT_EQ(rig.flow().currentStep(), OnboardingStep::modeHotkey);
    EXPECT_TRUE(rig.flow().recordHotkeyTested());
    // flushDeletes runs the deferred deletion of the old step view. Only after it runs can the
    // depth show whether the outgoing step's resume and the incoming step's pause balanced out.
    flushDeletes();
    EXPECT_EQ(controller.hotkeyPauseDepth(), 1);
    view.stepView()->findChild<QAbstractButton *>(QStringLiteral("hotkeyConfirm"))->click();
    EXPECT_EQ(rig.flow().currentStep(), OnboardingStep::modeIntro);
    flushDeletes();
    EXPECT_EQ(controller.hotkeyPauseDepth(), 0);
    EXPECT_FALSE(controller.hotkeyManager()->paused());
    EXPECT_EQ(rig.calls.pauses, rig.calls.resumes);

    // Back into the mode step, then the window closes mid-step.
    rig.flow().back();
    flushDeletes();
    EXPECT_EQ(controller.hotkeyPauseDepth(), 1);
    // Hiding the window must end the pause. Destroying the view afterwards must not resume a
    // second time, which would drive the depth below zero.
    view.hide();
    EXPECT_EQ(controller.hotkeyPauseDepth(), 0);
    rig.view.reset();
    EXPECT_EQ(controller.hotkeyPauseDepth(), 0);
}

// Only polish mode lets the tutorial pass. The other two modes produce a warning that contains
// their localized mode name and ends with a fixed prompt to switch to polish.
TEST(ModeIntroStep, PassesAndWarnsByMode)
{
    const struct {
        TranscriptionMode mode;
        bool passes;
        const char *warningName;
    } cases[] = {{TranscriptionMode::polish, true, nullptr},
                 {TranscriptionMode::direct, false, "mode.direct"},
                 {TranscriptionMode::translate, false, "mode.translate"}};
    for (const auto &c : cases) {
        EXPECT_EQ(ModeIntroStepView::passes(c.mode), c.passes);
        const std::optional<QString> warning = ModeIntroStepView::warningText(c.mode);
        EXPECT_EQ(warning.has_value(), c.warningName != nullptr);
        if (warning) {
            EXPECT_TRUE(warning->contains(L(c.warningName)));
            EXPECT_TRUE(warning->endsWith(QStringLiteral(" —— 请切到「润色」")));
        }
    }
    // The faux menu bar formats the date in its own Chinese form and the time as 24-hour with a
    // zero-padded hour.
    EXPECT_EQ(FauxMenuBar::dateText(QDateTime(QDate(2026, 3, 7), QTime(10, 30))), QStringLiteral("周六 3月7日"));
    EXPECT_EQ(FauxMenuBar::timeText(QDateTime(QDate(2026, 3, 7), QTime(9, 5))), QStringLiteral("09:05"));
}

// While the step is shown, canContinue and the warning follow each mode change at once, without a
// revisit.
TEST(ModeIntroStep, PassFollowsTheModeWhileShown)
{
    OnboardingRig rig;
    rig.state().setCurrentMode(TranscriptionMode::translate);
    rig.buildView();
    rig.goTo(OnboardingStep::modeIntro);
    auto *step = qobject_cast<ModeIntroStepView *>(rig.view->stepView());
    ASSERT_NE(step, nullptr);
    EXPECT_FALSE(rig.flow().canContinue());
    EXPECT_TRUE(step->showsWarning());
    rig.state().setCurrentMode(TranscriptionMode::polish);
    EXPECT_TRUE(rig.flow().canContinue());
    EXPECT_FALSE(step->showsWarning());
    rig.state().setCurrentMode(TranscriptionMode::direct);
    EXPECT_FALSE(rig.flow().canContinue());
    EXPECT_TRUE(step->shownWarning().contains(L("mode.direct")));
    EXPECT_FALSE(step->showsNoTrayLine());
}

// A practice step on its own: the flow's flag and the app state the engine would write.
struct PracticeFixture {
    OnboardingRig rig;
    std::unique_ptr<OnboardingFlowModel> flow = rig.makeFlow();
    std::unique_ptr<PracticeStepModel> model;

    // The kind selects which of the flow's two flags the model writes, and passed() reads the same
    // one.
    explicit PracticeFixture(PracticeStepModel::Kind kind)
    {
        const bool translate = kind == PracticeStepModel::Kind::translate;
        model = std::make_unique<PracticeStepModel>(
            kind, rig.state(),
            translate ? flow->flag(&OnboardingFlowModel::translateTestPassed, &OnboardingFlowModel::setTranslateTestPassed)
                      : flow->flag(&OnboardingFlowModel::polishTestPassed, &OnboardingFlowModel::setPolishTestPassed),
            &rig.controller());
    }
    bool passed() const
    {
        return model->kind() == PracticeStepModel::Kind::translate ? flow->translateTestPassed() : flow->polishTestPassed();
    }
    // One dictation as the engine reports it.
    void dictate(const QString &finalText)
    {
        AppState &s = rig.state();
        s.setCurrentTranscript(QString());
        s.setIsRecording(true);
        s.setIsPolishing(true);
        s.setCurrentTranscript(finalText);
        s.setIsPolishing(false);
        s.setIsRecording(false);
    }
};

// A polish step accepts any non-empty result in polish or direct mode. A translate step passes
// only in translate mode. A failed case leaves finalResult empty and shows the fixed prompt for
// pressing the hotkey.
TEST(PracticeStep, ModelTable)
{
    using Kind = PracticeStepModel::Kind;
    const struct {
        const char *name;
        Kind kind;
        TranscriptionMode mode;
        const char *text;
        bool passes;
    } cases[] = {
        {"polish success", Kind::polish, TranscriptionMode::polish, "Clean text.", true},
        {"direct mode passes the polish step", Kind::polish, TranscriptionMode::direct, "as spoken", true},
        {"empty text", Kind::polish, TranscriptionMode::polish, "", false},
        {"translate success", Kind::translate, TranscriptionMode::translate, "I have a meeting.", true},
        {"translate step in polish mode", Kind::translate, TranscriptionMode::polish, "Clean text.", false},
    };
    for (const auto &c : cases) {
        PracticeFixture f(c.kind);
        f.rig.state().setCurrentMode(c.mode);
        f.model->appear();
        f.dictate(QString::fromUtf8(c.text));
        EXPECT_EQ(f.passed(), c.passes) << c.name;
        EXPECT_EQ(f.model->finalResult(), c.passes ? QString::fromUtf8(c.text) : QString()) << c.name;
        EXPECT_EQ(f.model->displayText(), c.passes ? QString::fromUtf8(c.text) : QStringLiteral("按下快捷键开始录音")) << c.name;
    }
}

TEST(PracticeStep, APassSurvivesAModeChangeAndARevisitResets)
{
    PracticeFixture f(PracticeStepModel::Kind::translate);
    f.rig.state().setCurrentMode(TranscriptionMode::translate);
    f.model->appear();
    f.dictate(QStringLiteral("I have a meeting."));
    ASSERT_TRUE(f.passed());
    // After a pass, switching to a mode that doesn't fit hides the test without clearing the flag.
    // Switching back shows the kept result again.
    f.rig.state().setCurrentMode(TranscriptionMode::polish);
    EXPECT_FALSE(f.model->showsTest());
    EXPECT_TRUE(f.passed());
    f.rig.state().setCurrentMode(TranscriptionMode::translate);
    EXPECT_EQ(f.model->displayText(), QStringLiteral("I have a meeting."));
    f.model->disappear();
    // A new appear after disappear clears both the flag and the stored result.
    f.model->appear();
    EXPECT_FALSE(f.passed());
    EXPECT_EQ(f.model->finalResult(), QString());
}

TEST(PracticeStep, DisplayTextAndTargetNames)
{
    using Kind = PracticeStepModel::Kind;
    // With an empty transcript, the two flag arguments choose between a per-kind processing
    // message and the recording prompt. Any non-empty transcript is shown as it is.
    EXPECT_EQ(PracticeStepModel::displayText(Kind::polish, QString(), true, true, std::nullopt), QStringLiteral("处理中…"));
    EXPECT_EQ(PracticeStepModel::displayText(Kind::translate, QString(), true, true, std::nullopt), QStringLiteral("翻译中…"));
    EXPECT_EQ(PracticeStepModel::displayText(Kind::polish, QString(), false, true, std::nullopt),
              QStringLiteral("录音中…说完再按一次结束"));
    EXPECT_EQ(PracticeStepModel::displayText(Kind::polish, QStringLiteral("r"), true, true, std::nullopt), QStringLiteral("r"));
    // An unknown language code falls back to upper case. A known code such as ja gets a proper
    // non-empty name instead.
    EXPECT_EQ(PracticeStepModel::targetName(QStringLiteral("xx")), QStringLiteral("XX"));
    const QString ja = PracticeStepModel::targetName(QStringLiteral("ja"));
    EXPECT_NE(ja, QStringLiteral("JA"));
    EXPECT_FALSE(ja.isEmpty());
}

// A dictation refused by the controller still passes the step, but only while the step is shown.
// The first refusal, made before appear, must leave the flag unset. After appear, the refusal
// shows the attempt-failed notice and logs the reason.
TEST(PracticeStep, ARefusedAttemptWhileShownPasses)
{
    // The anonymous quota is used up: the controller refuses, the step passes with our notice.
    PracticeFixture f(PracticeStepModel::Kind::polish);
    f.rig.setUpAndSettle();
    f.rig.state().setUserQuota(anonymousQuota(0));
    f.rig.backend.route("GET", "/quota", ScriptedResponse::json(200, quotaAnswer(false, "free", 600)));
    testing_support::DebugLogCapture log;
    runSync(f.rig.controller().startRecording());
    EXPECT_FALSE(f.passed()) << "not shown: nothing happens";
    f.model->appear();
    runSync(f.rig.controller().startRecording());
    EXPECT_FALSE(f.rig.state().isRecording());
    EXPECT_TRUE(f.passed());
    EXPECT_EQ(f.model->displayText(), L("onboarding.practice.attemptFailed"));
    EXPECT_TRUE(log.contains(QStringLiteral("Onboarding: practice step passed after a failed dictation (quotaLocal)")));
}


// When the connection closes, the error is recorded but the recording continues until the explicit
// stop. With nothing heard, the loss itself passes and logs once. With text already heard, the
// pass waits for the stop, which shows the processed result and logs nothing.
TEST(PracticeStep, ARecognitionServiceLostMidRecordingPassesAtOnce)
{
    // The service drops the connection while the user speaks: with nothing transcribed the stop
    // brings no text, so the loss itself passes the step; text that did arrive passes it at the
    // stop as any result.
    const struct {
        const char *name;
        const char *heardBeforeTheLoss;
        bool passesAtTheLoss;
        const char *shownAfterTheStop;
    } cases[] = {
        {"nothing heard", "", true, nullptr},
        {"some words heard", "Hello there.", false, "Polished."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PracticeFixture f(PracticeStepModel::Kind::polish);
        f.rig.setUpAndSettle();
        f.model->appear();
        testing_support::DebugLogCapture log;
        f.rig.startAndConnect();
        // The connection opened by startAndConnect is the last one in the fake service's list.
        const int connection = int(f.rig.recognition.connections().size()) - 1;
        if (*c.heardBeforeTheLoss) {
            f.rig.recognition.send(connection, FakeRecognitionService::resultMessage(
                                                   {FakeRecognitionService::finalToken(c.heardBeforeTheLoss, 0, 400)}));
            ASSERT_TRUE(waitUntil([&] { return !f.rig.state().currentTranscript().isEmpty(); }));
        }
        f.rig.recognition.closeConnection(connection, 1011);
        ASSERT_TRUE(waitUntil([&] { return f.rig.state().errorMessage().has_value(); }));
        EXPECT_TRUE(f.rig.state().isRecording()) << "the recording goes on to its stop";
        EXPECT_EQ(f.passed(), c.passesAtTheLoss);
        EXPECT_EQ(f.model->displayText(), QStringLiteral("录音中…说完再按一次结束"));

        runSync(f.rig.controller().stopRecording());
        EXPECT_FALSE(f.rig.state().isRecording());
        EXPECT_TRUE(f.passed());
        const QString shown = c.shownAfterTheStop ? QString::fromUtf8(c.shownAfterTheStop)
                                                  : L("onboarding.practice.attemptFailed");
        EXPECT_EQ(f.model->displayText(), shown);
        EXPECT_EQ(log.matching(QStringLiteral("Onboarding: practice step passed after a failed dictation")).size(),
                  c.passesAtTheLoss ? 1 : 0);
    }
}

// The same loss and stop after disappear must neither pass the step nor set a notice, because the
// model ignores dictations while hidden.
TEST(PracticeStep, ALostServiceWhileTheStepIsHiddenChangesNothing)
{
    PracticeFixture f(PracticeStepModel::Kind::polish);
    f.rig.setUpAndSettle();
    f.model->appear();
    f.model->disappear();
    f.rig.startAndConnect();
    f.rig.recognition.closeConnection(int(f.rig.recognition.connections().size()) - 1, 1011);
    ASSERT_TRUE(waitUntil([&] { return f.rig.state().errorMessage().has_value(); }));
    runSync(f.rig.controller().stopRecording());
    EXPECT_FALSE(f.passed());
    EXPECT_FALSE(f.model->notice());
}

} // namespace
