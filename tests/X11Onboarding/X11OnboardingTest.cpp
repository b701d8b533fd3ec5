// The flow on the real desktop (Xvfb + openbox): the X11 session step with the desktop's own
// probe and timers, and the record-hotkey step reading keys injected through XTest.
#include "Onboarding/OnboardingRig.h"

#include "Platform/ModifierFlags.h"
#include "Platform/NotificationCenter.h"
#include "UI/Common/HotkeyVisual.h"
#include "UI/Common/KitButton.h"
#include "UI/Onboarding/HotkeyStepView.h"
#include "UI/Onboarding/PermissionsStepView.h"
#include "Utilities/AppNotifications.h"
#include "support/X11InputLock.h"
#include "support/XTestKeyboard.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>


using namespace onboarding_testing;
using namespace std::chrono_literals;

namespace {

// True only on the xcb platform. Both tests skip otherwise, so they never fail on an offscreen or
// Wayland run.
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The desktop's probe and Qt timers; everything else from the rig.
OnboardingView &buildOnDesktop(OnboardingRig &rig)
{
    OnboardingView::Callbacks callbacks;
    // The callbacks capture `rig` by reference. Storing the view in `rig.view` keeps it from
    // outliving the rig whose controller they call.
    callbacks.onPauseHotkey = [&rig] { rig.controller().pauseHotkey(); };
    callbacks.onResumeHotkey = [&rig] { rig.controller().resumeHotkey(); };
    // Starts from the rig's environment and clears only these three entries, so auth, state and
    // the other services stay the rig's fakes.
    OnboardingView::Environment env = rig.environment();
    env.permissions = nullptr;
    env.timers = nullptr;
    env.makeModifierSource = nullptr;
    rig.view = std::make_unique<OnboardingView>(rig.state(), rig.app->authManager(), rig.app->authSession(),
                                                std::move(callbacks), std::move(env));
    rig.view->resize(1180, 760);
    rig.view->show();
    return *rig.view;
}

TEST(X11Onboarding, SessionStepIsGreenAtOnceAndAnnouncesOnceAfterHalfASecond)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X11 display (QT_QPA_PLATFORM=xcb)";
    OnboardingRig rig;
    rig.setUp();
    // `receiver` scopes the observer to this test. `postedAt` records, in milliseconds from
    // `clock`, when each accessibility-granted notification arrives.
    QObject receiver;
    QList<qint64> postedAt;
    QElapsedTimer clock;
    NotificationCenter::defaultCenter().addObserver(talwenAccessibilityGranted, &receiver,
                                                    [&](const QVariant &) { postedAt << clock.elapsed(); });
    testing_support::DebugLogCapture log;
    // The clock starts just before the view is built, so `postedAt` measures from the step's
    // construction.
    clock.start();
    OnboardingView &view = buildOnDesktop(rig);
    auto *step = qobject_cast<PermissionsStepView *>(view.stepView());
    ASSERT_NE(step, nullptr);
    // On this display the probe answers at once. The step is granted on its first display, with no
    // grant button and no mock shown.
    EXPECT_TRUE(step->isGranted()) << "XInput2 and XTEST are there on this display";
    EXPECT_FALSE(step->grantButton()->isVisible());
    EXPECT_TRUE(!step->mock() || !step->mock()->isVisible());

    ASSERT_TRUE(waitUntil([&] { return !postedAt.isEmpty(); }, 3s));
    // The announcement is delayed by half a second; 400 ms leaves 100 ms of slack for timer and
    // event-loop jitter.
    EXPECT_GE(postedAt.first(), 400);
    EXPECT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("Hotkey manager restarted (accessibility just granted)")); }));
    QTest::qWait(1200); // two more poll periods: the poll has stopped
    // After the extra wait, both the notification and the restart log line must have happened
    // exactly once. A second post would mean the poll kept running.
    EXPECT_EQ(postedAt.size(), 1);
    EXPECT_EQ(log.text().count(QStringLiteral("Hotkey manager restarted (accessibility just granted)")), 1);
    // Being granted does not advance the flow by itself; the current step stays on accessibility.
    EXPECT_EQ(rig.flow().currentStep(), OnboardingStep::accessibility);
}

TEST(X11Onboarding, RightControlThroughXTestLightsTheCapsAndStartsNoDictation)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X11 display (QT_QPA_PLATFORM=xcb)";
    // Holds the X input for the whole test, so that keys injected by other test programs cannot
    // press or release Control_R midway.
    X11InputLock lock;
    testing_support::XTestKeyboard keyboard;
    if (!keyboard.isAvailable())
        GTEST_SKIP() << "no XTEST on this display";
    auto key = [&](const char *name, bool press) { keyboard.key(name, press); };

    OnboardingRig rig;
    rig.setUpAndSettle();
    HotkeySpec rightControl;
    rightControl.control = HotkeySide::right;
    rig.controller().updateRecordHotkey(rightControl);
    OnboardingView &view = buildOnDesktop(rig);
    rig.goTo(OnboardingStep::recordHotkey);
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto *step = qobject_cast<HotkeyStepView *>(view.stepView());
    ASSERT_NE(step, nullptr);
    // Showing the record-hotkey step pauses the global hotkey once. Depth 1 means the step, not
    // the rig, owns that pause.
    EXPECT_EQ(rig.controller().hotkeyPauseDepth(), 1);

    key("Control_R", true);
    // The chord is read from the X server, so lighting the visual can take a moment. Each change
    // is polled for up to 2 s.
    EXPECT_TRUE(waitUntil([&] { return step->visual()->isActive(); }, 2s));
    // The global monitor sees the chord too, but it is paused.
    rig.systemSource->report(ModifierFlags::withDeviceIndependentBits(ModifierFlags::rightControl));
    key("Control_R", false);
    EXPECT_TRUE(waitUntil([&] { return !step->visual()->isActive(); }, 2s));
    // Reports all modifiers released to the paused global monitor.
    rig.systemSource->report(0);
    // Advances the rig's fake timers by a second, so any delayed start a paused monitor could have
    // scheduled would fire before the checks.
    rig.timers->advance(1s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.state().isRecording());
    EXPECT_EQ(rig.sessionsCreated, 0);

    // Destroying the view must undo its pause, bringing the depth back to 0.
    rig.view.reset();
    EXPECT_EQ(rig.controller().hotkeyPauseDepth(), 0);
}

} // namespace
