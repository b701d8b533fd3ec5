// The flow on screen: the X11 session step with its poll, help page and picture, the bottom bar,
// the capture sheet, the sound settings command, and step views made anew on every visit.
#include "OnboardingRig.h"

#include "Platform/ModifierFlags.h"
#include "Platform/NotificationCenter.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/Theme.h"
#include "UI/Common/HotkeyCaptureSheet.h"
#include "UI/Common/HotkeyVisual.h"
#include "UI/Onboarding/AccessibilityTutorialMock.h"
#include "UI/Onboarding/HotkeyStepView.h"
#include "UI/Onboarding/MicTestStepView.h"
#include "UI/Onboarding/OnboardingStyle.h"
#include "UI/Onboarding/PermissionsStepView.h"
#include "UI/Onboarding/PracticeStepView.h"
#include "UI/Onboarding/WelcomeMicrophoneStepView.h"
#include "Utilities/AppNotifications.h"
#include "Utilities/L10n.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QPointer>

using namespace onboarding_testing;
using namespace std::chrono_literals;
using Step = OnboardingStep;

namespace {

// Counts posts of one named notification from the default centre, starting at construction.
// `receiver` is the observer's context object.
struct NotificationCount {
    explicit NotificationCount(const QString &name)
    {
        NotificationCenter::defaultCenter().addObserver(name, &receiver, [this](const QVariant &) { ++count; });
    }
    QObject receiver;
    int count = 0;
};

// Null when the current step view is not the permissions step.
PermissionsStepView *permissionStep(OnboardingRig &rig)
{
    return qobject_cast<PermissionsStepView *>(rig.view->stepView());
}

TEST(PermissionStep, AnX11DesktopShowsGreenAtOnceAndAnnouncesOnceWithoutAdvancing)
{
    OnboardingRig rig;
    rig.flowPermissions->accessibility = true;
    // The probe already reports accessibility when setUp runs.
    rig.setUp();
    // Created before the view, so an announcement made while building is still counted.
    NotificationCount granted(talwenAccessibilityGranted);
    testing_support::DebugLogCapture log;
    rig.buildView();
    PermissionsStepView *step = permissionStep(rig);
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->isGranted());
    EXPECT_FALSE(step->grantButton()->isVisible());
    EXPECT_TRUE(!step->mock() || !step->mock()->isVisible());
    EXPECT_TRUE(rig.view->forwardButton()->isEnabled());

    // The first poll lands at 500 ms: one millisecond before it nothing is announced, and at
    // exactly 500 ms the grant is seen.
    rig.flowTimers->advance(499ms);
    EXPECT_EQ(granted.count, 0);
    rig.flowTimers->advance(1ms);
    QCoreApplication::processEvents(); // the controller restarts its monitor from the main loop
    EXPECT_EQ(granted.count, 1);
    // Five more seconds would hold many further polls if the poll were still running.
    rig.flowTimers->advance(5s);
    QCoreApplication::processEvents();
    EXPECT_EQ(granted.count, 1) << "the poll stops after the grant";
    // The restart is logged exactly once, so the controller restarted its hotkey manager for this
    // grant only.
    EXPECT_EQ(log.text().count(QStringLiteral("Hotkey manager restarted (accessibility just granted)")), 1);
    EXPECT_EQ(rig.flow().currentStep(), Step::accessibility) << "no advance for a permission already held";
}

