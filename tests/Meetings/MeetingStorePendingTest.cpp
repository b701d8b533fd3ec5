// A meeting whose save failed (a full disk, played by a file-size limit) is kept and saved again:
// by the retry timer, by the next save of any meeting, and when asked at quit. The limit fails
// real writes, root's included, and is lifted again as space coming back.
#include "Core/MeetingStore.h"
#include "Meetings/MeetingTestSupport.h"
#include "Models/MeetingDocument.h"
#include "support/DebugLogCapture.h"
#include "support/FileSizeLimit.h"
#include "support/VirtualTimerSource.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <chrono>
#include <memory>

using namespace meeting_tests;
using namespace std::chrono_literals;
using testing_support::DebugLogCapture;
using testing_support::FileSizeLimit;

namespace {

class PendingMeetingSaves : public ::testing::Test {
protected:
    void SetUp() override { MeetingStore::setRetryTimers(timers, 30s); }
    void TearDown() override
    {
        // Nothing a test left pending reaches the next one.
        EXPECT_EQ(MeetingStore::savePending(), 0);
        MeetingStore::setRetryTimers(nullptr);
    }

    static QString fileOf(const MeetingDocument &meeting, const QString &user)
    {
        return MeetingStore::userFolder(user) + QLatin1Char('/') + uuidText(meeting.id()) + QStringLiteral(".json");
    }
    // The title in the meeting's file; empty when there is no file.
    static QString titleOnDisk(const MeetingDocument &meeting, const QString &user)
    {
        const std::optional<MeetingSnapshot> stored = MeetingSnapshot::fromFileData(readFile(fileOf(meeting, user)));
        return stored ? stored->title : QString();
    }
    // The log names a user by the first 12 characters of the id.
    static QString failedLine(const MeetingDocument &meeting, const QString &user)
    {
        return QStringLiteral("MeetingStore: failed to save %1 for %2: ").arg(uuidText(meeting.id()), user.left(12));
    }
    static QString savedAtLastLine(const MeetingDocument &meeting, const QString &user)
    {
        return QStringLiteral("MeetingStore: saved pending %1 under %2 at last").arg(uuidText(meeting.id()), user.left(12));
    }

