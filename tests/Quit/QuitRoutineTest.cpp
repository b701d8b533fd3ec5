// The one quit routine: a running meeting is stopped (and saved) before the quit, registered steps
// run alongside, and a step that hangs does not hold the quit past its bound.
#include "LiveMeetings/LiveMeetingFixture.h"

#include "App/QuitRoutine.h"
#include "Meetings/MeetingTestSupport.h"
#include "support/DebugLogCapture.h"
#include "support/FileSizeLimit.h"
#include "Utilities/QuitSteps.h"

#include <QPointer>

#include <QCoroSignal>

using namespace live_meeting_tests;

namespace {

// A step that ends only when told.
class Latch : public QObject {
    Q_OBJECT
public:
    QCoro::Task<> wait()
    {
        ++started;
        co_await qCoro(this, &Latch::released);
    }
    int started = 0;
Q_SIGNALS:
    void released();
};

class QuitWithMeeting : public LiveMeeting {
protected:
    QuitRoutine::Environment quitEnvironment()
    {
        QuitRoutine::Environment env;
        env.quit = [this] {
            ++quits;
            meetingStateAtQuit = coordinator->state();
        };
        env.timers = timers;
        env.bound = 15s;
        env.meeting = coordinator.get();
        return env;
    }
    int quits = 0;
    MeetingCoordinator::State meetingStateAtQuit = MeetingCoordinator::State::idle;
};

TEST_F(QuitWithMeeting, StopsTheMeetingOnceSavesItThenQuits)
{
    appState->setUserId(userId);
    startMeeting();
    advance(2s);
    QuitRoutine routine(*appState, nullptr, quitEnvironment());
    testing_support::DebugLogCapture log;

    routine.requestQuit();
    routine.requestQuit(); // a second quit meanwhile does nothing
    EXPECT_TRUE(routine.isQuitting());
    ASSERT_TRUE(waitUntil([&] { return quits > 0; }, 10s));
    settle(100ms);

    EXPECT_EQ(quits, 1);
    EXPECT_EQ(meetingStateAtQuit, MeetingCoordinator::State::ended);
    EXPECT_EQ(coordinator->stopReason(), MeetingCoordinator::StopReason::userStopped());
    EXPECT_EQ(service.connections().first().finalizeRequests, 1);
    EXPECT_EQ(QDir(MeetingStore::userFolder(userId)).entryList({QStringLiteral("*.json")}, QDir::Files).size(), 1);
    EXPECT_EQ(log.matching("Quit: ").size(), 1);
    EXPECT_TRUE(log.contains("Quit: stopped meeting"));
}

TEST_F(QuitWithMeeting, AHangingStepDoesNotOutlastTheBound)
{
    Latch hanging;
    Latch quick;
    QObject owner;
    QuitSteps::shared().add(&owner, QStringLiteral("translated call"), [&] { return hanging.wait(); });
    QuitSteps::shared().add(&owner, QStringLiteral("quick"), [&] { return quick.wait(); });
    QuitRoutine routine(*appState, nullptr, quitEnvironment());
    QStringList finished;
    QStringList unfinished;
    QObject::connect(&routine, &QuitRoutine::finished, [&](const QStringList &f, const QStringList &u) {
        finished = f;
        unfinished = u;
    });
    testing_support::DebugLogCapture log;

    routine.requestQuit();
    EXPECT_EQ(hanging.started, 1);
    EXPECT_EQ(quick.started, 1);
    Q_EMIT quick.released();
    timers->advance(14s);
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 0);
    timers->advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(finished, QStringList{QStringLiteral("quick")});
    EXPECT_EQ(unfinished, QStringList{QStringLiteral("translated call")});
    EXPECT_TRUE(log.contains("Quit: stopped translated call, quick (still running after the time limit: translated call)"));
    QuitSteps::shared().remove(&owner);
    // The step's late end after the quit touches nothing that is gone (a signal resumes its
    // awaiter from the event loop).
    Q_EMIT hanging.released();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(QuitWithMeeting, NothingRunningQuitsAtOnce)
{
    QuitRoutine routine(*appState, nullptr, quitEnvironment());
    testing_support::DebugLogCapture log;
    routine.requestQuit();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(log.contains("Quit: stopped nothing"));
}

// A meeting whose save failed earlier (a full disk, played by a file-size limit) is saved once
// more after the steps ended (a step may free space; the stopped meeting's own save also tries)
// and before the quit; when it still fails, the log says what is lost.
TEST_F(QuitWithMeeting, MeetingsWhoseSaveFailedAreSavedOnceMoreBeforeTheQuit)
{
    const struct {
        const char *name;
        bool spaceComesBack;
    } cases[] = {{"space comes back", true}, {"still full", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The store's own retry timer stays still: only the quit saves.
        MeetingStore::setRetryTimers(std::make_shared<VirtualTimerSource>());
        testing_support::FileSizeLimit full(meeting_tests::limitAboveTheDebugLog());
        ASSERT_TRUE(full.active());
        const auto pending = meeting_tests::meetingLargerThan(full.bytes(), QStringLiteral("pending"));
        MeetingStore::save(*pending, userId);
        const QString file = MeetingStore::userFolder(userId) + QLatin1Char('/') + uuidText(pending->id()) + QStringLiteral(".json");
        ASSERT_FALSE(QFileInfo::exists(file));

        // A step that is still running when space comes back.
        Latch freeing;
        QObject owner;
        QuitSteps::shared().add(&owner, QStringLiteral("free space"), [&] { return freeing.wait(); });
        QuitRoutine::Environment env = quitEnvironment();
        bool savedAtQuit = false;
        env.quit = [&] {
            ++quits;
            savedAtQuit = QFileInfo::exists(file);
        };
        QuitRoutine routine(*appState, nullptr, std::move(env));
        testing_support::DebugLogCapture log;
        const int quitsBefore = quits;

        routine.requestQuit();
        if (c.spaceComesBack)
            full.lift();
        EXPECT_FALSE(QFileInfo::exists(file)); // not before the steps ended
        Q_EMIT freeing.released();
        ASSERT_TRUE(waitUntil([&] { return quits > quitsBefore; }, 10s));

        EXPECT_EQ(savedAtQuit, c.spaceComesBack);
        EXPECT_EQ(log.matching(QStringLiteral("MeetingStore: saved pending %1 under ").arg(uuidText(pending->id()))).size(),
                  c.spaceComesBack ? 1 : 0);
        EXPECT_EQ(log.matching(QStringLiteral("Quit: 1 meeting(s) could not be saved and are lost")).size(),
                  c.spaceComesBack ? 0 : 1);
        QuitSteps::shared().remove(&owner);
        full.lift();
        EXPECT_EQ(MeetingStore::savePending(), 0);
        MeetingStore::setRetryTimers(nullptr);
    }
}

TEST(QuitSteps, StepsGoWithTheirOwner)
{
    auto owner = std::make_unique<QObject>();
    const auto before = QuitSteps::shared().steps().size();
    QuitSteps::shared().add(owner.get(), QStringLiteral("x"), []() -> QCoro::Task<> { co_return; });
    EXPECT_EQ(QuitSteps::shared().steps().size(), before + 1);
    owner.reset();
    EXPECT_EQ(QuitSteps::shared().steps().size(), before);
}

} // namespace

#include "QuitRoutineTest.moc"
