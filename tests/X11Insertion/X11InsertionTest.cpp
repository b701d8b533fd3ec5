// The paste on the real X11 path: another process shows a focused line edit, the shared text
// inserter pastes into it through the clipboard and XTest, and the clipboard gets back what the
// other process had put on it. The other process is this same program, started with an
// environment variable that makes it the paste target instead of running tests.
#include "Utilities/DebugLog.h"
#include "Core/TextInserter.h"
#include "Platform/Linux/QtClipboard.h"
#include "Platform/Linux/X11ApplicationWorkspace.h"
#include "Platform/Linux/XTestPasteKeyPoster.h"
#include "support/VirtualTimerSource.h"
#include "support/RunSync.h"
#include "support/X11InputLock.h"
#include "support/X11PasteTarget.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace std::chrono_literals;
using testing_support::waitUntil;

namespace {

using testing_support::onX11;
using testing_support::PasteTargetEnvironment;
const QString customFormat = testing_support::pasteTargetCustomFormat;

[[maybe_unused]] ::testing::Environment *const pasteTargetEnvironment =
    ::testing::AddGlobalTestEnvironment(new PasteTargetEnvironment);

// The filter only needs to select some test, or no environment is set up in the target.
class TargetProcess : public testing_support::PasteTargetProcess {
public:
    TargetProcess()
        : PasteTargetProcess(QStringLiteral("X11InsertionTest.*"))
    {
    }
};

QStringList logMessages()
{
    QFile file(debugLogPath());
    QStringList messages;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            messages.append(line.section(QStringLiteral(" +0000: "), 1));
    }
    return messages;
}

TEST(X11InsertionTest, PastesIntoTheFocusedWindowOfAnotherProcessAndPutsTheClipboardBack)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X11 display (QT_QPA_PLATFORM=xcb)";

    // Keys injected by other test programs on this display would land in the target too.
    X11InputLock lock;
    // Created first, so that the target's activation is seen.
    TextInserter &inserter = TextInserter::shared();
    QStringList failures;
    QObject::connect(&inserter, &TextInserter::pasteFailed, [&](const QString &message) { failures.append(message); });

    TargetProcess target;
    ASSERT_TRUE(target.process.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return target.saw("ready"); }, 10s)) << "the target never had the focus";
    const auto targetPid = qint32(target.process.processId());
    ASSERT_TRUE(waitUntil([&] { return inserter.lastExternalAppPID() == targetPid; }, 5s))
        << "the activation of the target was not seen";

    const QMap<QString, QByteArray> before = target.clipboard();
    ASSERT_EQ(before.value(customFormat), QByteArray("\x00\x01raw", 5));

    inserter.saveTargetApp();
    EXPECT_EQ(inserter.targetAppPID(), targetPid);
    inserter.queue(QStringLiteral("hello "));
    inserter.queue(QStringLiteral("世界"));
    inserter.flushNow();

    EXPECT_TRUE(waitUntil([&] { return target.text == QStringLiteral("hello 世界"); }, 5s))
        << "the line edit holds: " << target.text.toStdString();

    // Back to the state before the paste once the restore has run: every format of the old
    // contents, now served by us.
    QClipboard *clipboard = QGuiApplication::clipboard();
    EXPECT_TRUE(waitUntil([&] { return clipboard->ownsClipboard() && clipboard->text() == QStringLiteral("held before ✓"); }, 5s));
    const QMap<QString, QByteArray> after =
        target.clipboardOnceItHolds(before, {QStringLiteral("text/plain"), QStringLiteral("text/html"), customFormat});
    EXPECT_EQ(after.value(QStringLiteral("text/plain")), before.value(QStringLiteral("text/plain")));
    EXPECT_EQ(after.value(QStringLiteral("text/html")), before.value(QStringLiteral("text/html")));
    EXPECT_EQ(after.value(customFormat), before.value(customFormat));
    EXPECT_EQ(target.text, QStringLiteral("hello 世界")) << "nothing pasted a second time";
    EXPECT_TRUE(failures.isEmpty());

    const QStringList log = logMessages();
    const QString pid = QString::number(targetPid);
    auto hasLine = [&](const QString &prefix, const QString &suffix) {
        for (const QString &line : log) {
            if (line.startsWith(prefix) && line.endsWith(suffix) && line.size() > prefix.size() + suffix.size()
                && !line.contains(QStringLiteral(" = ? ")))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(hasLine(QStringLiteral("TextInserter: target app = "), QStringLiteral(" pid=") + pid))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(hasLine(QStringLiteral("TextInserter: pasting 8 chars into "), QStringLiteral(" (pid ") + pid + QLatin1Char(')')))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("TextInserter: Cmd+V posted")));
}

