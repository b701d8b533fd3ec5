// The real program ended by the signals of a logout, a shutdown or a terminal: it runs its quit
// routine, so a running meeting is stopped and saved, and it exits with status 0.
#include "X11AppShell/ProductLog.h"

#include "AppShell/ShellRig.h"
#include "Auth/TokenStorage.h"
#include "Core/OutboundTaskStore.h"
#include "Models/OutboundTask.h"
#include "Network/AuthLoginResponse.h"
#include "Platform/Linux/KeychainSecureStore.h"
#include "Platform/UserDefaults.h"
#include "Utilities/BuildSettings.h"
#include "UI/Common/Theme.h"
#include "UI/Main/AppPage.h"
#include "fakes/FakeMeetingSessionApi.h"
#include "fakes/FloodingEventPeer.h"
#include "fakes/FakeProductBackend.h"
#include "fakes/FakeRecognitionService.h"
#include "support/RunSync.h"
#include "support/X11InputLock.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <iostream>
#include <optional>

using fakes::ScriptedResponse;
using testing_support::waitUntil;
using namespace std::chrono_literals;

namespace {

const QString userId = QStringLiteral("user-sig-1");

// The client area, in screen coordinates, of the top-level window of process `pid` titled
// `title`, as the window manager lists it.
std::optional<QRect> clientArea(qint64 pid, const QByteArray &title)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    const Window root = DefaultRootWindow(display);
    auto property = [display](Window window, const char *name, Atom type, long length, auto handle) {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, length, False, type, &actualType,
                               &format, &count, &after, &data) == Success && data) {
            handle(data, count);
            XFree(data);
        }
    };
    std::optional<QRect> found;
    property(root, "_NET_CLIENT_LIST", XA_WINDOW, 1024, [&](unsigned char *data, unsigned long count) {
        const auto *windows = reinterpret_cast<const Window *>(data);
        for (unsigned long i = 0; i < count && !found; ++i) {
            qint64 windowPid = -1;
            property(windows[i], "_NET_WM_PID", XA_CARDINAL, 1, [&](unsigned char *value, unsigned long n) {
                if (n == 1)
                    windowPid = qint64(*reinterpret_cast<const unsigned long *>(value));
            });
            QByteArray windowTitle;
            property(windows[i], "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False), 256,
                     [&](unsigned char *value, unsigned long n) { windowTitle = QByteArray(reinterpret_cast<const char *>(value), int(n)); });
            XWindowAttributes attributes;
            if (windowPid != pid || windowTitle != title || !XGetWindowAttributes(display, windows[i], &attributes)
                || attributes.map_state != IsViewable)
                continue;
            int x = 0;
            int y = 0;
            Window child = None;
            XTranslateCoordinates(display, windows[i], root, 0, 0, &x, &y, &child);
            found = QRect(x, y, attributes.width, attributes.height);
        }
    });
    XCloseDisplay(display);
    return found;
}

void clickAt(QPoint global)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    XTestFakeMotionEvent(display, -1, global.x(), global.y(), CurrentTime);
    XSync(display, False);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
}

// Where the meeting page's start button sits in the main window of a signed-in user, as this
// process lays out the same window with the program's style.
std::optional<QRect> startButtonInMainWindow(QSize &windowSize)
{
    Theme::applyApplicationStyle();
    shell_testing::ShellRig rig;
    AuthLoginResponse login;
    login.userId = userId;
    login.accessToken = QStringLiteral("acc");
    login.refreshToken = QStringLiteral("ref");
    login.accessExpiresAt = QStringLiteral("2099-01-01T00:00:00.000Z");
    login.refreshExpiresAt = login.accessExpiresAt;
    rig.app->authSession().handleLoginResponse(login);
    rig.app->authManager().adoptFromSession(rig.app->authSession());
    rig.state().setIsOnboarding(false);
    rig.app->setInitialPage(AppPage::meeting);
    rig.app->launch();
    QWidget *window = rig.app->mainWindow();
    if (!QTest::qWaitForWindowExposed(window))
        return std::nullopt;
    QAbstractButton *start = nullptr;
    waitUntil([&] {
        start = window->findChild<QAbstractButton *>(QStringLiteral("startButton"));
        return start && start->isVisible();
    });
    if (!start || !start->isVisible())
        return std::nullopt;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    windowSize = window->size();
    return QRect(start->mapTo(window, QPoint(0, 0)), start->size());
}

