// A whole dictation on the real X11 path: another process shows a focused line edit, the session
// records from the fake microphone, hears the fake recognition service, has the transcript
// polished by the fake backend, and the shared text inserter pastes the result into that line
// edit through the clipboard and XTest, then gives the clipboard back what it held. Also a
// dictation that ends the quota, whose main window must not come forward before its text is in.
#include "AppShell/ShellRig.h"
#include "App/MainWindowPresenter.h"
#include "Core/TextInserter.h"
#include "Core/TranscriptionSession.h"
#include "support/DebugLogCapture.h"
#include "support/DictationRig.h"
#include "support/X11InputLock.h"
#include "support/X11PasteTarget.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

using namespace std::chrono_literals;
using namespace testing_support;

namespace {

[[maybe_unused]] ::testing::Environment *const pasteTargetEnvironment =
    ::testing::AddGlobalTestEnvironment(new PasteTargetEnvironment);

TEST(X11DictationTest, APolishedDictationLandsInTheFocusedWindowAndTheClipboardComesBack)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X11 display (QT_QPA_PLATFORM=xcb)";

    // Keys injected by other test programs on this display would land in the target too.
    X11InputLock lock;
    TextInserter &inserter = TextInserter::shared();
    QStringList failures;
    QObject::connect(&inserter, &TextInserter::pasteFailed, [&](const QString &message) { failures.append(message); });

    DictationRig rig(DictationRig::Time::real);
    rig.state.setSoundEnabled(false);
    rig.backend.route("POST", "/polish-plus",
                      fakes::ScriptedResponse::json(200, QJsonObject{{"text", "Hello, 世界."}}));
    rig.recognition.setScriptAfterFinalize(
        {{20, R"({"tokens":[{"text":" world","is_final":true,"end_ms":1300}]})"}});

    PasteTargetProcess target(QStringLiteral("X11DictationTest.*"));
    ASSERT_TRUE(target.process.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return target.saw("ready"); }, 10s)) << "the target never had the focus";
    const QMap<QString, QByteArray> before = target.clipboard();
    ASSERT_EQ(before.value(pasteTargetCustomFormat), QByteArray("\x00\x01raw", 5));

    DebugLogCapture log;
    TranscriptionSession::Seams seams = rig.seams();
    seams.textInserter = &inserter;
    seams.socketTiming.reset(); // the standard finalising waits
    TranscriptionSession session(rig.state, rig.engine, &rig.keyCache, seams);
    inserter.saveTargetApp();
    runSync(session.start(TranscriptionMode::polish));
    rig.input->play(FakeAudioInput::tone(300, 0.5, {48000, 2}));
    ASSERT_TRUE(rig.waitForConfig());
    rig.sendFinal(QStringLiteral("hello"), 800);
    ASSERT_TRUE(waitUntil([&] { return rig.state.currentTranscript() == QStringLiteral("hello"); }));
    ASSERT_TRUE(waitUntil([&] { return rig.state.recordingDuration() > 0.2; }));

    runSync(session.stop(), 15s);
    EXPECT_EQ(rig.state.currentTranscript(), QStringLiteral("Hello, 世界."));
    EXPECT_TRUE(waitUntil([&] { return target.text == QStringLiteral("Hello, 世界."); }, 5s))
        << "the line edit holds: " << target.text.toStdString();

    const auto polish = rig.backend.requestsTo("POST", "/polish-plus");
    ASSERT_EQ(polish.size(), 1);
    EXPECT_EQ(polish[0].json()["text"], "hello world") << "the final words after the finalize request count";
    EXPECT_FALSE(rig.recognition.connections()[0].binaryFrames.isEmpty());

    QClipboard *clipboard = QGuiApplication::clipboard();
    EXPECT_TRUE(waitUntil([&] { return clipboard->ownsClipboard() && clipboard->text() == QStringLiteral("held before ✓"); }, 5s));
    const QMap<QString, QByteArray> after = target.clipboardOnceItHolds(
        before, {QStringLiteral("text/plain"), QStringLiteral("text/html"), pasteTargetCustomFormat});
    EXPECT_EQ(after.value(QStringLiteral("text/plain")), before.value(QStringLiteral("text/plain")));
    EXPECT_EQ(after.value(QStringLiteral("text/html")), before.value(QStringLiteral("text/html")));
    EXPECT_EQ(after.value(pasteTargetCustomFormat), before.value(pasteTargetCustomFormat));
    EXPECT_EQ(target.text, QStringLiteral("Hello, 世界.")) << "nothing pasted a second time";
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_FALSE(rig.state.errorMessage());
    EXPECT_TRUE(waitUntil([&] { return rig.backend.requestsTo("POST", "/usage").size() == 1; }));
    EXPECT_TRUE(log.contains(QStringLiteral("polish text inserted (10 chars)")));
    EXPECT_TRUE(log.contains(QStringLiteral("TextInserter: Cmd+V posted")));
}

