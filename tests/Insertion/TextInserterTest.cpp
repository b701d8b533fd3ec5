/*
 * Tests TextInserter, which collects queued texts into a batch and snapshots the clipboard once
 * per batch. It writes the batch 300 ms after the last text, posts the paste keys keyDelay later
 * (50 ms, as the flush test's timings show), and restores the snapshot 300 ms after the keys. All
 * of this runs on a VirtualTimerSource. The fakes count snapshots, writes, restores and posted
 * keys, and keys.onPaste records the clipboard text at each paste. The debug log goes to a
 * temporary file, so tests can compare its messages.
 */
#include "Core/TextInserter.h"

#include "Utilities/DebugLog.h"
#include "support/FakeApplicationWorkspace.h"
#include "support/FakeClipboard.h"
#include "support/FakePasteKeyPoster.h"
#include "support/VirtualTimerSource.h"
#include "Utilities/L10n.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// Process id that SetUp makes frontmost as Notes; the expected log lines quote it.
constexpr qint32 notesPid = 4242;

class TextInserterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous log path is restored in TearDown, so the redirect to the temporary
        // directory ends with the test.
        previousLog = debugLogPath();
        setDebugLogPathForTesting(logDir.path() + QStringLiteral("/talwen-debug.log"));
        clipboard.contents = {{{QStringLiteral("text/plain"), QByteArray("before")},
                               {QStringLiteral("text/html"), QByteArray("<b>before</b>")}}};
        workspace.activate(notesPid, QStringLiteral("Notes"));
        // Records what each paste would actually insert: the clipboard text at the moment the keys
        // are posted.
        keys.onPaste = [this] { clipboardAtPaste.append(clipboard.text()); };
    }
    void TearDown() override { setDebugLogPathForTesting(previousLog); }

    // The messages of the debug log, without their dates.
    QStringList logMessages() const
    {
        QFile file(debugLogPath());
        QStringList messages;
        // A missing file gives an empty list, which tests read as nothing logged.
        if (!file.open(QIODevice::ReadOnly))
            return messages;
        // Each line carries a date prefix ending in " +0000: "; section(..., 1) keeps the message
        // after it.
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            messages.append(line.section(QStringLiteral(" +0000: "), 1));
        return messages;
    }

    QTemporaryDir logDir;
    QString previousLog;
    std::shared_ptr<FakeClipboard> clipboardPtr = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakePasteKeyPoster> keysPtr = std::make_shared<FakePasteKeyPoster>();
    std::shared_ptr<FakeApplicationWorkspace> workspacePtr = std::make_shared<FakeApplicationWorkspace>();
    std::shared_ptr<VirtualTimerSource> timers = std::make_shared<VirtualTimerSource>();
    // References into the shared fakes let tests read the counters directly while the inserter
    // holds the shared pointers.
    FakeClipboard &clipboard = *clipboardPtr;
    FakePasteKeyPoster &keys = *keysPtr;
    FakeApplicationWorkspace &workspace = *workspacePtr;
    VirtualTimerSource &clock = *timers;
    // Declared after the fakes and timers it takes, so they are built first, and destroyed before
    // them.
    TextInserter inserter {clipboardPtr, keysPtr, workspacePtr, timers};
    QStringList clipboardAtPaste;
};

TEST_F(TextInserterTest, TextsQueuedInQuickSuccessionArePastedOnceAndTheClipboardComesBack)
{
    const ClipboardSnapshot before = clipboard.contents;
    inserter.queue(QStringLiteral("Hello"));
    clock.advance(100ms);
    inserter.queue(QStringLiteral(" world"));
    // The second text joins the open batch, so there is still only one snapshot.
    EXPECT_EQ(clipboard.snapshots, 1) << "one snapshot per batch";

    clock.advance(299ms); // 399 ms: 299 ms after the second text
    EXPECT_TRUE(clipboard.writtenTexts.isEmpty());
    clock.advance(1ms); // 400 ms: the batch goes onto the clipboard
    EXPECT_EQ(clipboard.writtenTexts, QStringList{QStringLiteral("Hello world")});
    EXPECT_EQ(keys.posted, 0) << "the keys follow the clipboard write after a short pause";
    // The keys follow at 450 ms, and the clipboard then holds the joined text.
    clock.advance(TextInserter::keyDelay);
    EXPECT_EQ(keys.posted, 1);
    EXPECT_EQ(clipboardAtPaste, QStringList{QStringLiteral("Hello world")});
    EXPECT_TRUE(inserter.pendingText().isEmpty());

    // The restore is due 300 ms after the keys: none at 749 ms, one at 750 ms.
    clock.advance(299ms);
    EXPECT_EQ(clipboard.restores, 0);
    clock.advance(1ms);
    EXPECT_EQ(clipboard.restores, 1);
    EXPECT_EQ(clipboard.contents, before) << "every format comes back";

    clock.advance(5s);
    EXPECT_EQ(keys.posted, 1);
    // 11 is the length of "Hello world"; the line names the frontmost app and pid set in SetUp.
    EXPECT_EQ(logMessages(), (QStringList{QStringLiteral("TextInserter: pasting 11 chars into Notes (pid 4242)"),
                                          QStringLiteral("TextInserter: Cmd+V posted")}));
}

