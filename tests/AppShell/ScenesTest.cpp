// The application's start-up, its two scenes, the reactions that show and hide the recording
// panel and the pill, the main window's start task and the URL routing.
#include "AppShell/ShellRig.h"

#include "Utilities/AppNotifications.h"
#include "Auth/TokenStorage.h"
#include "Network/AuthLoginResponse.h"
#include "Platform/NotificationCenter.h"
#include "UI/FloatingPill/FloatingPillController.h"
#include "UI/Common/SheetHost.h"
#include "UI/Main/MainAppView.h"
#include "UI/MenuBar/MainWindowLocator.h"
#include "UI/MenuBar/MenuBarController.h"
#include "UI/RecordingPanel/RecordingOverlayView.h"
#include "UI/RecordingPanel/RecordingPanelController.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QWidget>

using namespace shell_testing;
using namespace std::chrono_literals;

namespace {

// Launch has to build the main window and the tray controller and finish set-up once, and the log
// must show this order: app launched, tray label task, set-up complete, then the main view's start
// task.
TEST(Scenes, LaunchBuildsBothScenesAndSetsUpFromTheTrayItem)
{
    ShellRig rig;
    // The capture starts before launch so that every message launch writes is recorded and can be
    // ordered below.
    testing_support::DebugLogCapture log;
    rig.app->launch();

    QWidget *window = rig.app->mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "main");
    EXPECT_EQ(window->windowTitle(), "Talwen");
    EXPECT_EQ(window->size(), QSize(1180, 760));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(rig.app->mainAppView()->currentPage(), AppPage::voiceInput);
    ASSERT_NE(rig.app->menuBar(), nullptr);
    EXPECT_TRUE(rig.controller().isSetUp());

    // The main view's task fires asynchronously after launch, so the message snapshot is taken
    // only after it appears.
    ASSERT_TRUE(waitUntil([&] { return log.contains("MainAppView .task fired"); }));
    const QStringList lines = log.messages();
    // Returns the index of the first line that begins with the given prefix, so "Setup complete -
    // " matches whatever follows it; returns -1 when no line matches.
    const auto at = [&](const char *text) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String(text)))
                return i;
        return -1;
    };
    EXPECT_LT(at("App launched"), at("MenuBarLabel .task fired"));
    EXPECT_LT(at("MenuBarLabel .task fired"), at("Setup complete - "));
    EXPECT_LT(at("Setup complete - "), at("MainAppView .task fired"));
    // Exactly one completion line shows that set-up ran once, even though both the tray task and
    // the main view's task come after launch.
    EXPECT_EQ(log.matching("Setup complete - ").size(), 1);
}