// A held modifier (the end of a hotkey chord) would turn Control+V into another shortcut; and a
// copy made by another application between the paste and the restore must survive. Time is
// driven by hand so that the copy lands between the two for certain.
TEST(X11InsertionTest, HeldModifiersAreReleasedAndACopyMadeAfterThePasteIsKept)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X11 display (QT_QPA_PLATFORM=xcb)";
    X11InputLock lock;
    auto timers = std::make_shared<VirtualTimerSource>();
    TextInserter inserter(std::make_shared<QtClipboard>(), std::make_shared<XTestPasteKeyPoster>(),
                          std::make_shared<X11ApplicationWorkspace>(), timers);

    TargetProcess target;
    ASSERT_TRUE(target.process.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return target.saw("ready"); }, 10s)) << "the target never had the focus";

    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
    XTestFakeKeyEvent(display, alt, True, CurrentTime);
    XSync(display, False);

    inserter.queue(QStringLiteral("kept ✓"));
    inserter.flushNow();
    timers->advance(TextInserter::keyDelay);
    const bool pasted = waitUntil([&] { return target.text == QStringLiteral("kept ✓"); }, 5s);
    XTestFakeKeyEvent(display, alt, False, CurrentTime); // in case the paste left it down
    XSync(display, False);
    XCloseDisplay(display);
    EXPECT_TRUE(pasted) << "the line edit holds: " << target.text.toStdString();

    target.copy(QStringLiteral("copied by the target"));
    ASSERT_TRUE(waitUntil([&] { return target.saw("copied") && !QGuiApplication::clipboard()->ownsClipboard(); }, 5s));
    timers->advance(TextInserter::restoreDelay);
    EXPECT_EQ(target.clipboard().value(QStringLiteral("text/plain")), QByteArray("copied by the target"));
}

// Final segments of a direct dictation half a second apart: each is its own paste, queued while the
// previous paste still waits to put the clipboard back. The run ends with the user's clipboard
// contents, every format of them, as the target process reads them. Time is driven by hand; each paste is awaited in the
// target before the clock moves on.
TEST(X11InsertionTest, SegmentsHalfASecondApartEndWithTheUsersClipboard)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X11 display (QT_QPA_PLATFORM=xcb)";
    X11InputLock lock;
    auto timers = std::make_shared<VirtualTimerSource>();
    TextInserter inserter(std::make_shared<QtClipboard>(), std::make_shared<XTestPasteKeyPoster>(),
                          std::make_shared<X11ApplicationWorkspace>(), timers);

    TargetProcess target;
    ASSERT_TRUE(target.process.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return target.saw("ready"); }, 10s)) << "the target never had the focus";
    // The user's contents, here served by this process: reading another process's clipboard is
    // covered above, and under load one of its conversions can time out, which is no concern of
    // this test.
    auto *held = new QMimeData;
    held->setText(QStringLiteral("held before ✓"));
    held->setHtml(QStringLiteral("<i>held before</i>"));
    held->setData(customFormat, QByteArray("\x00\x01raw", 5));
    QGuiApplication::clipboard()->setMimeData(held);
    QMap<QString, QByteArray> before;
    before.insert(QStringLiteral("text/plain"), QByteArray("held before ✓"));
    before.insert(QStringLiteral("text/html"), QByteArray("<i>held before</i>"));
    before.insert(customFormat, QByteArray("\x00\x01raw", 5));

    const QStringList segments{QStringLiteral("one"), QStringLiteral(" two"), QStringLiteral(" three")};
    QString expected;
    for (const QString &segment : segments) {
        inserter.queue(segment);
        timers->advance(TextInserter::debounceDelay);
        timers->advance(TextInserter::keyDelay);
        expected += segment;
        ASSERT_TRUE(waitUntil([&] { return target.text == expected; }, 5s))
            << "the line edit holds: " << target.text.toStdString();
        timers->advance(500ms - TextInserter::debounceDelay - TextInserter::keyDelay);
    }
    timers->advance(2s);

    QClipboard *clipboard = QGuiApplication::clipboard();
    EXPECT_TRUE(waitUntil([&] { return clipboard->ownsClipboard() && clipboard->text() == QStringLiteral("held before ✓"); }, 5s))
        << "the clipboard holds: " << clipboard->text().toStdString();
    const QMap<QString, QByteArray> after =
        target.clipboardOnceItHolds(before, {QStringLiteral("text/plain"), QStringLiteral("text/html"), customFormat});
    EXPECT_EQ(after.value(QStringLiteral("text/plain")), before.value(QStringLiteral("text/plain")));
    EXPECT_EQ(after.value(QStringLiteral("text/html")), before.value(QStringLiteral("text/html")));
    EXPECT_EQ(after.value(customFormat), before.value(customFormat));
    EXPECT_EQ(target.text, expected) << "nothing pasted a second time";
}

} // namespace