// Stands in for the main window: a focusable window of this process that comes forward and takes
// the focus, as the real one does.
class ActivatingMainWindow final : public MainWindowPresenter {
public:
    explicit ActivatingMainWindow(QLineEdit &window)
        : m_window(window)
    {
    }
    void bringForward() override
    {
        m_window.show();
        m_window.raise();
        m_window.activateWindow();
    }

private:
    QLineEdit &m_window;
};

TEST(X11DictationTest, AtTheQuotaEndTheTextLandsBeforeTheMainWindowComesForward)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X11 display (QT_QPA_PLATFORM=xcb)";

    X11InputLock lock;
    QLineEdit mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Talwen"));
    shell_testing::ShellRig rig(shell_testing::ShellRig::Microphone::fake, shell_testing::ShellRig::Keyboard::desktop,
                                [&mainWindow](SessionController::Environment &env) {
                                    env.mainWindow = std::make_unique<ActivatingMainWindow>(mainWindow);
                                });
    QJsonObject exhausted = shell_testing::quotaAnswer(true, "pro");
    exhausted.insert("bucketExhausted", true);
    rig.backend.route("POST", "/usage", fakes::ScriptedResponse::json(200, exhausted));
    rig.setUpAndSettle();
    rig.state().setUserPlan(UserPlan::pro);
    rig.state().setUserQuota(shell_testing::registeredQuota(UserPlan::pro, 3000));
    rig.backend.route("GET", "/quota", fakes::ScriptedResponse::json(200, shell_testing::registeredAnswer("pro", 50)));
    rig.state().setCurrentMode(TranscriptionMode::direct);

    PasteTargetProcess target(QStringLiteral("X11DictationTest.*"));
    ASSERT_TRUE(target.process.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return target.saw("ready"); }, 10s)) << "the target never had the focus";
    const QMap<QString, QByteArray> before = target.clipboard();
    ASSERT_EQ(before.value(pasteTargetCustomFormat), QByteArray("\x00\x01raw", 5));

    DebugLogCapture log;
    rig.startAndConnect();
    rig.input->play(FakeAudioInput::tone(300, 0.5, {48000, 2}));
    // Recorded time gives the dictation a length, and with it the usage report that ends the quota.
    ASSERT_TRUE(waitUntil([&] { return rig.state().recordingDuration() > 0.2; }));
    QJsonObject token{{"text", "at the quota's end"}, {"is_final", true}, {"end_ms", 800}};
    rig.recognition.send(0, "{\"tokens\":[" + QJsonDocument(token).toJson(QJsonDocument::Compact) + "]}");
    ASSERT_TRUE(waitUntil([&] { return !rig.state().currentTranscript().isEmpty(); }));
    runSync(rig.controller().stopRecording(), 15s);

    // The controller's waits run on the rig's virtual clock.
    ASSERT_TRUE(waitUntil([&] {
        rig.timers->advance(10ms);
        return !rig.paymentPages().isEmpty();
    })) << log.text().toStdString();
    EXPECT_TRUE(waitUntil([&] { return target.text == QStringLiteral("at the quota's end"); }, 5s))
        << "the line edit holds: " << target.text.toStdString();
    EXPECT_TRUE(mainWindow.text().isEmpty()) << "the paste reached the main window";
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_EQ(rig.state().quotaExhaustedBucket(), QuotaBucket::voice);

    QClipboard *clipboard = QGuiApplication::clipboard();
    EXPECT_TRUE(clipboard->ownsClipboard() && clipboard->text() == QStringLiteral("held before ✓"));
    const QMap<QString, QByteArray> after =
        target.clipboardOnceItHolds(before, {QStringLiteral("text/plain"), pasteTargetCustomFormat});
    EXPECT_EQ(after.value(QStringLiteral("text/plain")), before.value(QStringLiteral("text/plain")));
    EXPECT_EQ(after.value(pasteTargetCustomFormat), before.value(pasteTargetCustomFormat));
}

} // namespace