TEST(Scenes, ClosingTheMainWindowLeavesTheAppInTheTray)
{
    ShellRig rig;
    rig.app->launch();
    QWidget *window = rig.app->mainWindow();
    // The spy is attached before the close, so any quit signal the close triggers is counted at
    // the check below.
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    // The capture starts after launch, so the single start-task message counted at the end can
    // only come from the reopening.
    testing_support::DebugLogCapture log;

    window->close();
    // The short wait lets events posted by the close, including a possible quit, run before the
    // checks.
    QTest::qWait(20);
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_EQ(rig.app->mainWindow(), window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(quitting.count(), 0);

    // Reopened (as the quota rules and payments do): the start task runs again.
    MainWindowLocator::bringMainWindowForward();
    EXPECT_TRUE(window->isVisible());
    // Exactly one start-task message: bringing the window forward ran the task once for the
    // reopened window.
    EXPECT_TRUE(waitUntil([&] { return log.matching("MainAppView .task fired").size() == 1; }));
}

TEST(Scenes, AReopenedMainWindowBuildsItsContentAnewOnTheFirstPage)
{
    ShellRig rig;
    rig.app->launch();
    QWidget *window = rig.app->mainWindow();
    // A QPointer is used because it becomes null once the view is deleted, which is how the test
    // proves the old content is gone.
    QPointer<MainAppView> first = rig.app->mainAppView();
    ASSERT_TRUE(first);
    // Moving off the first page lets the check after reopening tell a freshly built view, which
    // starts on voice input, from a kept one.
    first->setCurrentPage(AppPage::dictionary);

    window->close();
    EXPECT_EQ(rig.app->mainAppView(), nullptr);
    // The closed view is removed by a deferred delete, so those posted events are flushed before
    // checking that the pointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    MainWindowLocator::bringMainWindowForward();
    ASSERT_NE(rig.app->mainAppView(), nullptr);
    EXPECT_EQ(rig.app->mainAppView()->currentPage(), AppPage::voiceInput);
    // The new view is parented to the same window object, so only the content is rebuilt and the
    // window is kept.
    EXPECT_EQ(rig.app->mainAppView()->parentWidget(), window);
}

TEST(Scenes, RecordingPolishingAndErrorsMoveThePanelAndThePill)
{
    ShellRig rig;
    rig.app->launch(false);
    // The rig's timers are advanced three seconds before the pill is first checked, and the pill
    // is expected to be visible by then.
    rig.timers->advance(3s);
    QWidget *pill = rig.pill()->window();
    RecordingPanelController *panel = rig.panel();
    ASSERT_NE(pill, nullptr);
    ASSERT_TRUE(pill->isVisible());
    AppState &state = rig.state();

    // Starting a recording hides the pill and creates the panel in the same call, with no event
    // loop needed.
    state.setIsRecording(true);
    EXPECT_FALSE(pill->isVisible());
    ASSERT_NE(panel->panel(), nullptr);

    // Recording ends while polishing goes on: the panel stays.
    state.setIsPolishing(true);
    state.setIsRecording(false);
    EXPECT_NE(panel->panel(), nullptr);
    EXPECT_FALSE(pill->isVisible());
    state.setIsPolishing(false);
    EXPECT_EQ(panel->panel(), nullptr);
    EXPECT_TRUE(pill->isVisible());

    // An error while idle opens the panel; clearing it closes the panel and leaves the pill.
    pill->hide();
    state.setErrorMessage(QStringLiteral("No microphone input device found."));
    ASSERT_NE(panel->panel(), nullptr);
    state.setErrorMessage(std::nullopt);
    EXPECT_EQ(panel->panel(), nullptr);
    EXPECT_FALSE(pill->isVisible());

    // An error while recording: clearing it keeps the panel.
    state.setIsRecording(true);
    state.setErrorMessage(QStringLiteral("x"));
    state.setErrorMessage(std::nullopt);
    EXPECT_NE(panel->panel(), nullptr);
    state.setIsRecording(false);
    EXPECT_EQ(panel->panel(), nullptr);
}

TEST(Scenes, TrayIconFollowsModeAndRecording)
{
    ShellRig rig;
    rig.app->launch(false);
    MenuBarController *menuBar = rig.app->menuBar();
    // The mode and the recording flag are changed on the state only, and the tray controller's
    // shown values follow at once.
    rig.state().setCurrentMode(TranscriptionMode::translate);
    rig.state().setIsRecording(true);
    EXPECT_EQ(menuBar->shownMode(), TranscriptionMode::translate);
    EXPECT_TRUE(menuBar->shownRecording());
    rig.state().setIsRecording(false);
    EXPECT_FALSE(menuBar->shownRecording());
}

TEST(Scenes, MainWindowSheetsAndOpenPageNotifications)
{
    ShellRig rig;
    rig.app->launch();
    MainAppView *view = rig.app->mainAppView();
    ASSERT_NE(view, nullptr);

    // Setting an exhausted bucket presents the quota sheet on the view's sheet host; its "later"
    // button clears the bucket and dismisses that sheet.
    rig.state().setQuotaExhaustedBucket(QuotaBucket::voice);
    QWidget *sheet = view->sheetHost()->topSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), "QuotaExhaustedSheet");
    sheet->findChild<QAbstractButton *>("quotaSheetLater")->click();
    EXPECT_FALSE(rig.state().quotaExhaustedBucket().has_value());
    EXPECT_FALSE(view->sheetHost()->isPresenting(sheet));

    // Posted page notifications switch the view's page synchronously, before post returns.
    NotificationCenter::defaultCenter().post(talwenOpenSettingsPage);
    EXPECT_EQ(view->currentPage(), AppPage::settings);
    NotificationCenter::defaultCenter().post(talwenOpenMeetingPage);
    EXPECT_EQ(view->currentPage(), AppPage::meeting);
}

