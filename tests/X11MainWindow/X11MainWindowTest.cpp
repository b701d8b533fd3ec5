// The main window on the test display: its size limits and the profile popover's outside click;
// and the real program's `--page`.
#include "AppShell/ShellRig.h"

#include "UI/Main/MainAppView.h"
#include "UI/Main/SidebarView.h"
#include "UI/Main/UserProfileFooter.h"
#include "Network/AuthLoginResponse.h"
#include "X11AppShell/ProductLog.h"
#include "X11AppShell/RealProgram.h"
#include "fakes/FakeProductBackend.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace shell_testing;
using namespace std::chrono_literals;

namespace {

// True only when QT_QPA_PLATFORM is exactly "xcb"; unset or any other platform skips the tests.
bool onTestDisplay()
{
    return qgetenv("QT_QPA_PLATFORM") == "xcb";
}

// Hands the session a login response, then lets the manager adopt it and push it into the app
// state; each step reads what the one before set. The far-off expiry keeps the tokens valid for
// the whole run.
void signIn(TalwenMacApp &app)
{
    AuthLoginResponse login;
    login.userId = QStringLiteral("u-1");
    login.accessToken = QStringLiteral("acc");
    login.refreshToken = QStringLiteral("ref");
    login.accessExpiresAt = QStringLiteral("2099-01-01T00:00:00.000Z");
    login.refreshExpiresAt = login.accessExpiresAt;
    login.displayName = QStringLiteral("Ada");
    app.authSession().handleLoginResponse(login);
    app.authManager().adoptFromSession(app.authSession());
    app.authManager().syncToAppState(app.appState());
}

TEST(X11MainWindow, OpensAt1180By760AndRefusesContentBelow960By640)
{
    if (!onTestDisplay())
        GTEST_SKIP() << "needs the test display";
    ShellRig rig;
    rig.app->launch();
    QWidget *window = rig.app->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), QSize(1180, 760));
    EXPECT_EQ(rig.app->mainAppView()->size(), QSize(1180, 760));

    window->resize(700, 500);
    // The resize below the minimum is clamped to 960 by 640 by the time the window settles, hence
    // the wait.
    EXPECT_TRUE(waitUntil([&] { return window->size() == QSize(960, 640); }));
    EXPECT_GE(rig.app->mainAppView()->width(), 960);
    EXPECT_GE(rig.app->mainAppView()->height(), 640);
}

TEST(X11MainWindow, AClickOutsideClosesTheProfilePopover)
{
    if (!onTestDisplay())
        GTEST_SKIP() << "needs the test display";
    ShellRig rig;
    // Set before launch, so the launched window starts from this state.
    rig.state().setIsOnboarding(false);
    signIn(*rig.app);
    rig.app->launch();
    QWidget *window = rig.app->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    UserProfileFooter *footer = rig.app->mainAppView()->sidebar()->footer();
    QTest::mouseClick(footer, Qt::LeftButton, {}, footer->rect().center());
    // Checked with no wait: the click opens the popover synchronously.
    ASSERT_TRUE(footer->showingPopover());
    QWidget *popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // Above the footer: the footer sits at the bottom of the screen's work area or below it.
    EXPECT_TRUE(popup->geometry().bottom() < footer->mapToGlobal(QPoint(0, 0)).y()
                || popup->geometry().top() > footer->mapToGlobal(QPoint(0, footer->height())).y());

    // While a popup is open it grabs the pointer: a click on the page reaches the popup, outside it.
    QWidget *page = rig.app->mainAppView()->currentPageView();
    const QPoint pageCentre = page->mapToGlobal(QPoint(page->width() / 2, page->height() / 2));
    ASSERT_FALSE(popup->geometry().contains(pageCentre));
    // The point is the page centre mapped into the popup's coordinates, so it lies outside the
    // popup's rectangle.
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->mapFromGlobal(pageCentre));
    EXPECT_TRUE(waitUntil([&] { return !footer->showingPopover(); }));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The real program, its debug log and a second launch.
class PageArgument : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onTestDisplay())
            GTEST_SKIP() << "needs the test display";
        program = real_program::path();
        if (!QFile::exists(program))
            GTEST_SKIP() << "the program is not built";
        // The environment points the program at the temporary home and the fake backend's address.
        environment = real_program::environment(home.path(), backend.baseUrl());
    }
    void TearDown() override
    {
        // Terminates, kills after three seconds if needed, then waits again so the process is
        // reaped.
        if (first.state() != QProcess::NotRunning) {
            first.terminate();
            if (!first.waitForFinished(3000))
                first.kill();
            first.waitForFinished(3000);
        }
    }
    QString log() const { return productLog.text(); }
    real_program::Finished launch(const QStringList &arguments)
    {
        return real_program::runToEnd(program, arguments, environment, 10s);
    }

    // Declared first, so it is built before and destroyed after every other member.
    real_program::LogLock logLock;
    ProductLog productLog;
    QString program;
    QTemporaryDir home;
    QProcessEnvironment environment;
    fakes::FakeProductBackend backend;
    QProcess first;
};

TEST_F(PageArgument, StartsOnThePageAndASecondLaunchSwitchesTheRunningOne)
{
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(program, {QStringLiteral("--page"), QStringLiteral("dictionary")});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return log().contains("Main window page: dictionary\n"); }, 15s)) << log().toStdString();
    // The second launch goes out only after the first instance reports setup complete, so it
    // reaches a running program.
    ASSERT_TRUE(waitUntil([&] { return log().contains("Setup complete - "); }, 15s));

    // The second launch ends with exit code 0 while the first instance switches page.
    const real_program::Finished settings = launch({QStringLiteral("--page"), QStringLiteral("settings")});
    EXPECT_EQ(settings.exitCode, 0);
    EXPECT_TRUE(waitUntil([&] { return log().contains("Main window page: settings\n"); }, 10s)) << log().toStdString();

    const real_program::Finished bogus = launch({QStringLiteral("--page=bogus")});
    EXPECT_NE(bogus.exitCode, 0);
    // The error of a bad page lists every valid page name.
    for (const char *page : {"translationCall", "aiOutbound", "voiceInput", "meeting", "dictionary", "settings"})
        EXPECT_TRUE(bogus.error.contains(QLatin1String(page))) << bogus.error.toStdString();
    // Gives a wrongly forwarded page time to reach the log before the checks below.
    QTest::qWait(300);
    EXPECT_FALSE(log().contains("Main window page: bogus"));
    // Exactly two page lines: "dictionary" from the start and "settings" from the hand-off.
    EXPECT_EQ(log().count(QStringLiteral("Main window page: ")), 2);
    EXPECT_EQ(first.state(), QProcess::Running);
}

} // namespace
