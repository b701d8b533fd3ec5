// The one-time wiring of the session controller: observers, warm-up, permissions, hotkeys, the
// pill, and the reactions to sign-in and sign-out.
#include "AppShell/ShellRig.h"

#include "Utilities/AppNotifications.h"
#include "Auth/TokenStorage.h"
#include "Core/MeetingCoordinator.h"
#include "Platform/NotificationCenter.h"
#include "UI/FloatingPill/FloatingPillController.h"
#include "UI/FloatingPill/PillContentView.h"
#include "UI/Main/Pages/Settings/TopUpWindowController.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace shell_testing;
using namespace std::chrono_literals;

namespace {

// The rig calls setup twice and the controller is called once more directly, but every count below
// must stay at one: one log line, one hotkeyManagerChanged signal, one manager made and one quota
// fetch.
TEST(Setup, RunsOnceAndLogsItsLine)
{
    ShellRig rig;
    rig.state().setHotkeySpec(HotkeySpec::defaultRecord());
    // An empty mode spec is what makes the logged mode field read as a dash.
    rig.state().setModeHotkeySpec(HotkeySpec{});
    testing_support::DebugLogCapture log;
    QSignalSpy managers(&rig.controller(), &SessionController::hotkeyManagerChanged);

    rig.setUp();
    rig.setUp();
    rig.controller().setup(&rig.state(), &rig.app->authManager(), &rig.app->authSession());

    EXPECT_TRUE(rig.controller().isSetUp());
    EXPECT_EQ(log.matching("Setup complete - "),
              QStringList{QStringLiteral("Setup complete - record=") + HotkeySpec::defaultRecord().displayName()
                          + QStringLiteral(", mode=—, hotkeyManager=active")});
    EXPECT_EQ(managers.count(), 1);
    EXPECT_EQ(rig.hotkeyManagersCreated, 1);
    EXPECT_TRUE(rig.state().hasAccessibilityPermission());
    EXPECT_TRUE(rig.state().hasMicrophonePermission());
    // The quota fetch runs asynchronously against the fake backend, so the count is polled rather
    // than read at once.
    EXPECT_TRUE(waitUntil([&] { return rig.requestsTo("GET", "/quota") == 1; }));

    // One observer each: a payment callback is handled once.
    NotificationCenter::defaultCenter().post(talwenPaymentCallback, QUrl("talwen://payment-success?plan=pro"));
    EXPECT_EQ(log.matching("Payment callback: ").size(), 1);

    // The pill comes 3 s later, once.
    EXPECT_EQ(rig.pill()->window(), nullptr);
    // The pill's delay runs on the rig's virtual clock, so 2999 ms leaves it unbuilt and the last
    // millisecond builds it.
    rig.timers->advance(2999ms);
    EXPECT_EQ(rig.pill()->window(), nullptr);
    rig.timers->advance(1ms);
    ASSERT_NE(rig.pill()->window(), nullptr);
    EXPECT_TRUE(rig.pill()->window()->isVisible());
}

TEST(Setup, WiresTheMeetingAndTopUpCallbacks)
{
    ShellRig rig;
    rig.setUp();
    // Pages opened during set-up are forgotten, so only those caused by the two calls below are
    // counted.
    rig.opener.opened.clear();

    // The callback that setup wires into the meeting coordinator marks the meeting bucket as
    // exhausted, plays the error cue once and opens one payment page.
    rig.state().meeting()->onQuotaExhausted();
    EXPECT_EQ(rig.state().quotaExhaustedBucket(), QuotaBucket::meeting);
    EXPECT_EQ(rig.errorTones(), 1);
    EXPECT_EQ(rig.paymentPages().size(), 1);

    rig.topUp()->onPurchase(QStringLiteral("pack 600+"));
    ASSERT_EQ(rig.paymentPages().size(), 2);
    // With full encoding, "pack 600+" becomes "pack%20600%2B": the space and the plus cannot be
    // mistaken for separators, and the product id is the last parameter.
    const QByteArray query = rig.paymentPages().last().query(QUrl::FullyEncoded).toUtf8();
    EXPECT_TRUE(query.endsWith("&productId=pack%20600%2B")) << query.toStdString();
}

TEST(Setup, WithoutAccessibilityPollsUntilGranted)
{
    ShellRig rig;
    rig.permissions->accessibility = false;
    testing_support::DebugLogCapture log;
    rig.setUp();

    EXPECT_TRUE(log.contains("hotkeyManager=deferred (no acc perm)"));
    EXPECT_EQ(rig.controller().hotkeyManager(), nullptr);
    EXPECT_TRUE(rig.controller().isAccessibilityWatchRunning());

    // The first poll tick still sees no permission. The second tick, after the grant, makes the
    // manager and stops the watch. The ten further seconds prove that no second manager is made.
    rig.timers->advance(2s);
    EXPECT_EQ(rig.controller().hotkeyManager(), nullptr);
    rig.permissions->accessibility = true;
    rig.timers->advance(2s);
    EXPECT_EQ(log.matching("Accessibility granted at runtime").size(), 1);
    EXPECT_TRUE(rig.state().hasAccessibilityPermission());
    EXPECT_NE(rig.controller().hotkeyManager(), nullptr);
    EXPECT_FALSE(rig.controller().isAccessibilityWatchRunning());
    rig.timers->advance(10s);
    EXPECT_EQ(rig.hotkeyManagersCreated, 1);
}

TEST(Setup, AccessibilityNotificationRestartsAndTheWatchEnds)
{
    ShellRig rig;
    rig.permissions->accessibility = false;
    rig.setUp();
    // The log is captured after set-up, so only lines caused by the notification are counted.
    testing_support::DebugLogCapture log;

    // The notification restarts the manager at once, without waiting for a poll tick. The next
    // tick then finds the watch already stopped, so the runtime-grant line never appears and
    // exactly one manager exists.
    NotificationCenter::defaultCenter().post(talwenAccessibilityGranted);
    ASSERT_TRUE(waitUntil([&] { return rig.controller().hotkeyManager() != nullptr; }));
    EXPECT_EQ(log.matching("Hotkey manager restarted (accessibility just granted)").size(), 1);
    rig.timers->advance(2s);
    EXPECT_FALSE(rig.controller().isAccessibilityWatchRunning());
    EXPECT_EQ(rig.hotkeyManagersCreated, 1);
    EXPECT_TRUE(log.matching("Accessibility granted at runtime").isEmpty());
}

TEST(Setup, HotkeyPausesNestAndChordsReachTheMonitor)
{
    ShellRig rig;
    rig.setUp();
    HotkeyManager *manager = rig.controller().hotkeyManager();
    ASSERT_NE(manager, nullptr);

    // Pauses nest by depth: after two pauses and one resume the monitor stays paused, and only the
    // balancing resume un-pauses it.
    rig.controller().pauseHotkey();
    rig.controller().pauseHotkey();
    rig.controller().resumeHotkey();
    EXPECT_TRUE(manager->paused());
    rig.controller().resumeHotkey();
    EXPECT_FALSE(manager->paused());
    // A resume without a pause: depth stays 0, the monitor is un-paused.
    manager->pause();
    rig.controller().resumeHotkey();
    EXPECT_EQ(rig.controller().hotkeyPauseDepth(), 0);
    EXPECT_FALSE(manager->paused());

    // A chord using only the right command side. The record update reaches both the state and the
    // manager; the mode update reaches the manager and is persisted, which reading it back from
    // the rig's defaults confirms.
    HotkeySpec chord;
    chord.command = HotkeySide::right;
    rig.controller().updateRecordHotkey(chord);
    EXPECT_EQ(rig.state().hotkeySpec(), chord);
    EXPECT_EQ(manager->recordSpec(), chord);
    rig.controller().updateModeHotkey(chord);
    EXPECT_EQ(manager->modeSpec(), chord);
    EXPECT_EQ(AppState::loadModeHotkey(rig.defaults), chord);
}

TEST(Setup, SignInAndSignOutDropTheKeyAndOnlySignInWarmsItAgain)
{
    ShellRig rig;
    rig.state().setUserQuota(registeredQuota(UserPlan::free, 600));
    // The set-up warms the key for the registered quota it finds, then its copy of the
    // (signed-out) account clears the quota and fetches it again: both land before counting.
    rig.setUp();
    ASSERT_TRUE(waitUntil([&] { return rig.requestsTo("POST", "/session") == 1 && rig.state().userQuota().has_value(); }));
    // Counting starts from zero after set-up, and the registered quota is put back so that the
    // sign-in below has one to warm the key for.
    rig.backend.clearRequests();
    rig.state().setUserQuota(registeredQuota(UserPlan::free, 600));

    NotificationCenter::defaultCenter().post(talwenUserSignedIn);
    EXPECT_TRUE(waitUntil([&] { return rig.requestsTo("POST", "/session") == 1; }));

    NotificationCenter::defaultCenter().post(talwenUserSignedOut);
    // Sign-out drops the cached key at once. The 100 ms wait gives any stray fetch time to show;
    // none may follow.
    EXPECT_FALSE(rig.controller().sonioxKeyCache()->hasFreshKey());
    QTest::qWait(100);
    EXPECT_EQ(rig.requestsTo("POST", "/session"), 1);

    // Signed in without a registered quota: dropped, not fetched again.
    rig.state().setUserQuota(anonymousQuota(600));
    NotificationCenter::defaultCenter().post(talwenUserSignedIn);
    QTest::qWait(100);
    EXPECT_EQ(rig.requestsTo("POST", "/session"), 1);
}

TEST(Setup, BecomingActiveRefreshesOnlyARegisteredQuota)
{
    ShellRig rig;
    // Settling first ensures the set-up's own fetch has landed and been forgotten, so the counts
    // below start from zero and cannot be overwritten.
    rig.setUpAndSettle();
    rig.backend.route("GET", "/quota", ScriptedResponse::json(200, registeredAnswer("free", 10)));

    // A missing quota and an anonymous one both skip the fetch; only the registered quota below
    // causes one GET.
    rig.state().setUserQuota(std::nullopt);
    runSync(rig.controller().refreshQuotaIfSignedIn());
    rig.state().setUserQuota(anonymousQuota(100));
    runSync(rig.controller().refreshQuotaIfSignedIn());
    EXPECT_EQ(rig.requestsTo("GET", "/quota"), 0);

    rig.state().setUserQuota(registeredQuota(UserPlan::free, 100));
    runSync(rig.controller().refreshQuotaIfSignedIn());
    EXPECT_EQ(rig.requestsTo("GET", "/quota"), 1);
}

TEST(Setup, PillTapStartsAndStops)
{
    ShellRig rig;
    rig.state().setUserQuota(anonymousQuota(500));
    rig.setUp();
    // Advancing three seconds builds the pill, as the delay in the first test shows.
    rig.timers->advance(3s);
    auto *pill = rig.pill();
    ASSERT_NE(pill->window(), nullptr);

    // The tap goes through the pill's own click handling.
    QWidget *view = pill->pillView();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    ASSERT_TRUE(waitUntil([&] { return rig.state().isRecording(); }));
    ASSERT_TRUE(waitUntil([&] { return !rig.recognition.connections().isEmpty(); }));
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    // Stopping can take longer than starting, so the wait is extended to ten seconds.
    EXPECT_TRUE(waitUntil([&] { return !rig.state().isRecording(); }, 10s));
}

} // namespace