TEST(PermissionStep, WithoutX11InputTheButtonOpensTheHelpPageLaterAndThePictureAnimates)
{
    OnboardingRig rig;
    NotificationCount granted(talwenAccessibilityGranted);
    rig.buildView();
    PermissionsStepView *step = permissionStep(rig);
    ASSERT_NE(step, nullptr);
    EXPECT_FALSE(step->isGranted());
    EXPECT_FALSE(rig.view->forwardButton()->isEnabled());
    ASSERT_NE(step->mock(), nullptr);
    EXPECT_TRUE(step->mock()->isVisible());

    // Presses land at 0 and 200 ms.
    step->grantButton()->click();
    rig.flowTimers->advance(200ms);
    step->grantButton()->click();
    // Nothing opens by 1499 ms; the first open comes at 200 + 1299 + 1 = 1500 ms.
    rig.flowTimers->advance(1299ms);
    EXPECT_TRUE(rig.opener.opened.isEmpty());
    rig.flowTimers->advance(1ms); // 1.5 s after the first press
    ASSERT_EQ(rig.opener.opened.size(), 1);
    EXPECT_EQ(rig.opener.opened[0], QUrl(QStringLiteral("https://docs.example/docs/linux-accessibility")));
    // The second press, made at 200 ms, opens at 1700 ms. Each press schedules its own delayed
    // open, so two presses open the page twice.
    rig.flowTimers->advance(200ms);
    EXPECT_EQ(rig.opener.opened.size(), 2);

    // The picture's switch moves between 0.8 and 1.3 s after it appeared.
    const struct {
        std::chrono::milliseconds at;
        bool off;
        bool on;
    } moments[] = {{0ms, true, false}, {800ms, true, false}, {1000ms, false, false}, {1300ms, false, true}, {5000ms, false, true}};
    for (const auto &m : moments) {
        const qreal progress = AccessibilityTutorialMock::toggleProgress(m.at);
        EXPECT_EQ(progress == 0.0, m.off) << m.at.count();
        EXPECT_EQ(progress >= 1.0, m.on) << m.at.count();
    }
    EXPECT_TRUE(step->mock()->isToggleOn()) << "1.7 s have passed on the mock's clock";

    // Leaving stops the poll: a grant afterwards is not seen by this step.
    rig.flow().advance();
    // No deferred deletes have been flushed, so the old step object still exists and can be asked
    // about its checker.
    EXPECT_FALSE(step->permissionChecker()->isPolling());
    rig.flowPermissions->accessibility = true;
    // Two seconds span several poll periods, yet no announcement follows.
    rig.flowTimers->advance(2s);
    EXPECT_EQ(granted.count, 0);
}

TEST(PermissionStep, AGrantWhileShownTurnsGreenAndAdvancesOnce)
{
    OnboardingRig rig;
    NotificationCount granted(talwenAccessibilityGranted);
    rig.buildView();
    // The grant lands between polls, at 1 s; the poll at 1.5 s sees it, announces it and moves the
    // flow on to the microphone step.
    rig.flowTimers->advance(1s);
    rig.flowPermissions->accessibility = true;
    rig.flowTimers->advance(500ms);
    EXPECT_EQ(granted.count, 1);
    EXPECT_EQ(rig.flow().currentStep(), Step::microphone);
    // Later polls neither announce again nor move the flow further.
    rig.flowTimers->advance(2s);
    EXPECT_EQ(rig.flow().currentStep(), Step::microphone);
}

TEST(OnboardingView, EveryVisitBuildsANewStepAndTheBarFollowsTheStep)
{
    OnboardingRig rig;
    rig.state().setHasAccessibilityPermission(true);
    OnboardingView &view = rig.buildView();
    // The first step has nowhere to go back to.
    EXPECT_FALSE(view.backButton()->isVisible());
    QPointer<QWidget> first = view.stepView();
    rig.flow().advance();
    EXPECT_TRUE(view.backButton()->isVisible());
    // Every visit builds a new object. The old one lingers until deferred deletes run.
    EXPECT_NE(view.stepView(), first.data());
    flushDeletes();
    EXPECT_TRUE(first.isNull());
    rig.flow().back();
    EXPECT_NE(view.stepView(), nullptr);
    EXPECT_TRUE(qobject_cast<PermissionsStepView *>(view.stepView()));

    // The hotkey steps hide the forward button because their own buttons confirm the shortcut.
    const struct {
        Step step;
        bool forwardShown;
        const char *className;
    } steps[] = {{Step::microphone, true, "WelcomeMicrophoneStepView"}, {Step::micTest, true, "MicTestStepView"},
                 {Step::recordHotkey, false, "HotkeyStepView"},         {Step::modeHotkey, false, "HotkeyStepView"},
                 {Step::modeIntro, true, "ModeIntroStepView"},          {Step::polishTest, true, "PracticeStepView"},
                 {Step::translateTest, true, "PracticeStepView"},       {Step::signIn, true, "LoginView"}};
    for (const auto &s : steps) {
        rig.goTo(s.step);
        EXPECT_STREQ(view.stepView()->metaObject()->className(), s.className);
        EXPECT_EQ(view.forwardButton()->isVisible(), s.forwardShown) << s.className;
        EXPECT_TRUE(view.backButton()->isVisible());
    }
    // After the loop the view is on signIn, the last step, where the forward button reads as the
    // start label.
    EXPECT_EQ(view.forwardButton()->text(), L("nav.getStarted"));
}

