/*
 * Tests how call event sockets behave inside a store built by LiveStoreTest. Each test dials a
 * task, or seeds one and relaunches, so that the store opens a real WebSocket to the fake backend.
 * The test then pushes frames, drops or closes sockets from the backend side, and advances the
 * virtual watchdog clock. Outcomes are read back from the persisted task list, the debug log, the
 * fake's close codes and the order of requests the fake saw. The store's own clock and the
 * watchdog's clock are separate, so advancing one leaves the other alone.
 */
#include "CallsLive/CallsLiveSupport.h"

#include "support/ScopedEnv.h"

namespace calls_live {
namespace {

using namespace std::chrono_literals;

// The exact summary saved when the inactivity watchdog fires. It is compared verbatim under both
// virtual and real timers, so any change to the wording in the socket code has to be made here as
// well.
const QString kWatchdogSummary =
    QStringLiteral("通话连接中断：通话超时：45 秒内后端没有任何响应。可能是 Telnyx 回调通路中断（如 ngrok 隧道关闭）。");

class CallEventSocketTest : public LiveStoreTest {
protected:
    void SetUp() override
    {
        // Must run before launch(): the base SetUp creates m_defaults and the log path, and
        // launch() dereferences both.
        LiveStoreTest::SetUp();
        launch();
    }

    // The call id is read from the store after dispatchDial, because the dial assigns it.
    std::pair<QUuid, QString> dialled()
    {
        const OutboundTask task = sampleTask();
        return {task.id, addAndDial(task)};
    }

