// The flow's navigation: which step shows, when forward is enabled, the permission-driven
// advances, the microphone request, the capture sheet's role and the finish.
#include "OnboardingRig.h"

#include "UI/Onboarding/OnboardingStep.h"
#include "UI/Onboarding/ProgressStrip.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace onboarding_testing;
using Step = OnboardingStep;
using OnboardingSteps::PillState;

namespace {

// Both hotkey steps share logical index 3, so the nine steps fill eight pills, 0 to 7. Raw values
// run from 0 to 8, and -1 and 9 are rejected.
TEST(OnboardingSteps, LogicalStepsAndPillStates)
{
    const struct {
        Step step;
        int logical;
    } steps[] = {{Step::accessibility, 0}, {Step::microphone, 1}, {Step::micTest, 2}, {Step::recordHotkey, 3},
                 {Step::modeHotkey, 3},    {Step::modeIntro, 4},  {Step::polishTest, 5}, {Step::translateTest, 6},
                 {Step::signIn, 7}};
    for (const auto &s : steps)
        EXPECT_EQ(OnboardingSteps::logicalIndex(s.step), s.logical);
    EXPECT_EQ(OnboardingSteps::fromRawValue(-1), std::nullopt);
    EXPECT_EQ(OnboardingSteps::fromRawValue(9), std::nullopt);
    EXPECT_EQ(OnboardingSteps::fromRawValue(8), Step::signIn);

    // On sign-in: pills 1 to 7 done, 8 current.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ProgressStrip::state(i, Step::signIn), PillState::completed);
    EXPECT_EQ(ProgressStrip::state(7, Step::signIn), PillState::current);
    // Both hotkey steps light the fourth pill.
    for (Step step : {Step::recordHotkey, Step::modeHotkey}) {
        // A pill below the step's logical index is completed, the pill at that index is current,
        // and a pill above it is upcoming. Here the logical index is 3.
        EXPECT_EQ(ProgressStrip::state(2, step), PillState::completed);
        EXPECT_EQ(ProgressStrip::state(3, step), PillState::current);
        EXPECT_EQ(ProgressStrip::state(4, step), PillState::upcoming);
    }
    EXPECT_EQ(OnboardingSteps::pillLabel(3), QStringLiteral("快捷键测试"));
}

// Each listed step keeps forward disabled until its own flag is set. The table pairs each step
// with the setter that enables it.
TEST(OnboardingFlow, ForwardIsEnabledByEachStepsOwnCondition)
{
    OnboardingRig rig;
    auto flow = rig.makeFlow();
    using F = OnboardingFlowModel;
    const struct {
        Step step;
        void (F::*set)(bool);
    } flags[] = {{Step::recordHotkey, &F::setRecordHotkeyTested}, {Step::modeHotkey, &F::setModeHotkeyTested},
                 {Step::modeIntro, &F::setModeIntroPassed},       {Step::polishTest, &F::setPolishTestPassed},
                 {Step::translateTest, &F::setTranslateTestPassed}};
    for (const auto &f : flags) {
        flow->showStepForPreview(f.step);
        EXPECT_FALSE(flow->canContinue()) << int(f.step);
        (flow.get()->*f.set)(true);
        EXPECT_TRUE(flow->canContinue()) << int(f.step);
    }
    // On the mic test, forward stays disabled until sound is heard. A microphone fault enables it
    // and swaps its title, and the test below shows that this button then opens the sound
    // settings.
    flow->showStepForPreview(Step::micTest);
    EXPECT_FALSE(flow->canContinue());
    EXPECT_EQ(flow->forwardTitle(), QStringLiteral("我看到波浪在动"));
    flow->setMicFault(true);
    EXPECT_TRUE(flow->canContinue());
    EXPECT_EQ(flow->forwardTitle(), QStringLiteral("换个麦克风"));

    flow->showStepForPreview(Step::signIn);
    EXPECT_FALSE(flow->canContinue());
    // canContinue reads the shared state live, so signing in enables forward with no call on the
    // flow.
    rig.state().setIsAuthenticated(true);
    EXPECT_TRUE(flow->canContinue());
    // Passes are kept when going back and forth.
    flow->back();
    EXPECT_EQ(flow->currentStep(), Step::translateTest);
    EXPECT_TRUE(flow->canContinue());

    EXPECT_EQ(F::forwardControlFor(Step::recordHotkey), F::ForwardControl::none);
    EXPECT_EQ(F::forwardControlFor(Step::modeHotkey), F::ForwardControl::none);
}

// The flow advances only when accessibility changes to granted while the first step is showing. If
// permission was already held when the flow was built, setting it to true again is no change.
TEST(OnboardingFlow, PermissionChangesAdvanceOnlyWhereTheyShould)
{
    const struct {
        const char *name;
        Step start;
        bool accessibilityBefore;
        Step expected;
    } cases[] = {
        {"a grant on the first step advances once", Step::accessibility, false, Step::microphone},
        {"a grant elsewhere changes nothing", Step::micTest, false, Step::micTest},
        {"held when the flow opens: no advance", Step::accessibility, true, Step::accessibility},
    };
    for (const auto &c : cases) {
        OnboardingRig rig;
        rig.state().setHasAccessibilityPermission(c.accessibilityBefore);
        auto flow = rig.makeFlow();
        flow->showStepForPreview(c.start);
        rig.state().setHasAccessibilityPermission(true);
        // A second write of the same value must not advance again; otherwise the first case would
        // move past microphone.
        rig.state().setHasAccessibilityPermission(true); // a repeated write is no change
        EXPECT_EQ(flow->currentStep(), c.expected) << c.name;
    }
}

// flowPermissions->microphone decides whether the request grants permission. handleContinue starts
// the request asynchronously, so the test waits until requestingMic is false before checking the
// step. The stored permission ends equal to deviceExists in every case, and whether forward is
// enabled again is checked only when the flow stays on the microphone step.
TEST(OnboardingFlow, MicrophoneStepAsksOnlyWhenNeededAndFollowsTheAnswer)
{
    const struct {
        const char *name;
        bool alreadyGranted;
        bool deviceExists;
        Step expected;
        bool enabledAfter;
    } cases[] = {
        {"already granted: advances without asking", true, true, Step::micTest, false},
        {"granted by the request: advances unpressed", false, true, Step::micTest, false},
        {"refused: stays, enabled again", false, false, Step::microphone, true},
    };
    for (const auto &c : cases) {
        OnboardingRig rig;
        rig.state().setHasMicrophonePermission(c.alreadyGranted);
        rig.flowPermissions->microphone = c.deviceExists;
        auto flow = rig.makeFlow();
        flow->showStepForPreview(Step::microphone);
        flow->handleContinue();
        EXPECT_TRUE(waitUntil([&] { return !flow->requestingMic(); })) << c.name;
        EXPECT_EQ(flow->currentStep(), c.expected) << c.name;
        EXPECT_EQ(rig.state().hasMicrophonePermission(), c.deviceExists) << c.name;
        if (c.expected == Step::microphone)
            EXPECT_EQ(flow->canContinue(), c.enabledAfter) << c.name;
    }
}

// After a fault, forward opens the sound settings once and stays on the step. Once sound is heard
// and the fault cleared, forward moves on without opening them again.
TEST(OnboardingFlow, MicTestButtonOpensTheSoundSettingsAfterAFaultAndStays)
{
    OnboardingRig rig;
    auto flow = rig.makeFlow();
    flow->showStepForPreview(Step::micTest);
    flow->setMicFault(true);
    flow->forward();
    EXPECT_EQ(rig.settings.soundInputOpens, 1);
    EXPECT_EQ(flow->currentStep(), Step::micTest);
    // Sound heard: the same button reads "I see the waves" and moves on.
    flow->setMicTestPassed(true);
    flow->setMicFault(false);
    flow->forward();
    EXPECT_EQ(flow->currentStep(), Step::recordHotkey);
    EXPECT_EQ(rig.settings.soundInputOpens, 1);
}

// A record role saves into recordSpecs and a cycle role into modeSpecs, and each save closes the
// sheet. Cancel closes it without saving or changing the step.
TEST(OnboardingFlow, CaptureSheetRoleSavesByRoleAndCancelOnlyCloses)
{
    OnboardingRig rig;
    auto flow = rig.makeFlow();
    flow->showStepForPreview(Step::modeHotkey);
    HotkeySpec chord;
    chord.shift = HotkeySide::right;
    for (HotkeyRole role : {HotkeyRole::record, HotkeyRole::cycle}) {
        flow->requestCaptureSheet(role);
        EXPECT_EQ(flow->captureSheetRole(), role);
        flow->saveCapturedChord(role, chord);
        EXPECT_EQ(flow->captureSheetRole(), std::nullopt);
    }
    EXPECT_EQ(rig.calls.recordSpecs, QList<HotkeySpec>{chord});
    EXPECT_EQ(rig.calls.modeSpecs, QList<HotkeySpec>{chord});
    flow->requestCaptureSheet(HotkeyRole::record);
    flow->cancelCaptureSheet();
    EXPECT_EQ(flow->captureSheetRole(), std::nullopt);
    EXPECT_EQ(rig.calls.recordSpecs.size(), 1);
    EXPECT_EQ(flow->currentStep(), Step::modeHotkey);
}

TEST(OnboardingFlow, FinishStoresAJsonBooleanBeforeCompleting)
{
    OnboardingRig rig;
    auto flow = rig.makeFlow();
    flow->showStepForPreview(Step::signIn);
    flow->finish();
    // Finishing while signed out neither completes nor writes the flag.
    EXPECT_EQ(rig.calls.completions, 0) << "never finished signed out";
    EXPECT_EQ(rig.defaults.boolValue(QStringLiteral("hasCompletedOnboarding")), std::nullopt);

    std::optional<bool> storedAtCompletion;
    // The third callback records what the defaults hold at the moment it runs, so the check below
    // shows the flag was written before completion.
    auto flow2 = std::make_unique<OnboardingFlowModel>(
        rig.state(),
        OnboardingFlowModel::Callbacks{{}, {}, [&] { storedAtCompletion = rig.defaults.boolValue(QStringLiteral("hasCompletedOnboarding")); }},
        new PermissionChecker(rig.flowPermissions, rig.flowTimers, QUrl()), &rig.settings);
    flow2->showStepForPreview(Step::signIn);
    rig.state().setIsAuthenticated(true);
    flow2->forward();
    EXPECT_EQ(storedAtCompletion, std::optional<bool>(true));
    QFile file(rig.dir.path() + QStringLiteral("/defaults.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The stored file is read back so the flag's JSON type can be checked, not just its
    // truthiness.
    const QJsonValue stored = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("hasCompletedOnboarding"));
    EXPECT_TRUE(stored.isBool()) << "a JSON boolean, not a string";
    EXPECT_TRUE(stored.toBool());
}

TEST(OnboardingFlow, BackAndAdvanceStopAtTheEnds)
{
    OnboardingRig rig;
    auto flow = rig.makeFlow();
    // back on the first step does nothing, and no back control is shown. advance on the last step
    // stays put.
    flow->back();
    EXPECT_EQ(flow->currentStep(), Step::accessibility);
    EXPECT_FALSE(flow->showsBack());
    flow->showStepForPreview(Step::signIn);
    flow->advance();
    EXPECT_EQ(flow->currentStep(), Step::signIn);
    flow->back();
    EXPECT_EQ(flow->currentStep(), Step::translateTest);
}

} // namespace