// A signed-in account in the desktop keyring of the test session, where the program looks for it;
// gone with this object, so that the other runs of the program find nobody signed in.
class KeyringAccount {
public:
    KeyringAccount()
    {
        SecureStore::setShared(&m_store);
        const QDateTime farFuture(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC);
        TokenStorage::save(AuthTokens{QStringLiteral("access-sig"), QStringLiteral("refresh-sig"), farFuture, farFuture});
    }
    ~KeyringAccount()
    {
        TokenStorage::clear();
        // What the program's sign-in bookkeeping added.
        for (const char *item : {"auth_email", "auth_name"})
            m_store.remove(QString::fromLatin1(item));
        SecureStore::setShared(nullptr);
    }

private:
    KeychainSecureStore m_store{BuildSettings::bundleId(), std::chrono::seconds(10)};
};

// One run of the program in a home of its own, against the loopback fakes, as a signed-in user.
class ProgramRun {
public:
    ProgramRun()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = home.path() + QLatin1Char('/') + QString::fromLatin1(name);
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QString::fromLatin1(name), folder);
        }
        // The sound server of the test session, which the program would look for in its own
        // runtime folder.
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/native"));
        env.insert(QStringLiteral("TALWEN_API_BASE_URL"), backend.baseUrl().toString());
        env.insert(QStringLiteral("TALWEN_PAY_URL"), backend.baseUrl().toString());
        env.insert(QStringLiteral("TALWEN_STT_URL"), recognition.url().toString());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);

        QJsonObject quota{{"totalSeconds", 0},
                          {"monthlySeconds", 0},
                          {"modeSeconds", QJsonObject{{"direct", 0}, {"translate", 0}, {"polish", 0}}},
                          {"plan", "pro"},
                          {"monthKey", "2026-03"},
                          {"registered", true}};
        backend.route("GET", "/quota", ScriptedResponse::json(200, quota));
        backend.route("GET", "/auth/me",
                      ScriptedResponse::json(200, QJsonObject{{"userId", userId},
                                                              {"primaryEmail", "sig@example.com"},
                                                              {"displayName", "Sig"},
                                                              {"plan", "pro"},
                                                              {"monthlySeconds", 0},
                                                              {"modeSeconds", QJsonObject{{"direct", 0}, {"translate", 0}, {"polish", 0}}},
                                                              {"monthKey", "2026-03"},
                                                              {"totalSeconds", 0},
                                                              {"linkedIdentities", QJsonArray()}}));

        // The account a sign-in left behind: the user's id and a finished onboarding.
        UserDefaults defaults(home.path() + QStringLiteral("/XDG_CONFIG_HOME/talwen/defaults.json"));
        defaults.setString(QStringLiteral("userId"), userId);
        defaults.setBool(QStringLiteral("hasCompletedOnboarding"), true);
    }
    ~ProgramRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    bool start(const QStringList &arguments)
    {
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/talwen"), arguments);
        return process.waitForStarted(5000);
    }

    // Sends `signalNumber` and waits (serving the fakes) at most `limit` for the exit; the time it
    // took, or nothing when the program still runs.
    std::optional<qint64> endWith(int signalNumber, std::chrono::milliseconds limit)
    {
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(process.processId()), signalNumber);
        if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, limit))
            return std::nullopt;
        return clock.elapsed();
    }

    // The texts of the meeting files the program wrote.
    QStringList meetingFiles() const
    {
        QStringList texts;
        QDirIterator it(home.path() + QStringLiteral("/XDG_DATA_HOME/talwen/meetings"), {QStringLiteral("*.json")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                texts << QString::fromUtf8(file.readAll());
        }
        return texts;
    }

    KeyringAccount account;
    QTemporaryDir home;
    fakes::FakeProductBackend backend;
    fakes::FakeMeetingSessionApi meetingApi{backend};
    FakeRecognitionService recognition;
    QProcess process;
};

class QuitOnSignal : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb")
            GTEST_SKIP() << "needs the test display";
        if (!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/talwen")))
            GTEST_SKIP() << "the program is not built";
    }
};