// The main window's start task over a stored token pair, with the profile answer of each row.
TEST(Scenes, MainWindowStartTaskSortsProfileFailures)
{
    // name selects which expectations apply below; answer is what the fake backend returns for GET
    // /auth/me.
    struct Row {
        const char *name;
        ScriptedResponse answer;
    };
    const Row rows[] = {
        {"revoked", ScriptedResponse::json(401, obj(R"({"error":"token_revoked"})"))},
        {"expired", ScriptedResponse::json(401, obj(R"({"error":"token_expired"})"))},
        {"unreachable", ScriptedResponse::dropped()},
        {"ok", ScriptedResponse::json(200, obj(R"({"userId":"u-9","primaryEmail":"ann@example.com","displayName":"Ann",
            "plan":"pro","monthlySeconds":60,"modeSeconds":{"direct":1,"translate":2,"polish":3},
            "monthKey":"2026-03","totalSeconds":120,"linkedIdentities":[]})"))},
    };
    // Each row gets a fresh rig and app, so state, logs and signal counts never carry over between
    // rows.
    for (const Row &row : rows) {
        ShellRig rig;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The access token lasts an hour and the refresh token a day, so no refresh is needed
        // before the profile request, unlike the thirty seconds in the next test.
        TokenStorage::save(AuthTokens{"acc-1", "ref-1", now.addSecs(3600), now.addSecs(86400)});
        // The app is rebuilt after the save so its auth session loads the stored pair, which the
        // next assertion confirms.
        rig.app = std::make_unique<TalwenMacApp>(rig.defaults, rig.environment());
        ASSERT_TRUE(rig.app->authSession().isSignedIn());
        rig.setUpAndSettle();
        // A known earlier user and signed-in flag let each row show whether the start task changed
        // or kept them.
        rig.state().setUserId(QStringLiteral("u-old"));
        rig.state().setIsAuthenticated(true);
        rig.backend.route("GET", "/auth/me", row.answer);
        // The spy is attached after set-up, so only posts made by the start task are counted.
        QSignalSpy signedIn(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        testing_support::DebugLogCapture log;

        runSync(rig.app->mainWindowStartTask());

        const QString name = QString::fromLatin1(row.name);
        int signedInPosts = 0;
        // Only posts whose first argument is the signed-in notification are counted; other
        // notifications are ignored.
        for (const auto &args : signedIn)
            signedInPosts += args.at(0).toString() == talwenUserSignedIn ? 1 : 0;
        if (name == "revoked") {
            EXPECT_FALSE(rig.state().isAuthenticated());
            EXPECT_EQ(rig.state().userId(), QStringLiteral("u-old"));
            EXPECT_EQ(signedInPosts, 0);
            EXPECT_TRUE(log.matching("authSession.refreshMe transient failure: ").isEmpty());
            // A revoked profile answer clears the app state's sign-in but leaves the session
            // holding its tokens.
            EXPECT_TRUE(rig.app->authSession().isSignedIn());
        } else if (name == "ok") {
            EXPECT_EQ(rig.state().userId(), QStringLiteral("u-9"));
            EXPECT_EQ(rig.state().userEmail(), QStringLiteral("ann@example.com"));
            EXPECT_EQ(rig.state().userName(), QStringLiteral("Ann"));
            EXPECT_EQ(rig.state().userPlan(), UserPlan::pro);
            ASSERT_TRUE(rig.state().userQuota());
            EXPECT_TRUE(rig.state().isAuthenticated());
            EXPECT_EQ(rig.app->authManager().userId(), QStringLiteral("u-9"));
            EXPECT_EQ(signedInPosts, 1);
        } else {
            EXPECT_TRUE(rig.state().isAuthenticated()) << row.name;
            EXPECT_EQ(rig.state().userId(), QStringLiteral("u-old")) << row.name;
            EXPECT_EQ(log.matching("authSession.refreshMe transient failure: ").size(), 1) << row.name;
            EXPECT_EQ(signedInPosts, 0) << row.name;
        }
        // The stored access token's value must not appear in any log line for any row.
        EXPECT_FALSE(log.contains("acc-1")) << row.name;
    }
}

// The start task's token refresh is refused, but only after a newer sign-in has completed: the
// refusal belongs to the session that asked, not to the user signed in now. Refused with the
// asking session still held, it signs the user out.
TEST(Scenes, MainWindowStartTaskSignsOutOnlyTheSessionThatAsked)
{
    // The same flow runs twice, once with a newer sign-in finishing inside the refresh handler and
    // once without.
    for (const bool newerSignIn : {true, false}) {
        SCOPED_TRACE(newerSignIn ? "newer sign-in" : "same session");
        ShellRig rig;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Expiring within the refresh margin: the profile request refreshes first.
        TokenStorage::save(AuthTokens{"acc-1", "ref-1", now.addSecs(30), now.addSecs(86400)});
        rig.app = std::make_unique<TalwenMacApp>(rig.defaults, rig.environment());
        testing_support::DebugLogCapture log;
        // The set-up's meeting history fetch refreshes the expiring token too: it is let finish
        // (the backend knows no refresh yet) so that the refresh counted below is the task's own.
        rig.setUp();
        ASSERT_TRUE(waitUntil([&] {
            return rig.state().userQuota().has_value() && log.contains("MeetingCoordinator: cloud history fetch failed");
        }));
        // Clearing the recorded requests here makes the count of one refresh below belong to the
        // start task alone.
        rig.backend.clearRequests();
        rig.state().setIsAuthenticated(true);
        AuthSession &session = rig.app->authSession();
        // In the newer-sign-in pass the handler completes a login with a new token pair before
        // returning the 401, so the refusal arrives after the session has already changed.
        rig.backend.route("POST", "/auth/refresh", [&](const fakes::RecordedRequest &) {
            if (newerSignIn) {
                AuthLoginResponse login;
                login.userId = QStringLiteral("u-new");
                login.accessToken = QStringLiteral("acc-2");
                login.refreshToken = QStringLiteral("ref-2");
                // Expiry times are sent as ISO strings with milliseconds, an hour and a day ahead
                // of the test's start.
                login.accessExpiresAt = now.addSecs(3600).toString(Qt::ISODateWithMs);
                login.refreshExpiresAt = now.addSecs(86400).toString(Qt::ISODateWithMs);
                EXPECT_TRUE(session.handleLoginResponse(login));
            }
            return ScriptedResponse::json(401, obj(R"({"error":"token_revoked"})"));
        });

        runSync(rig.app->mainWindowStartTask());

        ASSERT_EQ(rig.backend.requestsTo("POST", "/auth/refresh").size(), 1);
        // Both flags equal newerSignIn: with a newer sign-in the refusal is ignored, and without
        // one it signs the user out.
        EXPECT_EQ(rig.state().isAuthenticated(), newerSignIn);
        EXPECT_EQ(session.isSignedIn(), newerSignIn);
        if (newerSignIn) {
            // The kept session holds the refresh token from the newer login, not the refused one.
            EXPECT_EQ(session.tokens()->refreshToken, QStringLiteral("ref-2"));
        }
    }
}

// The start task runs when the window's content is built: at launch and on each reopening, not
// when the window comes back from minimised.
TEST(Scenes, MainWindowStartTaskRunsOncePerContent)
{
    ShellRig rig;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    TokenStorage::save(AuthTokens{"acc-1", "ref-1", now.addSecs(3600), now.addSecs(86400)});
    rig.app = std::make_unique<TalwenMacApp>(rig.defaults, rig.environment());
    rig.backend.route("GET", "/auth/me", ScriptedResponse::json(200, obj(R"({"userId":"u-9","primaryEmail":"ann@example.com",
        "displayName":"Ann","plan":"pro","monthlySeconds":60,"modeSeconds":{"direct":1,"translate":2,"polish":3},
        "monthKey":"2026-03","totalSeconds":120,"linkedIdentities":[]})")));
    rig.app->launch();
    // Launch runs the start task asynchronously, so the test waits for the profile's user id to
    // reach the state.
    ASSERT_TRUE(waitUntil([&] { return rig.state().userId() == QStringLiteral("u-9"); }));
    // This rig helper returns a count, unlike backend.requestsTo, which returns the matching
    // requests.
    ASSERT_EQ(rig.requestsTo("GET", "/auth/me"), 1);

    QWidget *window = rig.app->mainWindow();
    MainAppView *content = rig.app->mainAppView();
    // Minimising and restoring must keep the same content object, so no new start task and no new
    // profile request follow.
    window->showMinimized();
    window->showNormal();
    EXPECT_EQ(rig.app->mainAppView(), content);

    // A reopening builds new content and runs the task again; it is queued behind anything the
    // restore might have started, so once its request is in, the count is complete.
    window->close();
    // Closing and showing again builds new content, whose start task sends the second profile
    // request.
    window->show();
    ASSERT_TRUE(waitUntil([&] { return rig.requestsTo("GET", "/auth/me") >= 2; }));
    // The extra wait gives any stray request time to arrive before the final count of exactly two.
    QTest::qWait(50);
    EXPECT_EQ(rig.requestsTo("GET", "/auth/me"), 2);
}

TEST(Scenes, UrlsBeforeSetUpWaitForIt)
{
    ShellRig rig;
    testing_support::DebugLogCapture log;
    // A URL opened before launch is held; no payment callback is logged until set-up has finished.
    rig.app->openUrl(QStringLiteral("talwen://payment-success?plan=pro"));
    EXPECT_TRUE(log.matching("Payment callback:").isEmpty());
    rig.app->launch(false);
    // Only one callback line appears; the plan comes from the query, and orderId shows nil because
    // the URL has none.
    EXPECT_EQ(log.matching("Payment callback:"), QStringList{"Payment callback: orderId=nil, plan=pro"});
    // indexOf returns the first matching line, so set-up completion must come before the URL is
    // handled.
    EXPECT_LT(log.messages().indexOf(QRegularExpression("^Setup complete.*")),
              log.messages().indexOf(QRegularExpression("^URL scheme received.*")));
}

TEST(Scenes, ActivateAndAppleCallbackRoutes)
{
    ShellRig rig;
    rig.app->launch(false);
    testing_support::DebugLogCapture log;

    // The activate route shows the main window synchronously.
    rig.app->openUrl(QStringLiteral("talwen://activate"));
    EXPECT_TRUE(rig.app->mainWindow()->isVisible());

    rig.app->openUrl(QStringLiteral("talwen-mac://apple-callback?code=c1&id_token=secret-token"));
    // With no sign-in flow pending, the callback is only logged, and the id_token value must not
    // appear in that log.
    EXPECT_TRUE(waitUntil([&] { return log.contains("AppleSignInWeb: callback received but no pending flow"); }));
    EXPECT_FALSE(log.contains("secret-token"));
}

} // namespace
