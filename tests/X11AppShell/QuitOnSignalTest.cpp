// The real program ended by the signals of a logout, a shutdown or a terminal: it runs its quit
// routine, so a running meeting is stopped and saved, and it exits with status 0.
#include "X11AppShell/ProductLog.h"
#include "X11AppShell/RealProgram.h"

#include "AppShell/ShellRig.h"
#include "Core/CallTextBounds.h"
#include "Core/OutboundTaskStore.h"
#include "Models/OutboundTask.h"
#include "Network/AuthLoginResponse.h"
#include "Platform/UserDefaults.h"
#include "UI/Common/Theme.h"
#include "UI/Main/AppPage.h"
#include "fakes/FakeCallBackend.h"
#include "fakes/FakeMeetingSessionApi.h"
#include "fakes/FloodingEventPeer.h"
#include "fakes/FakeProductBackend.h"
#include "fakes/FakeRecognitionService.h"
#include "support/RunSync.h"
#include "support/X11InputLock.h"
#include "support/X11ClientArea.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QScrollBar>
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

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <iostream>
#include <optional>

using fakes::ScriptedResponse;
using testing_support::waitUntil;
using testing_support::x11ClientArea;
using namespace std::chrono_literals;

namespace {

const QString userId = QStringLiteral("user-sig-1");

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

// Where the button named `name` sits on `page` in the main window of a signed-in user, as this
// process lays out the same window with the program's style; with the page scrolled to its end
// when `scrolledToEnd`.
std::optional<QRect> buttonInMainWindow(AppPage page, const QString &name, QSize &windowSize, bool scrolledToEnd = false)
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
    rig.app->setInitialPage(page);
    rig.app->launch();
    QWidget *window = rig.app->mainWindow();
    if (!QTest::qWaitForWindowExposed(window))
        return std::nullopt;
    QAbstractButton *button = nullptr;
    waitUntil([&] {
        button = window->findChild<QAbstractButton *>(name);
        return button && button->isVisible();
    });
    if (!button || !button->isVisible())
        return std::nullopt;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (scrolledToEnd) {
        for (QWidget *up = button->parentWidget(); up; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(up))
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (button->visibleRegion().isEmpty())
            return std::nullopt;
    }
    windowSize = window->size();
    return QRect(button->mapTo(window, QPoint(0, 0)), button->size());
}

// Turns the mouse wheel down `notches` times at `global`.
void wheelDownAt(QPoint global, int notches)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    XTestFakeMotionEvent(display, -1, global.x(), global.y(), CurrentTime);
    for (int i = 0; i < notches; ++i) {
        XTestFakeButtonEvent(display, 5, True, CurrentTime);
        XTestFakeButtonEvent(display, 5, False, CurrentTime);
    }
    XSync(display, False);
    XCloseDisplay(display);
}

// One run of the program in a home of its own, against the loopback fakes, as a signed-in user.
class ProgramRun {
public:
    ProgramRun()
    {
        QProcessEnvironment env = real_program::environment(home.path(), backend.baseUrl());
        // The sound server of the test session, which the program would look for in its own
        // runtime folder.
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/native"));
        env.insert(QStringLiteral("TALWEN_STT_URL"), recognition.url().toString());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);

        real_program::signInOnThePro(backend, home.path(), userId, QStringLiteral("Sig"), QStringLiteral("sig@example.com"));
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
        process.start(real_program::path(), arguments);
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

    real_program::LogLock logLock;
    real_program::KeyringAccount account{QStringLiteral("sig")};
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
        if (!QFile::exists(real_program::path()))
            GTEST_SKIP() << "the program is not built";
    }
};