TEST_F(QuitOnSignal, ARunningMeetingIsSavedAndTheProgramExitsCleanly)
{
    QSize mainWindowSize;
    const std::optional<QRect> startButton = startButtonInMainWindow(mainWindowSize);
    ASSERT_TRUE(startButton) << "the start button was not laid out";

    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGINT");
        ProgramRun run;
        ProductLog log;
        ASSERT_TRUE(run.start({QStringLiteral("--page"), QStringLiteral("meeting")}));
        ASSERT_TRUE(waitUntil([&] { return log.contains("Setup complete - ") && log.contains("Main window page: meeting"); }, 15s))
            << log.text().toStdString();
        std::optional<QRect> window;
        ASSERT_TRUE(waitUntil([&] { return (window = clientArea(run.process.processId(), "Talwen")).has_value(); }, 10s));
        EXPECT_EQ(window->size(), mainWindowSize);
        {
            X11InputLock lock;
            // A click that comes before the page is drawn is lost: try again, a few times, until
            // the meeting connects to the recognition service. (The key requests alone do not
            // tell: the dictation's key is fetched ahead of time as well.)
            for (int attempt = 0; attempt < 4 && run.recognition.connections().isEmpty(); ++attempt) {
                clickAt(window->topLeft() + startButton->center());
                waitUntil([&] { return !run.recognition.connections().isEmpty(); }, 3s);
            }
        }
        ASSERT_EQ(run.recognition.connections().size(), 1) << log.text().toStdString();
        ASSERT_TRUE(waitUntil([&] { return run.recognition.connections().last().config.has_value(); }, 10s));

        const int connection = int(run.recognition.connections().size()) - 1;
        run.recognition.send(connection, FakeRecognitionService::resultMessage(
                                             {FakeRecognitionService::finalToken(QStringLiteral("Good morning, everyone."), 0, 1200,
                                                                                 QStringLiteral("1"), QStringLiteral("en"))}));
        run.recognition.send(connection, FakeRecognitionService::resultMessage(
                                             {FakeRecognitionService::finalToken(QStringLiteral("Shall we begin?"), 1400, 2300,
                                                                                 QStringLiteral("2"), QStringLiteral("en"))}));
        ASSERT_TRUE(waitUntil([&] { return log.text().count("MeetingWS: finalChunk speakerId=") == 2; }, 10s))
            << log.text().toStdString();
        ASSERT_TRUE(run.meetingFiles().isEmpty()) << "the file is written by the stop, not before";

        const std::optional<qint64> exitMs = run.endWith(signalNumber, 5s);
        ASSERT_TRUE(exitMs) << "still running 5 s after the signal\n" << log.text().toStdString();
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process.exitCode(), 0);
        const QStringList files = run.meetingFiles();
        ASSERT_EQ(files.size(), 1) << log.text().toStdString();
        EXPECT_TRUE(files.first().contains(QStringLiteral("Good morning, everyone."))) << files.first().toStdString();
        EXPECT_TRUE(files.first().contains(QStringLiteral("Shall we begin?"))) << files.first().toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Quit: stopped meeting")));
        EXPECT_EQ(log.text().count("Quit: stopped "), 1);
    }
}

TEST_F(QuitOnSignal, WithNothingRunningTheProgramExitsAtOnce)
{
    ProgramRun run;
    ProductLog log;
    ASSERT_TRUE(run.start({}));
    ASSERT_TRUE(waitUntil([&] { return log.contains("Setup complete - "); }, 15s)) << log.text().toStdString();

    const std::optional<qint64> exitMs = run.endWith(SIGTERM, 5s);
    ASSERT_TRUE(exitMs) << log.text().toStdString();
    EXPECT_LT(*exitMs, 2000) << "nothing to wait for";
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Quit: received SIGTERM")));
    EXPECT_TRUE(log.contains(QStringLiteral("Quit: stopped nothing")));
}

// Whether process `pid` has a handler of its own for `signalNumber`.
bool catchesSignal(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    }
    return false;
}

#pragma push_macro("Status")
#undef Status // Xlib's, in the way of the task's status type