// The mode tutorial's rows read as a choice of one to a screen reader: each named by its mode, the
// current mode's rows checked (on screen only a tick says it), following the mode as it changes.
TEST(OnboardingView, TheModeTutorialMarksTheCurrentModeAsChecked)
{
    OnboardingRig rig;
    rig.state().setHasAccessibilityPermission(true);
    OnboardingView &view = rig.buildView();
    rig.goTo(Step::modeIntro);
    // Walks the step's widgets through the accessibility tree and collects the names of the
    // checked radio rows. There must be at least one row per mode.
    const auto checkedNames = [&] {
        QStringList names;
        int rows = 0;
        for (QWidget *widget : view.stepView()->findChildren<QWidget *>()) {
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
            if (!node || node->role() != QAccessible::RadioButton)
                continue;
            ++rows;
            EXPECT_TRUE(node->state().checkable);
            if (node->state().checked)
                names << node->text(QAccessible::Name);
        }
        EXPECT_GE(rows, int(TranscriptionModes::all.size()));
        return names;
    };
    // Switching between two modes shows that the checked mark follows the current mode rather than
    // staying where it was first drawn.
    for (const TranscriptionMode mode : {TranscriptionMode::direct, TranscriptionMode::polish}) {
        rig.state().setCurrentMode(mode);
        const QStringList names = checkedNames();
        ASSERT_FALSE(names.isEmpty());
        for (const QString &name : names)
            EXPECT_EQ(name, OnboardingStyle::modeName(mode));
    }
}

// "Back" and "no reaction, change the shortcut" are plain bordered buttons: a neutral outline and
// the text colour; only the step's own action is green.
TEST(OnboardingView, BackAndReplaceAreBorderedNotGreen)
{
    OnboardingRig rig;
    rig.state().setHasAccessibilityPermission(true);
    OnboardingView &view = rig.buildView();
    rig.goTo(Step::recordHotkey);
    auto *replace = view.stepView()->findChild<KitButton *>(QStringLiteral("hotkeyReplace"));
    auto *confirm = view.stepView()->findChild<KitButton *>(QStringLiteral("hotkeyConfirm"));
    ASSERT_NE(replace, nullptr);
    ASSERT_NE(confirm, nullptr);
    // The footer's back button and the step's replace button must share one neutral style.
    for (KitButton *button : {view.backButton(), replace}) {
        EXPECT_EQ(button->style(), KitButton::Style::outlined) << button->text().toStdString();
        EXPECT_EQ(button->tint(), Theme::outline()) << button->text().toStdString();
        EXPECT_EQ(button->textColor(), Theme::onSurface()) << button->text().toStdString();
    }
    EXPECT_NE(confirm->tint(), Theme::outline());
}

TEST(OnboardingView, MicTestStepRunsItsMicrophoneOnlyWhileShown)
{
    OnboardingRig rig;
    OnboardingView &view = rig.buildView();
    rig.goTo(Step::micTest);
    // Entering the step creates exactly one microphone, and it is already running.
    ASSERT_EQ(rig.microphones.size(), 1u);
    FakeAudioInput *input = rig.microphones.back();
    EXPECT_TRUE(input->running());
    EXPECT_FALSE(view.forwardButton()->isEnabled());
    // Five seconds of silence on the virtual timers trigger the fault: forward becomes enabled and
    // takes the localized change-microphone label.
    rig.flowTimers->advance(5s);
    EXPECT_TRUE(rig.flow().micFault());
    EXPECT_TRUE(view.forwardButton()->isEnabled());
    EXPECT_EQ(view.forwardButton()->text(), QStringLiteral("换个麦克风"));
    auto *step = qobject_cast<MicTestStepView *>(view.stepView());
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->statusText().startsWith(QStringLiteral("没有检测到声音")));
    // In the fault state, forward opens the sound settings instead of advancing.
    view.forwardButton()->click();
    EXPECT_EQ(rig.settings.soundInputOpens, 1);
    EXPECT_EQ(rig.flow().currentStep(), Step::micTest);

    // A tone makes the level pass. waitUntil keeps processing events until the model reports
    // success.
    input->play(FakeAudioInput::tone(300, 0.1, {48000, 1}, 0.5f), 1024);
    EXPECT_TRUE(waitUntil([&] { return rig.flow().micTestPassed(); }));
    EXPECT_FALSE(rig.flow().micFault());
    EXPECT_EQ(view.forwardButton()->text(), QStringLiteral("我看到波浪在动"));
    rig.flow().back();
    EXPECT_FALSE(input->running()) << "leaving stops the microphone";
}