    // Moves only the watchdog's virtual clock; m_now, which the store reads as its time, does not
    // change.
    void advance(std::chrono::seconds by) { m_watchdogClock->advance(by); }
};

TEST_F(CallEventSocketTest, TheEventAddressFollowsTheBackendAddress)
{
    // The scheme follows the backend: http gives ws and https gives wss, with the call id as the
    // single segment after /ws/.
    EXPECT_EQ(OutboundCallSocket::eventAddress(QUrl("http://127.0.0.1:3004"), "out_1700000000000"),
              std::optional<QUrl>(QUrl("ws://127.0.0.1:3004/ws/out_1700000000000")));
    EXPECT_EQ(OutboundCallSocket::eventAddress(QUrl("https://calls.example.com"), "out_1"),
              std::optional<QUrl>(QUrl("wss://calls.example.com/ws/out_1")));
    // Nothing of an id may leave its segment; plain ws stays on this machine.
    for (const QString &bad : {QString(), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("x?y"), QStringLiteral("a b")})
        EXPECT_FALSE(OutboundCallSocket::eventAddress(QUrl("http://127.0.0.1:3004"), bad)) << bad.toStdString();
    // Plain http to a host other than loopback yields no address at all.
    EXPECT_FALSE(OutboundCallSocket::eventAddress(QUrl("http://calls.example.com"), "out_1"));
}

TEST_F(CallEventSocketTest, ASilentCallFailsAfter45Seconds)
{
    const auto [taskId, callId] = dialled();
    // At 44 s the call is still calling; the second that follows reaches the 45 s limit and fails
    // it.
    advance(44s);
    EXPECT_EQ(storedTask(taskId).status, Status::calling);
    advance(1s);
    const OutboundTask task = storedTask(taskId);
    EXPECT_EQ(task.status, Status::failed);
    EXPECT_EQ(task.summary, std::optional<QString>(kWatchdogSummary));
    expectClosedByClient(callId, taskId);
}

TEST_F(CallEventSocketTest, AnyJsonObjectKeepsTheCallAliveAndAnArrayDoesNot)
{
    const auto [taskId, callId] = dialled();
    // Four objects at 30 s intervals cover 120 s, well past 45 s, so each object must have
    // re-armed the watchdog.
    for (int i = 0; i < 4; ++i) {
        advance(30s);
        deliver(callId, {event({{"type", "keepalive"}})});
    }
    EXPECT_EQ(storedTask(taskId).status, Status::calling);

    // 120 s: the last object. Neither an array, nor text that is no JSON, nor bytes that are no
    // UTF-8 re-arm the watchdog.
    advance(30s);
    // deliver waits until all three frames are handled, so they were taken and not dropped, yet
    // none of them restarts the count.
    deliver(callId, {EventFrame::json(QJsonArray{QJsonObject{{"type", "progress"}}}), EventFrame::text("not json"),
                     EventFrame::binaryFrame("\xff\xfe{}")});
    // 30 + 14 = 44 s since the keepalive at 120 s keeps the call alive; the next second fails it,
    // so the timer still ran from 120 s.
    advance(14s);
    EXPECT_EQ(storedTask(taskId).status, Status::calling);
    advance(1s);
    EXPECT_EQ(storedTask(taskId).status, Status::failed);
    expectClosedByClient(callId, taskId);
}

TEST_F(CallEventSocketTest, TheWatchdogLeavesAFinalTaskAloneButStillCloses)
{
    const auto [taskId, callId] = dialled();
    // The call_complete marks the task done with its summary. The watchdog firing 45 s later still
    // closes the socket with 1001 but leaves the outcome untouched.
    deliver(callId, {event({{"type", "call_complete"}, {"outcome", "success"}, {"summary", "Booked"}})});
    advance(45s);
    EXPECT_EQ(storedTask(taskId).status, Status::done);
    EXPECT_EQ(storedTask(taskId).summary, std::optional<QString>(QStringLiteral("Booked")));
    expectClosedByClient(callId, taskId);
}

TEST_F(CallEventSocketTest, ABinaryFrameIsHandledLikeText)
{
    const auto [taskId, callId] = dialled();
    // The binary payload is UTF-8 JSON text, and its details become the live progress line.
    deliver(callId, {EventFrame::binaryFrame(QJsonDocument(QJsonObject{{"type", "progress"}, {"details", "Warteschleife"}}).toJson())});
    EXPECT_EQ(storedTask(taskId).liveProgress, std::optional<QString>(QStringLiteral("Warteschleife")));
}

TEST_F(CallEventSocketTest, ABrokenConnectionFailsTheCall)
{
    const auto [taskId, callId] = dialled();
    // The backend drops the socket before any outcome is reported, so the task fails with the
    // lost-connection text and the store lets go of the socket.
    backend.dropEventSocket(callId);
    ASSERT_TRUE(waitUntil([&, taskId = taskId] { return storedTask(taskId).status == Status::failed; }));
    EXPECT_EQ(storedTask(taskId).summary, std::optional<QString>(QStringLiteral("通话连接中断：The network connection was lost.")));
    EXPECT_FALSE(store().hasSocket(taskId));

    // Closed by the backend after the report: the outcome stays.
    const auto [doneId, doneCall] = dialled();
    deliver(doneCall, {event({{"type", "call_complete"}, {"outcome", "success"}})});
    // The close comes after call_complete: the socket goes away but the task stays done.
    backend.closeEventSocket(doneCall);
    ASSERT_TRUE(waitUntil([&, doneId = doneId] { return !store().hasSocket(doneId); }));
    EXPECT_EQ(storedTask(doneId).status, Status::done);
}

TEST_F(CallEventSocketTest, AMessageOverOneMebibyteEndsTheCallAsALostConnection)
{
    const auto [taskId, callId] = dialled();
    // 921,536 characters, which keeps the whole JSON frame under the 1,048,576-byte bound, so the
    // frame is accepted.
    const QString below(900 * 1024 - 64, QLatin1Char('p'));
    deliver(callId, {event({{"type", "progress"}, {"details", below}})});
    // Taken, and cut to the bound of a progress line.
    ASSERT_TRUE(storedTask(taskId).liveProgress);
    // The progress text is cut to 2,000 characters, ending with an ellipsis after the last kept
    // character.
    EXPECT_EQ(storedTask(taskId).liveProgress->size(), 2000);
    EXPECT_TRUE(storedTask(taskId).liveProgress->endsWith(QStringLiteral("p…")));
    EXPECT_EQ(storedTask(taskId).status, Status::calling);
    EXPECT_TRUE(store().hasSocket(taskId));

    // 2,097,152 characters is over the bound. pushEvent is used instead of deliver because this
    // frame is never counted as handled.
    backend.pushEvent(callId, event({{"type", "progress"}, {"details", QString(2 * 1024 * 1024, QLatin1Char('q'))}}));
    ASSERT_TRUE(waitUntil([&, taskId = taskId] { return storedTask(taskId).status == Status::failed; }));
    const OutboundTask failed = storedTask(taskId);
    EXPECT_EQ(failed.summary, std::optional<QString>(QStringLiteral("通话连接中断：The network connection was lost.")));
    ASSERT_TRUE(failed.liveProgress);
    // The oversized text never reaches the task; the earlier progress line of 'p' characters
    // remains.
    EXPECT_FALSE(failed.liveProgress->contains(QLatin1Char('q')));
    EXPECT_FALSE(store().hasSocket(taskId));
    EXPECT_EQ(logLines().filter(QStringLiteral("message larger than 1048576 bytes")).size(), 1);
}

// The log line expected when a dial aborts; it names the task by the first 8 characters of its id
// text.
QString notPlacedLine(const QUuid &taskId)
{
    return QStringLiteral("dispatchDial[") + OutboundTask::idText(taskId).left(8)
        + QStringLiteral("] ABORT: event socket failed before POST /calls, call not placed");
}

TEST_F(CallEventSocketTest, ARejectedUpgradeFailsTheCallWithoutAnAddressInTheTextAndPlacesNoCall)
{
    backend.setRefuseEventSockets(true);
    const OutboundTask task = sampleTask();
    store().add(task);
    // dispatchDial resolves to false when the upgrade is refused.
    EXPECT_FALSE(runSync(store().dispatchDial(task.id, QStringLiteral("user-1"), QStringLiteral("zh"))));
    const OutboundTask failed = storedTask(task.id);
    EXPECT_EQ(failed.status, Status::failed);
    ASSERT_TRUE(failed.summary);
    EXPECT_TRUE(failed.summary->startsWith(QStringLiteral("通话连接中断："))) << failed.summary->toStdString();
    EXPECT_FALSE(failed.summary->contains(QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(failed.summary->contains(QStringLiteral("/ws/")));
    EXPECT_FALSE(store().hasSocket(task.id));
    // Nobody is phoned for a call whose events could never reach the task.
    EXPECT_EQ(backend.callOrder(), QList<QByteArray>{"GET /ws/" + failed.callId.toUtf8()});
    EXPECT_EQ(logLines().filter(notPlacedLine(task.id)).size(), 1);
}

TEST_F(CallEventSocketTest, ATimedDialWhoseSocketIsRejectedPlacesNoCall)
{
    backend.setRefuseEventSockets(true);
    const OutboundTask task = sampleTask();
    store().add(task);
    // Due now; with the 5 ms recheck from launch() the store runs the dial by itself, so the test
    // waits on the log line.
    store().scheduleDial(task.id, m_now, QStringLiteral("user-1"), QStringLiteral("zh"));
    ASSERT_TRUE(waitUntil([&] { return logLines().contains(notPlacedLine(task.id)); }));
    const OutboundTask failed = storedTask(task.id);
    EXPECT_EQ(failed.status, Status::failed);
    ASSERT_TRUE(failed.summary);
    EXPECT_TRUE(failed.summary->startsWith(QStringLiteral("通话连接中断："))) << failed.summary->toStdString();
    EXPECT_TRUE(backend.startCallRequests().isEmpty());
}

// Drives the dial coroutine without blocking the test. The shared slot is held by both the
// coroutine and the test, so either can outlive the other.
QCoro::Task<> keepResult(QCoro::Task<bool> dial, std::shared_ptr<std::optional<bool>> result)
{
    *result = co_await std::move(dial);
}

TEST_F(CallEventSocketTest, ASocketThatOpensLateWithinTheWaitStillHasTheCallPlaced)
{
    backend.setStallEventSocketUpgrades(true);
    const OutboundTask task = sampleTask();
    store().add(task);
    auto result = std::make_shared<std::optional<bool>>();
    // Started but not awaited; the dial suspends while the upgrade is stalled.
    keepResult(store().dispatchDial(task.id, QStringLiteral("user-1"), QStringLiteral("zh")), result);
    ASSERT_TRUE(waitUntil([&] { return backend.stalledEventSocketCount() == 1; }));
    // The call is not placed while the event socket is still opening.
    EXPECT_TRUE(backend.startCallRequests().isEmpty());

    backend.releaseStalledEventSockets();
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(*result, true);
    const QString callId = store().task(task.id)->callId;
    // The socket upgrade always comes before the call is placed.
    EXPECT_EQ(backend.callOrder(), (QList<QByteArray>{"GET /ws/" + callId.toUtf8(), "POST /calls"}));
    EXPECT_TRUE(backend.isEventSocketOpen(callId));
    EXPECT_EQ(storedTask(task.id).status, Status::calling);
}

TEST_F(CallEventSocketTest, EventsOfAnotherCallDoNotReachTheTask)
{
    // A socket of an earlier call still open while the task already belongs to a new one.
    const auto [taskId, callId] = dialled();
    OutboundCallSocket::Options options;
    options.timers = m_watchdogClock;
    const QString earlier = QStringLiteral("out_1000");
    // Built directly rather than through the store's factory, so its messages do not count in
    // m_handled; staleHandled counts them instead.
    auto stale = OutboundCallSocket::create(earlier, taskId, &store(), options);
    int staleHandled = 0;
    QObject::connect(stale.get(), &OutboundCallSocket::messageHandled, [&] { ++staleHandled; });
    stale->connect();
    ASSERT_TRUE(waitUntil([&] { return backend.isEventSocketOpen(earlier); }));

    const OutboundTask before = storedTask(taskId);
    backend.pushEvents(earlier, {event({{"type", "call_failed"}, {"status", "busy"}}),
                                 event({{"type", "progress"}, {"details", "old"}}),
                                 event({{"type", "call_complete"}, {"outcome", "success"}})});
    ASSERT_TRUE(waitUntil([&] { return staleHandled == 3; }));
    // Three events from the old call id change nothing, even though the task is still stored; the
    // log reports it as not found for out_1000.
    EXPECT_EQ(storedTask(taskId), before);
    EXPECT_TRUE(logLines().contains(QStringLiteral("OutboundCallSocket[out_1000] call_complete IGNORED — task ")
                                    + OutboundTask::idText(taskId) + " not found in store"));
    // The silence of the stale socket does not fail the current call either.
    stale->disconnect();
    EXPECT_TRUE(store().hasSocket(taskId));
    EXPECT_EQ(storedTask(taskId).status, Status::calling);
}

TEST_F(CallEventSocketTest, AClosedSocketIgnoresWhatIsStillInFlight)
{
    const auto [taskId, callId] = dialled();
    // Both frames arrive together; the first closes the socket.
    deliver(callId, {event({{"type", "status"}, {"status", "ended"}, {"duration", 2}})});
    // Pushed after the close. It is never handled, so pushEvent is used and a short real wait
    // stands in for deliver.
    backend.pushEvent(callId, event({{"type", "progress"}, {"details", "late"}}));
    QTest::qWait(20);
    EXPECT_FALSE(storedTask(taskId).liveProgress);
    expectClosedByClient(callId, taskId);
}

TEST_F(CallEventSocketTest, ClosesTheStoreStartsStay)
{
    // Cancelling.
    const auto [cancelId, cancelCall] = dialled();
    OutboundTask cancelled = store().task(cancelId).value();
    cancelled.status = Status::cancelled;
    // Setting the task to cancelled through update is enough for the store to close the socket.
    store().update(cancelled);
    expectClosedByClient(cancelCall, cancelId);

    // Deleting.
    const auto [deleteId, deleteCall] = dialled();
    store().deleteTask(deleteId);
    expectClosedByClient(deleteCall, deleteId);

    // Dialling again.
    const auto [redialId, firstCall] = dialled();
    // A second dial of the same task gets a new call id, and the first socket is closed with 1001.
    const QString secondCall = dial(redialId);
    EXPECT_NE(secondCall, firstCall);
    EXPECT_TRUE(waitUntil([&, firstCall = firstCall] { return backend.clientCloseCode(firstCall) == std::optional<int>(1001); }));
    EXPECT_TRUE(store().hasSocket(redialId));
    // The last two requests show the new socket opening before the new call is placed.
    EXPECT_EQ(backend.callOrder().mid(backend.callOrder().size() - 2),
              (QList<QByteArray>{"GET /ws/" + secondCall.toUtf8(), "POST /calls"}));
}

TEST_F(CallEventSocketTest, ACallStillRunningAtLaunchIsWatchedAgain)
{
    OutboundTask running = sampleTask();
    running.status = Status::calling;
    running.callId = QStringLiteral("out_1712345678901");
    running.calledAt = kStart.addingSeconds(-20);
    // A task already calling, written to defaults so that the next store loads it.
    seed({running});
    m_store.reset();
    launch();
    // On launch the store reopens the event socket for the calling task, with no new dial.
    ASSERT_TRUE(waitUntil([&] { return backend.isEventSocketOpen(running.callId); }));
    deliver(running.callId, {event({{"type", "call_complete"}, {"outcome", "success"}, {"summary", "Done"}})});
    EXPECT_EQ(storedTask(running.id).status, Status::done);
}

TEST_F(CallEventSocketTest, ATaskWithAnUnusableCallIdFailsWithoutAConnection)
{
    OutboundTask running = sampleTask();
    running.status = Status::calling;
    // Fails address derivation, like the ".." and "a/b" ids in the first test.
    running.callId = QStringLiteral("../admin");
    running.calledAt = kStart.addingSeconds(-20);
    seed({running});
    m_store.reset();
    launch();
    const OutboundTask task = storedTask(running.id);
    EXPECT_EQ(task.status, Status::failed);
    EXPECT_EQ(task.summary, std::optional<QString>(QStringLiteral("通话连接中断：The address of the server is not valid.")));
    EXPECT_FALSE(store().hasSocket(running.id));
    QTest::qWait(20);
    // After 20 ms the fake has still seen no request, so no upgrade was even tried.
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(CallEventSocketTest, TheRealWatchdogRunsOnQtTimers)
{
    // The default socket: 45 s on Qt timers. Shortened here, on the same timers.
    const OutboundTask task = sampleTask();
    store().add(task);
    OutboundTask calling = task;
    calling.status = Status::calling;
    calling.callId = QStringLiteral("out_42");
    store().update(calling);
    OutboundCallSocket::Options options;
    // timers is left unset, so the default Qt timers run; the limit is 100 ms and waitUntil waits
    // in real time.
    options.inactivityLimit = 100ms;
    auto socket = OutboundCallSocket::create(calling.callId, task.id, &store(), options);
    socket->connect();
    ASSERT_TRUE(waitUntil([&] { return storedTask(task.id).status == Status::failed; }));
    EXPECT_EQ(storedTask(task.id).summary, std::optional<QString>(kWatchdogSummary));
    EXPECT_TRUE(socket->isClosed());
}

} // namespace
} // namespace calls_live