TEST_F(QuitOnSignal, ARunningMeetingIsSavedAndTheProgramExitsCleanly)
{
    QSize mainWindowSize;
    const std::optional<QRect> startButton = buttonInMainWindow(AppPage::meeting, QStringLiteral("startButton"), mainWindowSize);
    ASSERT_TRUE(startButton) << "the start button was not laid out";

    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGINT");
        ProgramRun run;
        ProductLog log;
        ASSERT_TRUE(run.start({QStringLiteral("--page"), QStringLiteral("meeting")}));
        ASSERT_TRUE(waitUntil([&] { return log.contains("Setup complete - ") && log.contains("Main window page: meeting"); }, 15s))
            << log.text().toStdString();
        std::optional<QRect> window;
        ASSERT_TRUE(waitUntil([&] { return (window = x11ClientArea(run.process.processId(), "Talwen")).has_value(); }, 10s));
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

#pragma push_macro("Status")
#undef Status // Xlib's, in the way of the task's status type

// A long call list (an eighth of the store's bound), every text within its own bound, so that the
// launch cuts nothing: `first`, then finished calls with full transcripts. Writing it takes a good
// part of a second even on a quick machine.
QList<OutboundTask> largeCallList(const OutboundTask &first)
{
    const ReferenceDate now = ReferenceDate::now();
    const QString longText = QStringLiteral("已确认预约。").repeated(CallTextBounds::longText / 6 + 1).left(CallTextBounds::longText - 1);
    const int turns = int(CallTextBounds::transcriptCharacters / longText.size());
    QList<OutboundTask> tasks{first};
    qsizetype bytes = 0;
    // (A task's texts count three bytes a character once saved.)
    const qsizetype perTask = qsizetype(longText.size()) * (turns + 2) * 3;
    for (int i = 0; bytes + perTask < CallTextBounds::taskListBytes / 8; ++i) {
        OutboundTask done;
        done.id = QUuid::createUuid();
        done.title = QStringLiteral("finished %1").arg(i);
        done.phoneNumber = QStringLiteral("+1 555 0101");
        done.status = OutboundTask::Status::done;
        done.createdAt = now.addingSeconds(-7200 - i);
        done.summary = longText;
        done.summaryTranslated = longText;
        for (int t = 0; t < turns; ++t)
            done.transcript.append(OutboundTask::Turn{QUuid::createUuid(), OutboundTask::Speaker::ai, longText, std::nullopt, done.createdAt});
        tasks << done;
        bytes += perTask;
    }
    return tasks;
}

// A call's report changes the call list, which is written behind, on a thread of its own; the
// list is large, and the program is asked to end as soon as the report is in, before that write
// can be done. The report is in the settings file afterwards all the same, whether the program is
// ended by a signal or by its own Quit button: the settings still being written reach the file
// before the process ends.
TEST_F(QuitOnSignal, TheLastChangesAreInTheSettingsFileAfterTheQuit)
{
    QSize mainWindowSize;
    const std::optional<QRect> quitButton = buttonInMainWindow(AppPage::settings, QStringLiteral("quitButton"), mainWindowSize, true);
    ASSERT_TRUE(quitButton) << "the quit button was not laid out";

    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "the Quit button" : "SIGTERM");
        fakes::FakeCallBackend callBackend;
        ProgramRun run;
        QProcessEnvironment environment = run.process.processEnvironment();
        environment.insert(QStringLiteral("TALWEN_PHONE_BASE_URL"), callBackend.baseUrl().toString());
        run.process.setProcessEnvironment(environment);
        const QString path = run.home.path() + QStringLiteral("/XDG_CONFIG_HOME/talwen/defaults.json");
        OutboundTask running;
        running.id = QUuid::createUuid();
        running.title = QStringLiteral("running call");
        running.phoneNumber = QStringLiteral("+1 555 0100");
        running.status = OutboundTask::Status::calling;
        running.callId = QStringLiteral("call-") + OutboundTask::idText(QUuid::createUuid());
        running.createdAt = ReferenceDate::now();
        running.calledAt = running.createdAt;
        running.connectedAt = running.createdAt;
        const QList<OutboundTask> tasks = largeCallList(running);
        const QByteArray list = QJsonDocument(OutboundTask::listToJson(tasks)).toJson(QJsonDocument::Compact);
        ASSERT_LT(list.size(), CallTextBounds::taskListBytes) << "the list must be kept whole";
        UserDefaults(path).setData(OutboundTaskStore::kDefaultsKey, list);

        ProductLog log;
        ASSERT_TRUE(run.start({QStringLiteral("--page"), QStringLiteral("settings")}));
        ASSERT_TRUE(waitUntil([&] { return log.contains("Setup complete - ") && callBackend.isEventSocketOpen(running.callId); }, 30s))
            << log.text().toStdString();
        std::optional<QRect> window;
        if (byButton) {
            ASSERT_TRUE(waitUntil([&] { return (window = x11ClientArea(run.process.processId(), "Talwen")).has_value(); }, 10s));
            ASSERT_EQ(window->size(), mainWindowSize);
        }
        std::optional<X11InputLock> input;
        if (byButton) {
            input.emplace();
            // To the end of the page, where the button is.
            wheelDownAt(window->center(), 60);
        }
        callBackend.pushEvent(running.callId, fakes::EventFrame::json(QJsonObject{{"type", "call_complete"},
                                                                                  {"outcome", "success"},
                                                                                  {"summary", "Booked for Friday"}}));
        // The report is stored (and its write behind starts) right after this line, in the same
        // turn of the program's event loop, so before the quit is acted on.
        ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("[%1] call_complete outcome=success").arg(running.callId)); }, 10s)) << log.text().toStdString();
        if (byButton) {
            // A click that comes before the page has scrolled to its end is lost: scroll and try
            // again, a few times.
            for (int attempt = 0; attempt < 4 && run.process.state() != QProcess::NotRunning; ++attempt) {
                if (attempt > 0)
                    wheelDownAt(window->center(), 60);
                clickAt(window->topLeft() + quitButton->center());
                waitUntil([&] { return run.process.state() == QProcess::NotRunning; }, 5s);
            }
            ASSERT_TRUE(waitUntil([&] { return run.process.state() == QProcess::NotRunning; }, 15s)) << log.text().toStdString();
            input.reset();
        } else {
            ASSERT_TRUE(run.endWith(SIGTERM, 15s)) << log.text().toStdString();
        }
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process.exitCode(), 0);
        EXPECT_TRUE(log.contains(QStringLiteral("Quit: stopped nothing")));

        const UserDefaults written(path);
        const auto data = written.dataValue(OutboundTaskStore::kDefaultsKey);
        ASSERT_TRUE(data);
        const auto stored = OutboundTask::listFromJson(QJsonDocument::fromJson(*data).array());
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->size(), tasks.size());
        EXPECT_EQ(stored->first().id, running.id);
        EXPECT_EQ(stored->first().status, OutboundTask::Status::done) << "the report is lost";
        EXPECT_EQ(stored->first().summary, QStringLiteral("Booked for Friday"));
        EXPECT_EQ(stored->last().transcript, tasks.last().transcript);
        EXPECT_EQ(written.stringValue(QStringLiteral("userId")), userId);
    }
}