TEST_F(TextInserterTest, FlushNowPastesAtOnceAndOnlyWhenSomethingIsPending)
{
    // With nothing pending, flushNow does nothing: no snapshot, no write, no keys and no log line.
    inserter.flushNow();
    clock.advance(2s);
    EXPECT_EQ(clipboard.snapshots, 0);
    EXPECT_TRUE(clipboard.writtenTexts.isEmpty());
    EXPECT_EQ(keys.posted, 0);
    EXPECT_TRUE(logMessages().isEmpty());

    inserter.queue(QStringLiteral("stop now"));
    clock.advance(100ms);
    // flushNow writes at once instead of waiting out the 300 ms debounce, and the debounce must
    // not fire later as a second paste.
    inserter.flushNow();
    EXPECT_EQ(clipboard.writtenTexts, QStringList{QStringLiteral("stop now")});
    clock.advance(TextInserter::keyDelay);
    EXPECT_EQ(keys.posted, 1);
    clock.advance(5s);
    EXPECT_EQ(keys.posted, 1) << "the cancelled debounce must not paste again";
    EXPECT_EQ(clipboard.writtenTexts.size(), 1);
    EXPECT_EQ(clipboard.text(), QStringLiteral("before"));
}

TEST_F(TextInserterTest, AnEmptyTextStartsABatchButPastesNothing)
{
    // An empty text still takes a snapshot when queued, but its batch writes and pastes nothing.
    inserter.queue(QString());
    EXPECT_EQ(clipboard.snapshots, 1);
    clock.advance(1s);
    EXPECT_TRUE(clipboard.writtenTexts.isEmpty());
    EXPECT_EQ(keys.posted, 0);

    // The next batch takes a snapshot of its own, of the clipboard as it is then.
    clipboard.userCopies(QStringLiteral("copied later"));
    inserter.queue(QStringLiteral("x"));
    EXPECT_EQ(clipboard.snapshots, 2);
    clock.advance(1s);
    EXPECT_EQ(keys.posted, 1);
    // The second batch restores its own snapshot, "copied later", not the first batch's.
    EXPECT_EQ(clipboard.text(), QStringLiteral("copied later"));
}

TEST_F(TextInserterTest, ACopyMadeAfterThePasteIsKept)
{
    inserter.queue(QStringLiteral("dictated"));
    clock.advance(350ms); // pasted
    ASSERT_EQ(keys.posted, 1);
    clock.advance(100ms);
    // The copy lands between the paste at 350 ms and its restore at 650 ms; the restore is skipped
    // and the copy stays.
    clipboard.userCopies(QStringLiteral("the user's copy"));
    clock.advance(1s);
    EXPECT_EQ(clipboard.restores, 0);
    EXPECT_EQ(clipboard.text(), QStringLiteral("the user's copy"));
}

TEST_F(TextInserterTest, AnEmptyClipboardIsEmptyAgainAfterThePaste)
{
    // The empty snapshot is restored too (one restore), so the dictated text does not stay behind.
    clipboard.contents.clear();
    inserter.queue(QStringLiteral("dictated"));
    clock.advance(1s);
    EXPECT_EQ(keys.posted, 1);
    EXPECT_EQ(clipboard.restores, 1);
    EXPECT_TRUE(clipboard.contents.isEmpty());
}