    std::shared_ptr<VirtualTimerSource> timers = std::make_shared<VirtualTimerSource>();
};

TEST_F(PendingMeetingSaves, TheRetryTimerSavesItOnceWritingWorksWithoutAnotherSave)
{
    const QString user = QStringLiteral("pending-timer");
    FileSizeLimit full(limitAboveTheDebugLog());
    ASSERT_TRUE(full.active());
    const auto meeting = meetingLargerThan(full.bytes(), QStringLiteral("kept"));
    EXPECT_EQ(timers->pendingCount(), 0u); // no timer while nothing is pending
    DebugLogCapture log;

    MeetingStore::save(*meeting, user);
    EXPECT_FALSE(QFileInfo::exists(fileOf(*meeting, user)));
    EXPECT_EQ(log.matching(failedLine(*meeting, user)).size(), 1);
    EXPECT_EQ(timers->pendingCount(), 1u);

    // Still full: tried again, quietly.
    timers->advance(90s);
    EXPECT_FALSE(QFileInfo::exists(fileOf(*meeting, user)));
    EXPECT_EQ(log.matching(QStringLiteral("MeetingStore: ")).size(), 1);

    full.lift();
    timers->advance(29s);
    EXPECT_FALSE(QFileInfo::exists(fileOf(*meeting, user)));
    timers->advance(1s);
    EXPECT_EQ(titleOnDisk(*meeting, user), QStringLiteral("kept"));
    EXPECT_EQ(log.matching(savedAtLastLine(*meeting, user)).size(), 1);
    EXPECT_EQ(timers->pendingCount(), 0u);
    // Nothing of the meeting's content reaches the log.
    EXPECT_FALSE(log.contains(QStringLiteral("xxxx")));
}

TEST_F(PendingMeetingSaves, EachMeetingFailsOnItsOwnAndTheNextSaveSavesThemIntoTheirUsersFolders)
{
    const QString firstUser = QStringLiteral("pending-first");
    const QString secondUser = QStringLiteral("pending-second");
    const QString laterUser = QStringLiteral("pending-later");
    FileSizeLimit full(limitAboveTheDebugLog());
    ASSERT_TRUE(full.active());
    const auto first = meetingLargerThan(full.bytes(), QStringLiteral("first"));
    const auto second = meetingLargerThan(full.bytes(), QStringLiteral("second"));
    DebugLogCapture log;

    MeetingStore::save(*first, firstUser);
    // A small meeting still fits; the large one before it stays pending.
    MeetingDocument small(QStringLiteral("en"));
    MeetingStore::save(small, laterUser);
    EXPECT_TRUE(QFileInfo::exists(fileOf(small, laterUser)));
    MeetingStore::save(*second, secondUser);
    MeetingStore::save(*first, firstUser); // again (say, its upload set the server id): no new line
    EXPECT_EQ(log.matching(failedLine(*first, firstUser)).size(), 1);
    EXPECT_EQ(log.matching(failedLine(*second, secondUser)).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(fileOf(*first, firstUser)));
    EXPECT_FALSE(QFileInfo::exists(fileOf(*second, secondUser)));

    full.lift();
    MeetingDocument next(QStringLiteral("en"));
    MeetingStore::save(next, laterUser);
    EXPECT_EQ(titleOnDisk(*first, firstUser), QStringLiteral("first"));
    EXPECT_EQ(titleOnDisk(*second, secondUser), QStringLiteral("second"));
    EXPECT_EQ(jsonFilesIn(MeetingStore::userFolder(laterUser)).size(), 2);
    EXPECT_EQ(log.matching(savedAtLastLine(*first, firstUser)).size(), 1);
    EXPECT_EQ(log.matching(savedAtLastLine(*second, secondUser)).size(), 1);
    EXPECT_EQ(timers->pendingCount(), 0u);
}

// What is pending is the meeting as its latest save had it; a save that succeeded is not written
// over by what was pending before it.
TEST_F(PendingMeetingSaves, TheLatestSaveOfAMeetingWins)
{
    const QString user = QStringLiteral("pending-latest");
    FileSizeLimit full(limitAboveTheDebugLog());
    ASSERT_TRUE(full.active());
    const auto retried = meetingLargerThan(full.bytes(), QStringLiteral("first"));
    const auto savedAgain = meetingLargerThan(full.bytes(), QStringLiteral("first"));
    MeetingStore::save(*retried, user);
    MeetingStore::save(*savedAgain, user);
    retried->setTitle(QStringLiteral("second"));
    MeetingStore::save(*retried, user);

    // Shown from memory meanwhile, as last saved, also after a reload of the history.
    {
        QList<MeetingDocument *> loaded = MeetingStore::loadAll(user);
        QStringList titles;
        for (MeetingDocument *d : loaded)
            titles << d->title();
        qDeleteAll(loaded);
        titles.sort();
        EXPECT_EQ(titles, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    }

    full.lift();
    savedAgain->setTitle(QStringLiteral("saved directly"));
    MeetingStore::save(*savedAgain, user); // saves the other one too
    EXPECT_EQ(titleOnDisk(*retried, user), QStringLiteral("second"));
    EXPECT_EQ(titleOnDisk(*savedAgain, user), QStringLiteral("saved directly"));

    timers->advance(60s);
    EXPECT_EQ(MeetingStore::savePending(), 0);
    EXPECT_EQ(titleOnDisk(*retried, user), QStringLiteral("second"));
    EXPECT_EQ(titleOnDisk(*savedAgain, user), QStringLiteral("saved directly"));
}

TEST_F(PendingMeetingSaves, AskedOnceMoreItSavesWhatFitsAndCountsTheRest)
{
    const QString user = QStringLiteral("pending-asked");
    FileSizeLimit full(limitAboveTheDebugLog());
    ASSERT_TRUE(full.active());
    const auto meeting = meetingLargerThan(full.bytes(), QStringLiteral("asked"));
    MeetingStore::save(*meeting, user);

    EXPECT_EQ(MeetingStore::savePending(), 1);
    EXPECT_FALSE(QFileInfo::exists(fileOf(*meeting, user)));
    full.lift();
    DebugLogCapture log;
    EXPECT_EQ(MeetingStore::savePending(), 0);
    EXPECT_EQ(titleOnDisk(*meeting, user), QStringLiteral("asked"));
    EXPECT_EQ(log.matching(savedAtLastLine(*meeting, user)).size(), 1);
    EXPECT_EQ(timers->pendingCount(), 0u);
}

// Not only a full disk: a user folder that cannot be made (a file has its name) keeps the meeting
// pending too, and the history lists it meanwhile.
TEST_F(PendingMeetingSaves, AMeetingWhoseFolderCannotBeMadeIsListedAndSavedOnceItCan)
{
    const QString user = QStringLiteral("pending-no-folder");
    const QString folder = MeetingStore::userFolder(user);
    writeFile(folder, "not a folder");
    MeetingDocument meeting(QStringLiteral("en"));
    meeting.setTitle(QStringLiteral("homeless"));
    MeetingStore::save(meeting, user);
    ASSERT_TRUE(QFileInfo(folder).isFile());

    QList<MeetingDocument *> loaded = MeetingStore::loadAll(user);
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.front()->id(), meeting.id());
    EXPECT_EQ(loaded.front()->title(), QStringLiteral("homeless"));
    qDeleteAll(loaded);
    EXPECT_EQ(readFile(folder), QByteArray("not a folder"));

    ASSERT_TRUE(QFile::remove(folder));
    timers->advance(30s);
    EXPECT_EQ(titleOnDisk(meeting, user), QStringLiteral("homeless"));
}

} // namespace