TEST(OnboardingView, CaptureSheetSavesByRoleAndClosesCancelOnlyCloses)
{
    OnboardingRig rig;
    rig.setUp();
    OnboardingView &view = rig.buildView();
    rig.goTo(Step::modeHotkey);
    // Replace on the mode step opens the capture sheet for the cycle role.
    view.stepView()->findChild<QAbstractButton *>(QStringLiteral("hotkeyReplace"))->click();
    ASSERT_NE(view.captureSheet(), nullptr);
    EXPECT_EQ(view.captureSheet()->model().role(), HotkeyRole::cycle);
    HotkeySpec chord;
    chord.option = HotkeySide::right;
    chord.shift = HotkeySide::right;
    // Held, then released: the automatic sheet saves the chord.
    view.captureSheet()->model().handleFlags(
        ModifierFlags::withDeviceIndependentBits(ModifierFlags::rightOption | ModifierFlags::rightShift));
    view.captureSheet()->model().handleFlags(0);
    // Releasing the chord saves it: the shared state holds it and the callback ran exactly once.
    EXPECT_EQ(rig.state().modeHotkeySpec(), chord);
    EXPECT_EQ(rig.calls.modeSpecs, QList<HotkeySpec>{chord});
    // The model clears the sheet role at once, but the sheet widget lingers until deferred deletes
    // are flushed.
    EXPECT_EQ(rig.flow().captureSheetRole(), std::nullopt);
    flushDeletes();
    EXPECT_EQ(view.captureSheet(), nullptr);

    rig.goTo(Step::recordHotkey);
    view.stepView()->findChild<QAbstractButton *>(QStringLiteral("hotkeyReplace"))->click();
    ASSERT_NE(view.captureSheet(), nullptr);
    EXPECT_EQ(view.captureSheet()->model().role(), HotkeyRole::record);
    // Cancelling closes the sheet without saving, so no record spec arrives and the step stays
    // put.
    view.captureSheet()->reject();
    flushDeletes();
    EXPECT_EQ(view.captureSheet(), nullptr);
    EXPECT_TRUE(rig.calls.recordSpecs.isEmpty());
    EXPECT_EQ(rig.flow().currentStep(), Step::recordHotkey);
}

TEST(OnboardingView, PracticeStepsTakeNoFocus)
{
    OnboardingRig rig;
    OnboardingView &view = rig.buildView();
    for (Step step : {Step::polishTest, Step::translateTest}) {
        rig.goTo(step);
        // Every child widget of both practice steps must refuse keyboard focus.
        for (QWidget *child : view.stepView()->findChildren<QWidget *>())
            EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->metaObject()->className();
    }
}