TEST_F(TextInserterTest, ABatchQueuedBeforeTheLastRestoreCarriesTheUsersClipboardOn)
{
    const ClipboardSnapshot users = clipboard.contents;
    inserter.queue(QStringLiteral("one"));
    clock.advance(350ms); // "one" pasted; its restore is due at 650 ms
    inserter.queue(QStringLiteral("two")); // the clipboard holds "one": no snapshot of it is taken
    EXPECT_EQ(clipboard.snapshots, 1);
    clock.advance(300ms);
    // "two" is written at 650 ms, keys at 700 ms, and its restore at 1000 ms brings back the first
    // batch's snapshot, once.
    EXPECT_EQ(clipboard.restores, 0) << "the earlier restore is cancelled";
    clock.advance(1s);
    EXPECT_EQ(clipboardAtPaste, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(clipboard.restores, 1);
    EXPECT_EQ(clipboard.contents, users) << "every format of what the user had comes back";
    // No timer is left once the run is over.
    EXPECT_EQ(clock.pendingCount(), 0u);
}

// Final segments of a direct dictation arrive some hundred milliseconds apart, each its own batch,
// queued while the previous paste waits for its keys or for its restore; the last restore of the
// run brings back what the user had, in all its formats.
TEST_F(TextInserterTest, SegmentsPastedOneByOneEndWithTheUsersClipboard)
{
    struct Case {
        const char *name;
        std::chrono::milliseconds gap;
    };
    const Case cases[] = {
        {"half a second apart (the previous restore pending)", 500ms},
        {"320 ms apart (the previous paste waiting for its keys)", 320ms},
        {"650 ms apart (queued as the previous restore is due)", 650ms},
        {"a second apart (every restore has run)", 1000ms},
    };
    const ClipboardSnapshot users = clipboard.contents;
    // Only the clipboard and the paste record are reset; the inserter and clock carry over, and
    // each case starts after the previous run has settled for 2 s.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clipboard.contents = users;
        clipboardAtPaste.clear();
        const QStringList segments{QStringLiteral("Hello"), QStringLiteral(" world."), QStringLiteral(" Again.")};
        // For example, at 320 ms the second text arrives after "Hello" was written at 300 ms but
        // before its keys at 350 ms.
        for (const QString &segment : segments) {
            inserter.queue(segment);
            clock.advance(c.gap);
        }
        // The last segment is written at once rather than 300 ms after it was queued.
        inserter.flushNow();
        clock.advance(2s);
        EXPECT_EQ(clipboardAtPaste, segments);
        EXPECT_EQ(clipboard.contents, users);
        EXPECT_EQ(clock.pendingCount(), 0u);
    }
}