#pragma pop_macro("Status")

// A call backend that floods a running call's event socket without pause: once the quit begins
// the program reads nothing more from it and ends soon after, and the call is left running in the
// file, to be watched again at the next start.
//
// The time from the signal to the end is no measure of that: the program hears the signal only
// once it is through the events it had already read, with or without the guard (up to 11 s with
// it on a loaded machine, so the quit line is given 30 s). What tells is what comes after the quit
// line ("Quit: stopped ..."), which is written after the guard has dropped the socket:
// - the flood takes no more events: before it hears of the reset it may still queue what its
//   socket holds (256 KiB of 64-byte events, written 256 at a time: under 4,400), nothing after;
// - the program exits within 3 s of the line. Measured from the line to the exit on an 8-core
//   machine that ran several full builds at once (load 25-35), 8 runs each: 0.15-0.25 s with the
//   guard, and 0.04-0.9 s (13 runs) with twelve busy loops and a writer syncing 500 MB files
//   added (load 35-55), no event sent after the line in any run; without the guard 9.2-11.9 s,
//   and 10.6 s to over 30 s under the added load, as the program works through the megabytes of
//   events it read after the line, while the flood sends another 60,000-120,000 events.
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

    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(run.process.processId()), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("Quit: stopped ")); }, 30s))
        << "no quit 30 s after the signal\n" << log.text().right(3000).toStdString();
    const qint64 quitLineMs = clock.elapsed();
    const qint64 sentAtQuitLine = flood.eventsSent();
    ASSERT_TRUE(waitUntil([&] { return run.process.state() == QProcess::NotRunning; }, 15s))
        << "still running 15 s after the quit line\n" << log.text().right(3000).toStdString();
    const qint64 exitMs = clock.elapsed();
    const qint64 sentAfterQuitLine = flood.eventsSent() - sentAtQuitLine;
    std::cout << "[ measure ] under a flood: quit line " << quitLineMs << " ms after the signal, exit "
              << exitMs - quitLineMs << " ms after the line; " << sentAfterQuitLine
              << " events sent after the line" << std::endl;
    EXPECT_LE(sentAfterQuitLine, 5000) << "the socket was still read after the quit began";
    EXPECT_LT(exitMs - quitLineMs, 3000) << "the quit was held after it began";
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