// What the program changed just before it was asked to end is in the settings file afterwards,
// also what it still writes behind: here the call list, which the launch sweep changes (a call
// that went stale while the program was closed fails) and which is a few MiB long.
TEST_F(QuitOnSignal, TheLastChangesAreInTheSettingsFileAfterTheQuit)
{
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGINT");
        ProgramRun run;
        const QString path = run.home.path() + QStringLiteral("/XDG_CONFIG_HOME/talwen/defaults.json");
        const ReferenceDate now = ReferenceDate::now();
        QList<OutboundTask> tasks;
        OutboundTask stale;
        stale.id = QUuid::createUuid();
        stale.title = QStringLiteral("stale call");
        stale.phoneNumber = QStringLiteral("+1 555 0100");
        stale.status = OutboundTask::Status::calling;
        stale.callId = QStringLiteral("call-stale");
        stale.createdAt = now.addingSeconds(-700);
        stale.calledAt = now.addingSeconds(-600);
        tasks << stale;
        for (int i = 0; i < 40; ++i) {
            OutboundTask done;
            done.id = QUuid::createUuid();
            done.title = QStringLiteral("finished %1").arg(i);
            done.phoneNumber = QStringLiteral("+1 555 0101");
            done.status = OutboundTask::Status::done;
            done.createdAt = now.addingSeconds(-7200);
            done.summary = QStringLiteral("已确认预约。").repeated(10000);
            tasks << done;
        }
        UserDefaults(path).setData(OutboundTaskStore::kDefaultsKey,
                                   QJsonDocument(OutboundTask::listToJson(tasks)).toJson(QJsonDocument::Compact));

        ProductLog log;
        ASSERT_TRUE(run.start({}));
        // The signal comes as soon as the program handles it, while the list is still being
        // written: only the flush on the way out gets it into the file.
        ASSERT_TRUE(waitUntil([&] { return catchesSignal(run.process.processId(), signalNumber); }, 15s));
        const std::optional<qint64> exitMs = run.endWith(signalNumber, 10s);
        ASSERT_TRUE(exitMs) << log.text().toStdString();
        EXPECT_EQ(run.process.exitCode(), 0);
        EXPECT_TRUE(log.contains(QStringLiteral("Quit: stopped nothing")));

        const auto data = UserDefaults(path).dataValue(OutboundTaskStore::kDefaultsKey);
        ASSERT_TRUE(data);
        const auto stored = OutboundTask::listFromJson(QJsonDocument::fromJson(*data).array());
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->size(), tasks.size());
        EXPECT_EQ(stored->first().id, stale.id);
        EXPECT_EQ(stored->first().status, OutboundTask::Status::failed);
        EXPECT_TRUE(stored->first().summary.has_value());
        EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("userId")), userId);
    }
}

#pragma pop_macro("Status")

// A call backend that floods a running call's event socket without pause: the signal still ends
// the program well within the quit's time limit, and the call is left running in the file, to be
// watched again at the next start.
TEST_F(QuitOnSignal, ACallBackendFloodingARunningCallDoesNotHoldTheQuit)
{
    fakes::FloodingEventPeer flood;
    ProgramRun run;
    QProcessEnvironment environment = run.process.processEnvironment();
    environment.insert(QStringLiteral("TALWEN_PHONE_BASE_URL"), flood.httpBaseUrl().toString());
    run.process.setProcessEnvironment(environment);
    const QString defaultsPath = run.home.path() + QStringLiteral("/XDG_CONFIG_HOME/talwen/defaults.json");
    OutboundTask running;
    running.id = QUuid::createUuid();
    running.title = QStringLiteral("running");
    running.phoneNumber = QStringLiteral("+1 555 0100");
    // (Xlib defines the word Status: the states are named by their text here.)
    running.status = *OutboundTask::statusFromText(QStringLiteral("calling"));
    running.callId = QStringLiteral("call_flood");
    running.createdAt = ReferenceDate::now();
    running.calledAt = running.createdAt;
    running.connectedAt = running.createdAt;
    {
        UserDefaults defaults(defaultsPath);
        defaults.setData(OutboundTaskStore::kDefaultsKey,
                         QJsonDocument(OutboundTask::listToJson({running})).toJson(QJsonDocument::Compact));
    }

    ProductLog log;
    ASSERT_TRUE(run.start({}));
    ASSERT_TRUE(waitUntil([&] { return log.contains("Setup complete - ") && flood.upgrades() == 1; }, 15s))
        << log.text().toStdString();
    // Well into the flood.
    const qint64 before = flood.eventsSent();
    ASSERT_TRUE(waitUntil([&] { return flood.eventsSent() > before + 100000; }, 15s));

    const std::optional<qint64> exitMs = run.endWith(SIGTERM, 15s);
    ASSERT_TRUE(exitMs) << "still running 15 s after the signal\n" << log.text().right(3000).toStdString();
    std::cout << "[ measure ] exit under a flood: " << *exitMs << " ms" << std::endl;
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return flood.connectionEnded(); }, 5s));
    EXPECT_TRUE(log.contains(QStringLiteral("Quit: stopped nothing")));

    UserDefaults reread(defaultsPath);
    const auto data = reread.dataValue(OutboundTaskStore::kDefaultsKey);
    ASSERT_TRUE(data);
    const auto tasks = OutboundTask::listFromJson(QJsonDocument::fromJson(*data).array());
    ASSERT_TRUE(tasks && tasks->size() == 1);
    EXPECT_EQ(OutboundTask::statusText(tasks->first().status), QStringLiteral("calling"));
}

} // namespace