TEST_F(TextInserterTest, ACopyMadeBetweenTwoSegmentsIsWhatTheRunEndsWith)
{
    inserter.queue(QStringLiteral("one"));
    clock.advance(400ms); // pasted, restore pending
    clipboard.userCopies(QStringLiteral("the user's copy"));
    inserter.queue(QStringLiteral("two")); // a new snapshot: the user's copy
    EXPECT_EQ(clipboard.snapshots, 2);
    clock.advance(2s);
    EXPECT_EQ(clipboardAtPaste, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    // The run ends with the user's copy rather than with "before".
    EXPECT_EQ(clipboard.text(), QStringLiteral("the user's copy"));
}

TEST_F(TextInserterTest, AnEmptyBatchThatTookASnapshotOverStillPutsItBack)
{
    const ClipboardSnapshot users = clipboard.contents;
    inserter.queue(QStringLiteral("one"));
    clock.advance(400ms); // pasted, restore pending
    // This empty batch arrives while the restore of "one" is pending; it writes nothing, yet the
    // user's contents still come back.
    inserter.queue(QString());
    clock.advance(2s);
    EXPECT_EQ(clipboard.writtenTexts, QStringList{QStringLiteral("one")});
    EXPECT_EQ(clipboard.contents, users);
}

TEST_F(TextInserterTest, AFlushWhileThePreviousPasteWaitsForItsKeysPastesAfterIt)
{
    inserter.queue(QStringLiteral("first"));
    clock.advance(300ms); // "first" is on the clipboard, its keys are 50 ms away
    inserter.queue(QStringLiteral("second"));
    inserter.flushNow();
    EXPECT_EQ(clipboard.writtenTexts, QStringList{QStringLiteral("first")})
        << "writing now would make the pending keys paste the second text";
    // The first key delay posts the keys of "first" at 350 ms; the second lets "second", now
    // written, get its own keys.
    clock.advance(TextInserter::keyDelay);
    clock.advance(TextInserter::keyDelay);
    EXPECT_EQ(clipboardAtPaste, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    clock.advance(1s);
    EXPECT_EQ(keys.posted, 2);
    // One restore for both batches, with the snapshot taken before "first".
    EXPECT_EQ(clipboard.text(), QStringLiteral("before")) << "the second batch carried the user's snapshot on";
    EXPECT_EQ(clipboard.restores, 1);
}

TEST_F(TextInserterTest, WhenNoKeyCanBeSentTheTextStaysOnTheClipboardAndTheUserIsTold)
{
    keys.fails = true;
    QSignalSpy failed(&inserter, &TextInserter::pasteFailed);
    inserter.queue(QStringLiteral("dictated words"));
    clock.advance(350ms);

    // pasteFailed carries the localized message, which must differ from its lookup key.
    ASSERT_EQ(failed.count(), 1);
    const QString message = failed.at(0).at(0).toString();
    EXPECT_EQ(message, L("insert.pasteFailed"));
    EXPECT_NE(message, QStringLiteral("insert.pasteFailed")) << "the text must come from the string table";
    // After a failed paste no restore is scheduled, so the dictated text stays on the clipboard
    // for the user.
    EXPECT_EQ(clock.pendingCount(), 0u) << "no restore left waiting";
    clock.advance(5s);
    EXPECT_EQ(clipboard.restores, 0);
    EXPECT_EQ(clipboard.text(), QStringLiteral("dictated words"));
    // 14 is the length of "dictated words".
    EXPECT_EQ(logMessages(), (QStringList{QStringLiteral("TextInserter: pasting 14 chars into Notes (pid 4242)"),
                                          QStringLiteral("TextInserter: failed to create CGEvent")}));
}

TEST_F(TextInserterTest, ThePasteLineCountsUserPerceivedCharactersAndNamesTheFrontmostApplication)
{
    struct Case {
        std::optional<RunningApplication> frontmost;
        QString text;
        QString line; // empty: no line
    };
    // The text has 10 user-perceived characters (6 ASCII, 2 CJK, one emoji with a skin-tone
    // modifier, and e plus a combining accent), while QString::size() gives 14 UTF-16 units.
    const QString mixed = QStringLiteral("hello 世界👍🏽e\u0301");
    const Case cases[] = {
        {RunningApplication{77, QStringLiteral("Editor")}, mixed,
         QStringLiteral("TextInserter: pasting 10 chars into Editor (pid 77)")},
        {RunningApplication{78, QString()}, QStringLiteral("ab"),
         QStringLiteral("TextInserter: pasting 2 chars into unknown (pid 78)")},
        {std::nullopt, QStringLiteral("abc"), QString()},
    };
    for (const Case &c : cases) {
        // The log is removed for each case, so logMessages holds only this case's lines.
        QFile::remove(debugLogPath());
        workspace.frontmost = c.frontmost;
        const int postedBefore = keys.posted;
        inserter.queue(c.text);
        inserter.flushNow();
        clock.advance(1s);
        EXPECT_EQ(keys.posted, postedBefore + 1) << "the paste happens with or without a frontmost application";
        QStringList expected;
        if (!c.line.isEmpty())
            expected.append(c.line);
        expected.append(QStringLiteral("TextInserter: Cmd+V posted"));
        EXPECT_EQ(logMessages(), expected);
    }
}

TEST_F(TextInserterTest, TheTargetIsTheLastApplicationOtherThanThisOne)
{
    const qint32 ownPid = qint32(QCoreApplication::applicationPid());
    {
        // An inserter built only now has seen no external app, even though SetUp activated Notes
        // earlier.
        TextInserter fresh(clipboardPtr, keysPtr, workspacePtr, timers);
        workspace.activate(ownPid, QStringLiteral("Talwen"));
        EXPECT_FALSE(fresh.lastExternalAppPID());
        // With no external app noted, saveTargetApp records nothing and logs nothing.
        fresh.saveTargetApp();
        EXPECT_FALSE(fresh.targetAppPID());
        EXPECT_TRUE(logMessages().isEmpty()) << "nothing noted, nothing logged";

        workspace.activate(notesPid, QStringLiteral("Notes"));
        workspace.activate(ownPid, QStringLiteral("Talwen"));
        EXPECT_EQ(fresh.lastExternalAppPID(), notesPid);
        fresh.saveTargetApp();
        EXPECT_EQ(fresh.targetAppPID(), notesPid);

        // The logged name follows the workspace's running entry at each call: an empty name, or no
        // entry, logs "?" while the pid stays.
        workspace.running.insert(notesPid, QString());
        fresh.saveTargetApp();
        workspace.running.remove(notesPid);
        fresh.saveTargetApp();
    }
    EXPECT_EQ(logMessages(), (QStringList{QStringLiteral("TextInserter: target app = Notes pid=4242"),
                                          QStringLiteral("TextInserter: target app = ? pid=4242"),
                                          QStringLiteral("TextInserter: target app = ? pid=4242")}));
}

TEST_F(TextInserterTest, AnInserterThatIsGoneLeavesNoStepBehind)
{
    {
        // Destroying the inserter while its keys are pending must cancel its timers, so nothing is
        // left due and nothing is pasted later.
        TextInserter shortLived(clipboardPtr, keysPtr, workspacePtr, timers);
        shortLived.queue(QStringLiteral("a"));
        clock.advance(320ms); // written, keys pending
    }
    EXPECT_EQ(clock.pendingCount(), 0u);
    clock.advance(2s);
    EXPECT_EQ(keys.posted, 0);
}

} // namespace