TEST(OnboardingView, WelcomeStepReadsTheMicrophoneAfreshOnEachVisit)
{
    OnboardingRig rig;
    rig.state().setHasMicrophonePermission(true);
    // The shared state claims the microphone, but the probe now denies it. The visit must re-read
    // the probe and correct the state.
    rig.flowPermissions->microphone = false; // withdrawn since
    rig.buildView();
    rig.goTo(Step::microphone);
    auto *step = qobject_cast<WelcomeMicrophoneStepView *>(rig.view->stepView());
    ASSERT_NE(step, nullptr);
    EXPECT_FALSE(rig.state().hasMicrophonePermission());
    EXPECT_FALSE(step->showsGrantedRow());
    EXPECT_EQ(rig.flow().currentStep(), Step::microphone);
    rig.flowPermissions->microphone = true;
    // Leaving and coming back builds a new welcome view, which reads the probe again and now shows
    // the granted row.
    rig.goTo(Step::micTest);
    rig.goTo(Step::microphone);
    step = qobject_cast<WelcomeMicrophoneStepView *>(rig.view->stepView());
    EXPECT_TRUE(step->showsGrantedRow());
    EXPECT_EQ(rig.flow().currentStep(), Step::microphone) << "a refresh never advances";
    EXPECT_TRUE(WelcomeMicrophoneStepView::hintText().contains(L("nav.continue")));
}

TEST(OnboardingView, ClosingTheWindowMidStepLeavesNothingRunning)
{
    // Each step gets a fresh rig, so every teardown starts from that step alone.
    for (Step step : {Step::accessibility, Step::micTest, Step::recordHotkey, Step::modeHotkey, Step::polishTest}) {
        OnboardingRig rig;
        rig.setUp();
        rig.buildView();
        rig.goTo(step);
        // Destroying the view mid-step must release any hotkey pause the step took, bringing the
        // pause depth back to 0.
        rig.view.reset();
        flushDeletes();
        EXPECT_EQ(rig.controller().hotkeyPauseDepth(), 0) << int(step);
        rig.flowTimers->advance(10s); // no timer of a gone step fires into freed memory
    }
}

TEST(SystemSettingsOpener, FirstInstalledProgramWithFixedArguments)
{
    const struct {
        QStringList installed;
        std::optional<SystemSettingsOpener::Command> expected;
    } cases[] = {
        {{"pavucontrol", "gnome-control-center"}, SystemSettingsOpener::Command{"/usr/bin/pavucontrol", {"--tab=4"}}},
        {{"gnome-control-center", "systemsettings"}, SystemSettingsOpener::Command{"/usr/bin/gnome-control-center", {"sound"}}},
        {{"systemsettings"}, SystemSettingsOpener::Command{"/usr/bin/systemsettings", {"kcm_pulseaudio"}}},
        {{}, std::nullopt},
    };
    for (const auto &c : cases) {
        // The lookup returns a path only for installed names. Programs are tried in a fixed
        // preference order: pavucontrol, then gnome-control-center, then systemsettings, and none
        // installed gives no command.
        const auto found = SystemSettingsOpener::soundInputCommand([&](const QString &name) {
            return c.installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        });
        EXPECT_EQ(found, c.expected) << c.installed.join(',').toStdString();
    }
}

TEST(PermissionChecker, HelpPageUnderTheDocumentationSite)
{
    // The help page is derived from the documentation base, and an empty base gives an empty
    // address.
    EXPECT_EQ(PermissionChecker::helpPageAddress(QUrl(QStringLiteral("https://docs.example/"))),
              QUrl(QStringLiteral("https://docs.example/docs/linux-accessibility")));
    EXPECT_TRUE(PermissionChecker::helpPageAddress(QUrl()).isEmpty());
}

} // namespace

namespace {

TEST(OnboardingView, HeldChordLightsTheRecordStepsCaps)
{
    OnboardingRig rig;
    HotkeySpec rightControl;
    rightControl.control = HotkeySide::right;
    // The record shortcut is set to right Control before the view is built, so the step shows that
    // key.
    rig.state().setHotkeySpec(rightControl);
    OnboardingView &view = rig.buildView();
    rig.goTo(OnboardingStep::recordHotkey);
    auto *step = qobject_cast<HotkeyStepView *>(view.stepView());
    ASSERT_NE(step, nullptr);
    ASSERT_NE(step->visual(), nullptr);
    EXPECT_FALSE(step->visual()->isActive());
    // The latest modifier source belongs to this step view. Reporting right Control lights its
    // caps, and reporting 0 turns them off again.
    rig.modifierSources.back()->report(ModifierFlags::withDeviceIndependentBits(ModifierFlags::rightControl));
    EXPECT_TRUE(step->visual()->isActive());
    rig.modifierSources.back()->report(0);
    EXPECT_FALSE(step->visual()->isActive());
}

} // namespace
