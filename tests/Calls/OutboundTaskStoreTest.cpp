/*
 * Exercises OutboundTaskStore against a UserDefaults file in a temporary folder, a clock the test
 * moves by hand, and sockets that only record connect and disconnect calls. Tasks are seeded as
 * JSON before launch, the store is built through launch(), and stored() reads back what it saved,
 * so tests compare memory with the file. The tests cover the launch and periodic sweeps that fail
 * stale calls, the cutting of oversized call texts, and the size bound that drops the oldest
 * finished tasks. They also cover keeping an unreadable list aside, selection and notification
 * rules, and dials racing with deletes or redials. A child process, killed shortly after its last
 * update, shows the write behind lands in time.
 */
#include "Core/OutboundTaskStore.h"

#include "Utilities/DebugLog.h"
#include "Calls/QtPrinters.h"
#include "Platform/UserDefaults.h"
#include "Core/CallTextBounds.h"
#include "fakes/FakeCallBackend.h"
#include "support/DebugLogCapture.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

using Status = OutboundTask::Status;
using testing_support::waitUntil;

// Stands in for the call event socket: records what the store does with it.
struct SocketLog {
    // One connect or disconnect call, with the call and task the socket was made for.
    struct Entry {
        QString event; // "connect" or "disconnect"
        QString callId;
        QUuid taskId;
    };
    // In call order across all sockets of one store, since every socket that launch() makes shares
    // this log.
    QList<Entry> entries;
    // Runs while a dial waits for its socket to open.
    std::function<void()> onOpenWait;

    // How many times one event happened for one task, summed over all sockets made for it.
    int count(const QString &event, const QUuid &taskId) const
    {
        return int(std::count_if(entries.begin(), entries.end(),
                                 [&](const Entry &e) { return e.event == event && e.taskId == taskId; }));
    }
};

class RecordingSocket : public CallEventSocket {
public:
    RecordingSocket(QString callId, QUuid taskId, std::shared_ptr<SocketLog> log)
        : m_callId(std::move(callId)), m_taskId(taskId), m_log(std::move(log))
    {
    }
    void connect() override { m_log->entries.append({QStringLiteral("connect"), m_callId, m_taskId}); }
    void disconnect() override { m_log->entries.append({QStringLiteral("disconnect"), m_callId, m_taskId}); }
    // Runs the test's hook, if any, then finishes at once, so whatever the hook changed is in
    // place when the dial resumes.
    QCoro::Task<> untilOpen(std::chrono::milliseconds) override
    {
        if (m_log->onOpenWait)
            m_log->onOpenWait();
        co_return;
    }

private:
    QString m_callId;
    QUuid m_taskId;
    std::shared_ptr<SocketLog> m_log;
};

// The clock's value at launch; the task times below are set relative to it.
const ReferenceDate kLaunch = ReferenceDate::fromSecondsSinceReferenceDate(790000000.0);

// Created an hour before launch, well past the 90 s limit for a calling task that is judged by its
// creation time.
OutboundTask makeTask(const QString &title, Status status, const QString &callId = QString())
{
    OutboundTask task;
    task.id = QUuid::createUuid();
    task.title = title;
    task.phoneNumber = QStringLiteral("+1 555 0100");
    task.status = status;
    task.callId = callId;
    task.createdAt = kLaunch.addingSeconds(-3600);
    return task;
}

class OutboundTaskStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Each test gets its own defaults file in a fresh temporary folder, so nothing carries
        // over between tests.
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.json")));
    }

    void seed(const QList<OutboundTask> &tasks)
    {
        // Writes the list under the store's key, in the form the store reads, before any store
        // exists, as a previous run would have left it.
        m_defaults->setData(OutboundTaskStore::kDefaultsKey,
                            QJsonDocument(OutboundTask::listToJson(tasks)).toJson(QJsonDocument::Compact));
    }

    QList<OutboundTask> stored() const
    {
        // Absent data reads as an empty list, and so does data that does not parse.
        const auto data = m_defaults->dataValue(OutboundTaskStore::kDefaultsKey);
        if (!data)
            return {};
        return OutboundTask::listFromJson(QJsonDocument::fromJson(*data).array()).value_or(QList<OutboundTask>());
    }

    // By default the sweep runs every hour, so within a test only the launch sweep runs unless a
    // short interval is passed; taskListBytes lowers the saved-list bound where a test needs it.
    std::unique_ptr<OutboundTaskStore> launch(std::chrono::milliseconds sweepInterval = std::chrono::hours(1),
                                              qsizetype taskListBytes = CallTextBounds::taskListBytes)
    {
        OutboundTaskStore::Environment environment;
        environment.taskListBytes = taskListBytes;
        // The store reads m_now on each call, so assigning m_now moves its time.
        environment.now = [this] { return m_now; };
        // The shared log is captured by value, so every socket a store makes records into the same
        // list the fixture reads.
        environment.makeSocket = [log = m_sockets](const QString &callId, const QUuid &taskId, OutboundTaskStore *) {
            return std::make_shared<RecordingSocket>(callId, taskId, log);
        };
        environment.sweepInterval = sweepInterval;
        // An unreadable list is kept aside in this folder inside the temporary directory.
        environment.asideFolder = m_dir.filePath(QStringLiteral("data"));
        return std::make_unique<OutboundTaskStore>(*m_defaults, environment);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    ReferenceDate m_now = kLaunch;
    std::shared_ptr<SocketLog> m_sockets = std::make_shared<SocketLog>();
};

TEST_F(OutboundTaskStoreTest, FirstLaunchIsEmptyAndSweeps)
{
    auto store = launch(std::chrono::milliseconds(20));
    EXPECT_TRUE(store->tasks().isEmpty());
    EXPECT_FALSE(store->selectedId());
    // A first launch with nothing stored saves nothing: the key stays absent.
    EXPECT_FALSE(m_defaults->contains(OutboundTaskStore::kDefaultsKey));

    // The periodic sweep is running: a stale call added later is failed without help.
    OutboundTask stale = makeTask(QStringLiteral("stale"), Status::calling, QStringLiteral("out_1"));
    // Called 200 s ago and never connected, well past 90 s; add opens its socket first, so the
    // sweep must close exactly one.
    stale.calledAt = kLaunch.addingSeconds(-200);
    store->add(stale);
    // waitUntil keeps handling events, which lets the 20 ms sweep timer fire.
    EXPECT_TRUE(waitUntil([&] { return store->tasks().first().status == Status::failed; }));
    EXPECT_EQ(m_sockets->count(QStringLiteral("disconnect"), stale.id), 1);
}

TEST_F(OutboundTaskStoreTest, LaunchFailsStaleCallsAtTheirLimitsAndSavesOnce)
{
    // Called 91.7 s ago and never connected: past 90 s, so it fails, and its summary shows 91, the
    // seconds cut to a whole number.
    OutboundTask neverConnected = makeTask(QStringLiteral("never"), Status::calling, QStringLiteral("out_91"));
    neverConnected.calledAt = kLaunch.addingSeconds(-91.7);
    // Exactly 90 s is not over the limit: the task comes back unchanged and keeps a live socket.
    OutboundTask atLimit = makeTask(QStringLiteral("at limit"), Status::calling, QStringLiteral("out_90"));
    atLimit.calledAt = kLaunch.addingSeconds(-90);
    // Connected 1000 s ago, so it fails, and its summary says 16 minutes: 1000 / 60 cut down,
    // counted from connectedAt and not from the call 1100 s ago, which would give 18.
    OutboundTask connected = makeTask(QStringLiteral("connected"), Status::calling, QStringLiteral("out_c"));
    connected.calledAt = kLaunch.addingSeconds(-1100);
    connected.connectedAt = kLaunch.addingSeconds(-1000);
    // With no call time it is judged from its creation an hour ago and fails, but the summary it
    // already had is kept.
    OutboundTask withSummary = makeTask(QStringLiteral("summary"), Status::calling, QStringLiteral("out_s"));
    withSummary.summary = QStringLiteral("Kept");
    // No call id and created only 30 s ago: left calling and never given a socket.
    OutboundTask neverDialled = makeTask(QStringLiteral("no call id"), Status::calling);
    neverDialled.createdAt = kLaunch.addingSeconds(-30);
    // A pending task past its schedule is left as it is, and so is a finished one.
    OutboundTask overdue = makeTask(QStringLiteral("overdue"), Status::pending);
    overdue.scheduledAt = kLaunch.addingSeconds(-600);
    OutboundTask done = makeTask(QStringLiteral("done"), Status::done, QStringLiteral("out_d"));
    done.calledAt = kLaunch.addingSeconds(-5000);
    seed({neverConnected, atLimit, connected, withSummary, neverDialled, overdue, done});

    const qint64 logSize = QFileInfo(debugLogPath()).size();
    int saves = 0;
    // Counts saves of the task list only; other keys written through the same defaults are
    // ignored.
    QObject::connect(m_defaults.get(), &UserDefaults::valueChanged, [&](const QString &key) {
        if (key == OutboundTaskStore::kDefaultsKey)
            ++saves;
    });
    auto store = launch();

    // Three tasks fail at launch, yet the list is saved once.
    EXPECT_EQ(saves, 1);
    const QList<OutboundTask> tasks = store->tasks();
    ASSERT_EQ(tasks.size(), 7);
    EXPECT_EQ(stored(), tasks);
    // Launch selects the first task in the list.
    EXPECT_EQ(store->selectedId(), neverConnected.id);

    EXPECT_EQ(tasks[0].status, Status::failed);
    EXPECT_EQ(tasks[0].summary,
              QStringLiteral("拨号超时：91 秒内对方未接通且后端无任何状态更新。可能是号码无人接听或后端连接中断。"));
    EXPECT_EQ(tasks[1], atLimit);
    EXPECT_EQ(tasks[2].status, Status::failed);
    EXPECT_EQ(tasks[2].summary,
              QStringLiteral("通话状态丢失：通话已超过 16 分钟仍未收到结束事件。后端可能已断开，请重新发起任务。"));
    EXPECT_EQ(tasks[3].status, Status::failed);
    EXPECT_EQ(tasks[3].summary, QStringLiteral("Kept"));
    EXPECT_EQ(tasks[4], neverDialled);
    EXPECT_EQ(tasks[5], overdue);
    EXPECT_EQ(tasks[6], done);

    // Only the live call with an id is watched again; failed ones never got a socket.
    ASSERT_EQ(m_sockets->entries.size(), 1);
    EXPECT_EQ(m_sockets->entries[0].event, QStringLiteral("connect"));
    EXPECT_EQ(m_sockets->entries[0].callId, QStringLiteral("out_90"));
    EXPECT_TRUE(store->hasSocket(atLimit.id));
    EXPECT_FALSE(store->hasSocket(neverDialled.id));
    // The launch sweep writes nothing to the debug log.
    EXPECT_EQ(QFileInfo(debugLogPath()).size(), logSize);
}

TEST_F(OutboundTaskStoreTest, LaterSweepFailsWhatTheLaunchSweepLeft)
{
    OutboundTask atLimit = makeTask(QStringLiteral("at limit"), Status::calling, QStringLiteral("out_90"));
    atLimit.calledAt = kLaunch.addingSeconds(-90);
    OutboundTask neverDialled = makeTask(QStringLiteral("no call id"), Status::calling);
    neverDialled.createdAt = kLaunch.addingSeconds(-30);
    seed({atLimit, neverDialled});
    auto store = launch(std::chrono::milliseconds(20));
    // At launch atLimit is exactly 90 s old and still calling.
    ASSERT_EQ(store->tasks()[0].status, Status::calling);

    QSignalSpy updated(store.get(), &OutboundTaskStore::taskUpdated);
    // Sixty seconds on, atLimit is 150 s past its call, and the next sweep fails it with that
    // number.
    m_now = kLaunch.addingSeconds(60);
    ASSERT_TRUE(waitUntil([&] { return store->tasks()[0].status == Status::failed; }));
    EXPECT_EQ(store->tasks()[0].summary,
              QStringLiteral("拨号超时：150 秒内对方未接通且后端无任何状态更新。可能是号码无人接听或后端连接中断。"));
    // Created 90 s ago and never dialled: not yet over the limit.
    EXPECT_EQ(store->tasks()[1].status, Status::calling);
    // One more second makes the undialled task 91 s old, over the limit.
    m_now = kLaunch.addingSeconds(61);
    ASSERT_TRUE(waitUntil([&] { return store->tasks()[1].status == Status::failed; }));
    EXPECT_EQ(store->tasks()[1].summary,
              QStringLiteral("拨号超时：91 秒内对方未接通且后端无任何状态更新。可能是号码无人接听或后端连接中断。"));
    EXPECT_FALSE(store->hasSocket(atLimit.id));
    EXPECT_EQ(m_sockets->count(QStringLiteral("disconnect"), atLimit.id), 1);
    EXPECT_EQ(stored(), store->tasks());
    // One taskUpdated per failed task, two in all.
    EXPECT_EQ(updated.count(), 2);
}

TEST_F(OutboundTaskStoreTest, DatesFarOutsideTheCalendarAreSweptWithADefinedText)
{
    // A damaged or hand-edited file: the elapsed time is beyond any 64-bit count of seconds.
    const ReferenceDate distantPast = ReferenceDate::fromSecondsSinceReferenceDate(-1e300);
    OutboundTask created = makeTask(QStringLiteral("created"), Status::calling, QStringLiteral("out_a"));
    created.createdAt = distantPast;
    OutboundTask called = makeTask(QStringLiteral("called"), Status::calling, QStringLiteral("out_b"));
    called.calledAt = distantPast;
    OutboundTask connected = makeTask(QStringLiteral("connected"), Status::calling, QStringLiteral("out_c"));
    connected.createdAt = distantPast;
    connected.calledAt = distantPast;
    connected.connectedAt = distantPast;
    // Far in the future nothing has elapsed: the call is not stale.
    OutboundTask future = makeTask(QStringLiteral("future"), Status::calling, QStringLiteral("out_d"));
    future.calledAt = ReferenceDate::fromSecondsSinceReferenceDate(1e300);
    seed({created, called, connected, future});

    auto store = launch();
    const QList<OutboundTask> tasks = store->tasks();
    ASSERT_EQ(tasks.size(), 4);
    // The elapsed seconds are clamped to the largest 64-bit count, 9223372036854775807, whether
    // they come from the creation time or the call time.
    const QString neverConnected =
        QStringLiteral("拨号超时：9223372036854775807 秒内对方未接通且后端无任何状态更新。可能是号码无人接听或后端连接中断。");
    EXPECT_EQ(tasks[0].status, Status::failed);
    EXPECT_EQ(tasks[0].summary, neverConnected);
    EXPECT_EQ(tasks[1].status, Status::failed);
    EXPECT_EQ(tasks[1].summary, neverConnected);
    EXPECT_EQ(tasks[2].status, Status::failed);
    // The minutes text shows the same largest count rather than that count divided by 60, so the
    // clamp is applied to the minutes themselves.
    EXPECT_EQ(tasks[2].summary,
              QStringLiteral("通话状态丢失：通话已超过 9223372036854775807 分钟仍未收到结束事件。后端可能已断开，请重新发起任务。"));
    EXPECT_EQ(tasks[3].status, Status::calling);
    EXPECT_EQ(stored(), tasks);
}

TEST_F(OutboundTaskStoreTest, HugeCallTextsAreCutBeforeTheyAreSavedAndLoggedOnce)
{
    auto store = launch();
    const OutboundTask task = makeTask(QStringLiteral("huge"), Status::calling, QStringLiteral("out_h"));
    store->add(task);
    // Capture starts after add, so only messages caused by the events below are collected.
    testing_support::DebugLogCapture log;

    OutboundTask event = *store->task(task.id);
    // Five million characters in each field, far over both bounds.
    event.liveProgress = QString(5 * 1000 * 1000, QLatin1Char('p'));
    event.summary = QString(5 * 1000 * 1000, QLatin1Char('s'));
    store->applyCallEvent(event);
    const OutboundTask cut = *store->task(task.id);
    // The progress line is cut to the line bound and the summary to the long-text bound before
    // anything is saved.
    EXPECT_EQ(cut.liveProgress->size(), CallTextBounds::line);
    EXPECT_EQ(cut.summary->size(), CallTextBounds::longText);
    EXPECT_EQ(stored(), store->tasks());
    // With both texts cut, the whole saved list stays under 32 KiB.
    EXPECT_LT(m_defaults->dataValue(OutboundTaskStore::kDefaultsKey)->size(), 32 * 1024);

    event.summary = QString(6 * 1000 * 1000, QLatin1Char('t'));
    // A second oversized summary replaces the first rather than being dropped, so the stored one
    // starts with the new text.
    store->applyCallEvent(event);
    EXPECT_TRUE(store->task(task.id)->summary->startsWith(QStringLiteral("ttt")));
    // One message names both fields of the first cut; the second cut adds none.
    EXPECT_EQ(log.messages(), QStringList{QStringLiteral("OutboundTaskStore: task ") + OutboundTask::idText(task.id)
                                          + QStringLiteral(" got call texts over their bounds, cut: liveProgress, summary")});
}

// A call of 40 turns of 150 Chinese characters each.
OutboundTask longChineseCall(int n)
{
    // Each task gets its own call id, and its creation time is one second later per n, so a higher
    // n is newer.
    OutboundTask task = makeTask(QStringLiteral("通话 %1").arg(n), Status::done, QStringLiteral("out_%1").arg(n));
    task.createdAt = kLaunch.addingSeconds(-1000000 + n);
    // The sentence is repeated five times and cut to 150 characters; turns alternate, starting
    // with ai at i = 0.
    const QString words = QStringLiteral("您好请问明天下午三点还有空位吗我们一共四个人想要靠窗的座位谢谢").repeated(5).left(150);
    for (int i = 0; i < 40; ++i)
        task.transcript.append({QUuid::createUuid(), i % 2 ? OutboundTask::Speaker::callee : OutboundTask::Speaker::ai,
                                words, words, kLaunch.addingSeconds(-1000 + i)});
    return task;
}

TEST_F(OutboundTaskStoreTest, HundredsOfOrdinaryCallsAreSavedAndLoadedWhole)
{
    QList<OutboundTask> tasks;
    // Prepending puts the newest task, n = 299, first and the oldest last.
    for (int t = 0; t < 300; ++t)
        tasks.prepend(longChineseCall(t));
    seed(tasks);
    // Over 4 MiB stored yet under the 64 MiB bound, so all 300 tasks must load and save whole.
    ASSERT_GT(m_defaults->dataValue(OutboundTaskStore::kDefaultsKey)->size(), 4 * 1024 * 1024);
    testing_support::DebugLogCapture log;
    {
        auto store = launch();
        ASSERT_EQ(store->tasks(), tasks);
        OutboundTask renamed = tasks.last();
        renamed.title = QStringLiteral("renamed");
        // Renaming the oldest task rewrites the list with that task in place.
        store->update(renamed);
        tasks.last() = renamed;
        EXPECT_EQ(stored(), tasks);
    }
    // The first store is destroyed at the end of its scope, before the defaults are reloaded for
    // the second launch.
    m_defaults->reload();
    EXPECT_EQ(launch()->tasks(), tasks);
    // No message from the store at all: nothing was cut or dropped.
    EXPECT_TRUE(log.matching(QStringLiteral("OutboundTaskStore")).isEmpty()) << log.text().toStdString();
}

TEST_F(OutboundTaskStoreTest, AListPastTheRunawayBoundLosesWholeOldestFinishedTasks)
{
    // Each task holds transcript texts just within their own bounds, about 0.6 MB of JSON; built
    // once, the oldest first, until the list passes the bound by a few tasks. The store's bound is
    // lowered to a few MiB, so the test moves a few MiB rather than the real 64.
    EXPECT_EQ(OutboundTaskStore::Environment().taskListBytes, qsizetype(64) * 1024 * 1024); // as built
    const qsizetype bound = 4 * 1024 * 1024;
    // 7900 characters at three UTF-8 bytes each, times 25 turns, is 592500 bytes of turn text per
    // task.
    const QString turnText = QStringLiteral("话").repeated(7900);
    const auto bigTask = [&](int n, Status status) {
        OutboundTask task = makeTask(QStringLiteral("big %1").arg(n, 4, 10, QLatin1Char('0')), status);
        task.createdAt = kLaunch.addingSeconds(-1000000 + n);
        for (int i = 0; i < 25; ++i)
            task.transcript.append({QUuid::createUuid(), OutboundTask::Speaker::callee, turnText, std::nullopt,
                                    kLaunch.addingSeconds(-1000 + i)});
        return task;
    };
    const auto bytes = [](const QList<OutboundTask> &list) {
        return QJsonDocument(OutboundTask::listToJson(list)).toJson(QJsonDocument::Compact).size();
    };
    QList<OutboundTask> tasks{bigTask(0, Status::pending)};
    // Its call times are set at launch, so no sweep fails it, and its call id gives it a socket.
    OutboundTask running = bigTask(1, Status::calling);
    running.callId = QStringLiteral("out_running");
    running.calledAt = kLaunch;
    running.connectedAt = kLaunch;
    tasks.prepend(running);
    // The list's JSON is "[" + the tasks joined by "," + "]": each task adds its own size and one.
    const auto share = [&](const OutboundTask &task) { return bytes({task}) - 1; };
    // taskBytes is one big task's share. The loop below stops only once the list exceeds the bound
    // by more than two such tasks, so at least two must go.
    const qsizetype taskBytes = share(tasks.first());
    // With task sizes a and b, [a,b] is a + b + 3 bytes, which is 1 + (a + 1) + (b + 1); the last
    // comma stands for the closing bracket.
    qsizetype total = 1 + share(tasks.first()) + share(tasks.last());
    // Added tasks take the five finished statuses in turn, by n % 5.
    const Status finished[] = {Status::done, Status::failed, Status::cancelled, Status::needsDecision, Status::partial};
    for (int n = 2; total <= bound + 2 * taskBytes; ++n) {
        tasks.prepend(bigTask(n, finished[n % 5]));
        total += share(tasks.first());
    }
    seed(tasks);

    auto store = launch(std::chrono::hours(1), bound);
    // Launch keeps the whole seeded list in memory; the bound shows only in what the save after
    // the update writes.
    ASSERT_EQ(store->tasks().size(), tasks.size());
    testing_support::DebugLogCapture log;
    OutboundTask renamed = tasks.first();
    renamed.title = QStringLiteral("renamed");
    store->update(renamed);
    tasks.first() = renamed;

    const QList<OutboundTask> saved = stored();
    EXPECT_EQ(saved, store->tasks());
    const qsizetype savedBytes = m_defaults->dataValue(OutboundTaskStore::kDefaultsKey)->size();
    EXPECT_LE(savedBytes, bound);
    // Exactly the oldest finished tasks went, whole, and no more of them than needed.
    const qsizetype droppedCount = tasks.size() - saved.size();
    ASSERT_GE(droppedCount, 2);
    ASSERT_LE(droppedCount, 4);
    QList<OutboundTask> expected = tasks;
    // The dropped block sits just before the last two tasks, the running and the pending ones,
    // which are the oldest but not finished and so are kept.
    expected.remove(tasks.size() - 2 - droppedCount, droppedCount);
    EXPECT_EQ(saved, expected);
    // Putting back the newest dropped task would pass the bound again, so no task went that did
    // not need to.
    EXPECT_GT(savedBytes + share(tasks.at(tasks.size() - 2 - droppedCount)), bound);
    EXPECT_EQ(saved.last().status, Status::pending);
    EXPECT_EQ(saved.at(saved.size() - 2).status, Status::calling);
    EXPECT_TRUE(store->hasSocket(running.id));
    // One log line, giving the bound in MiB and the number of tasks dropped.
    EXPECT_EQ(log.matching(QStringLiteral("OutboundTaskStore")),
              QStringList{QStringLiteral("OutboundTaskStore: the saved task list passed 4 MiB, dropped the %1 oldest finished tasks")
                              .arg(droppedCount)});
}

TEST_F(OutboundTaskStoreTest, UnreadableStoredListIsKeptAsideAndTheStoreStartsEmpty)
{
    OutboundTask ringing = makeTask(QStringLiteral("history"), Status::done);
    QJsonObject json = ringing.toJson();
    // An unknown status in one task makes the whole list unreadable, not only that task.
    json.insert(QStringLiteral("status"), QStringLiteral("ringing"));
    const QByteArray raw = QJsonDocument(QJsonArray{makeTask(QStringLiteral("ok"), Status::done).toJson(), json})
                               .toJson(QJsonDocument::Compact);
    m_defaults->setData(OutboundTaskStore::kDefaultsKey, raw);

    const qint64 logSize = QFileInfo(debugLogPath()).size();
    auto store = launch();
    EXPECT_TRUE(store->tasks().isEmpty());
    EXPECT_FALSE(store->selectedId());
    // Starting empty writes nothing to the debug log.
    EXPECT_EQ(QFileInfo(debugLogPath()).size(), logSize);

    // A new task overwrites the stored list, but the old bytes survive beside it.
    store->add(makeTask(QStringLiteral("new"), Status::pending));
    EXPECT_EQ(stored().size(), 1);
    ASSERT_FALSE(store->asidePath().isEmpty());
    QFile aside(store->asidePath());
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The aside file holds exactly the bytes that were stored.
    EXPECT_EQ(aside.readAll(), raw);

    // A second unreadable list does not overwrite the first one kept aside.
    m_defaults->setData(OutboundTaskStore::kDefaultsKey, QByteArray("not json"));
    auto second = launch();
    EXPECT_NE(second->asidePath(), store->asidePath());
    // The second unreadable list gets its own aside file, so the folder then holds two files.
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("data"))).entryList(QDir::Files).size(), 2);
}

TEST_F(OutboundTaskStoreTest, UpdateClosesTheSocketOnlyForStatusesThatEndTheCall)
{
    auto store = launch();
    OutboundTask live = makeTask(QStringLiteral("live"), Status::calling, QStringLiteral("out_live"));
    OutboundTask undialled = makeTask(QStringLiteral("undialled"), Status::calling);
    store->add(live);
    store->add(undialled);
    // add puts the newest task first and selects it.
    EXPECT_EQ(store->selectedId(), undialled.id);
    EXPECT_EQ(store->tasks().first().id, undialled.id);
    // Only the task with a call id gets a socket.
    EXPECT_TRUE(store->hasSocket(live.id));
    EXPECT_FALSE(store->hasSocket(undialled.id));

    live.liveProgress = QStringLiteral("ringing");
    store->update(live);
    EXPECT_TRUE(store->hasSocket(live.id));
    // stored()[1] is the live task, because the undialled task was added after it and went first.
    EXPECT_EQ(stored()[1].liveProgress, QStringLiteral("ringing"));

    live.status = Status::partial;
    store->update(live);
    // Setting partial closes the socket, with exactly one disconnect.
    EXPECT_FALSE(store->hasSocket(live.id));
    EXPECT_EQ(m_sockets->count(QStringLiteral("disconnect"), live.id), 1);
    EXPECT_EQ(stored()[1].status, Status::partial);

    for (Status final : {Status::done, Status::uncertain, Status::needsDecision, Status::failed, Status::cancelled})
        EXPECT_TRUE(OutboundTask::endsCall(final));
    EXPECT_FALSE(OutboundTask::endsCall(Status::pending));
    EXPECT_FALSE(OutboundTask::endsCall(Status::calling));
}

TEST_F(OutboundTaskStoreTest, UpdateOfAnUnknownTaskChangesNothing)
{
    auto store = launch();
    store->add(makeTask(QStringLiteral("a"), Status::pending));
    const QList<OutboundTask> before = store->tasks();
    QSignalSpy changed(store.get(), &OutboundTaskStore::tasksChanged);
    QSignalSpy saved(m_defaults.get(), &UserDefaults::valueChanged);
    // The store holds no task with this id, so nothing may change, be announced or be saved.
    store->update(makeTask(QStringLiteral("stranger"), Status::done));
    EXPECT_EQ(store->tasks(), before);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(saved.count(), 0);
}

TEST_F(OutboundTaskStoreTest, DeleteSelectsTheNextTaskAndStopsWatchingItsCall)
{
    // The backend records every request the store sends, so its empty list below shows no hang-up
    // was asked for.
    fakes::FakeCallBackend backend;
    auto store = launch();
    OutboundTask older = makeTask(QStringLiteral("older"), Status::done);
    OutboundTask running = makeTask(QStringLiteral("running"), Status::calling, QStringLiteral("out_r"));
    store->add(older);
    store->add(running);
    ASSERT_EQ(store->selectedId(), running.id);

    QSignalSpy selection(store.get(), &OutboundTaskStore::selectedIdChanged);
    store->deleteTask(running.id);
    // Deleting the selected task moves the selection to the task now first.
    EXPECT_EQ(store->selectedId(), older.id);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(m_sockets->count(QStringLiteral("disconnect"), running.id), 1);
    EXPECT_EQ(stored(), QList<OutboundTask>{older});
    // Deleting only stops watching: the running call is not hung up.
    QTest::qWait(50);
    EXPECT_TRUE(backend.requests().isEmpty());

    // Deleting a task that is not selected leaves the selection alone.
    OutboundTask other = makeTask(QStringLiteral("other"), Status::pending);
    store->add(other);
    store->deleteTask(older.id);
    EXPECT_EQ(store->selectedId(), other.id);

    store->deleteTask(other.id);
    // With no tasks left there is no selection, and the stored list reads back empty.
    EXPECT_FALSE(store->selectedId());
    EXPECT_TRUE(store->tasks().isEmpty());
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(OutboundTaskStoreTest, AssigningAnEqualListNotifiesNobody)
{
    auto store = launch();
    store->add(makeTask(QStringLiteral("a"), Status::pending));
    store->add(makeTask(QStringLiteral("b"), Status::done));
    const QList<OutboundTask> same = store->tasks();

    QSignalSpy changed(store.get(), &OutboundTaskStore::tasksChanged);
    QSignalSpy saved(m_defaults.get(), &UserDefaults::valueChanged);
    // An equal list sends no tasksChanged and writes nothing.
    store->setTasks(same);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(saved.count(), 0);

    QList<OutboundTask> edited = same;
    edited[1].title = QStringLiteral("renamed");
    store->setTasks(edited);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stored(), edited);

    // In-place edits notify even when nothing ends up different.
    store->update(edited[0]);
    EXPECT_EQ(changed.count(), 2);

    QSignalSpy selection(store.get(), &OutboundTaskStore::selectedIdChanged);
    // Setting the selection to its current value sends no selectedIdChanged.
    store->setSelectedId(store->selectedId());
    EXPECT_EQ(selection.count(), 0);
}

TEST_F(OutboundTaskStoreTest, ATaskDeletedOrRedialledWhileItsSocketOpensIsNotCalled)
{
    fakes::FakeCallBackend backend;
    auto store = launch();
    OutboundTask task = makeTask(QStringLiteral("a"), Status::pending);
    task.plan = OutboundPlan{};
    task.plan->objective = QStringLiteral("Ask the opening hours");
    store->add(task);

    // The hook deletes the task while the dial waits for its socket, so the dial must report
    // failure and leave no task behind.
    m_sockets->onOpenWait = [&] { store->deleteTask(task.id); };
    EXPECT_FALSE(testing_support::runSync(store->dispatchDial(task.id, QStringLiteral("u"), QStringLiteral("zh"))));
    EXPECT_TRUE(store->tasks().isEmpty());

    store->add(task);
    bool redialled = false;
    // The guard lets only the outer dial's wait start a second dial; when the nested dial waits
    // for its own socket, the hook just returns.
    m_sockets->onOpenWait = [&] {
        if (std::exchange(redialled, true))
            return;
        // A second dial of the same task overtakes the first one.
        EXPECT_TRUE(testing_support::runSync(store->dispatchDial(task.id, QStringLiteral("u"), QStringLiteral("zh"))));
    };
    // The overtaken outer dial fails and sends no start request: the single request carries the
    // call id the task holds now, which is the nested dial's.
    EXPECT_FALSE(testing_support::runSync(store->dispatchDial(task.id, QStringLiteral("u"), QStringLiteral("zh"))));
    ASSERT_EQ(backend.startCallRequests().size(), 1);
    EXPECT_EQ(backend.startCallRequests().at(0).json().value("callId").toString(), store->task(task.id)->callId);
    EXPECT_EQ(store->task(task.id)->status, Status::calling);
}

TEST_F(OutboundTaskStoreTest, ADialStoresTheTaskOnceBeforeItsSocketOpens)
{
    fakes::FakeCallBackend backend;
    auto store = launch();
    OutboundTask task = makeTask(QStringLiteral("a"), Status::pending);
    task.plan = OutboundPlan{};
    task.plan->objective = QStringLiteral("Ask the opening hours");
    store->add(task);

    QSignalSpy updated(store.get(), &OutboundTaskStore::taskUpdated);
    QSignalSpy saved(m_defaults.get(), &UserDefaults::valueChanged);
    int updatesBeforeCall = -1;
    int savesBeforeCall = -1;
    // Records how many updates and saves happened by the time the socket is awaited; -1 would show
    // the hook never ran.
    m_sockets->onOpenWait = [&] {
        updatesBeforeCall = int(updated.count());
        savesBeforeCall = int(saved.count());
    };
    EXPECT_TRUE(testing_support::runSync(store->dispatchDial(task.id, QStringLiteral("u"), QStringLiteral("zh"))));
    // Exactly one update and one save precede the socket wait.
    EXPECT_EQ(updatesBeforeCall, 1);
    EXPECT_EQ(savesBeforeCall, 1);
    EXPECT_EQ(store->task(task.id)->status, Status::calling);
}

TEST_F(OutboundTaskStoreTest, StoredListSurvivesARestart)
{
    OutboundTask task = makeTask(QStringLiteral("a"), Status::pending);
    // A pending task ten seconds overdue must come back unchanged after the restart.
    task.scheduledAt = kLaunch.addingSeconds(-10);
    {
        auto store = launch();
        store->add(task);
    }
    m_defaults->reload();
    auto store = launch();
    EXPECT_EQ(store->tasks(), QList<OutboundTask>{task});
    // The only task is selected again at launch.
    EXPECT_EQ(store->selectedId(), task.id);
}

// How long after its last update the child below is killed: a write behind that has not brought
// that update to the file by then fails the test.
//
// The kill comes from a kernel timer that the child arms on the system's monotonic clock, counted
// from the moment its last `update` returned: no process has to be scheduled to deliver it, so a
// busy machine cannot make it late, and so lenient. Only the write behind has to make it in time:
// the list (170 KB of JSON, synced before its rename) written after the one write that may still
// be running when the last update comes. Measured from the last update to the end of its write,
// 30 runs each on an 8-core machine: 12-60 ms (median 29) while other full builds ran (load 15-20);
// 3-465 ms (median 71, 9 in 10 under 270) with twelve busy loops and a writer syncing 500 MB files
// in a loop added. One second leaves twice the worst of those; a writer held 1.1 s fails.
constexpr std::chrono::milliseconds kKillAfterLastUpdate{1000};

// What the application does during a long call: 300 finished tasks and a running call whose turns
// arrive one update each. Run by the next test in a process of its own, which a timer armed after
// the last update kills.
TEST(OutboundTaskStoreKilled, DISABLED_ChildUpdatesARunningCallThenIsKilled)
{
    // Empty outside the parent test, so a run that includes disabled tests skips this one instead
    // of waiting to be killed.
    const QString path = qEnvironmentVariable("TALWEN_KILLED_STORE_DEFAULTS");
    if (path.isEmpty())
        GTEST_SKIP() << "run by AKillOneSecondAfterAnUpdateLosesNothing";
    UserDefaults defaults(path);
    OutboundTaskStore::Environment environment;
    environment.makeSocket = {};
    OutboundTaskStore store(defaults, environment);
    QList<OutboundTask> finished;
    for (int i = 0; i < 300; ++i)
        finished << makeTask(QStringLiteral("finished %1").arg(i), Status::done);
    // 300 finished tasks first; add then puts the running call at the front, which the parent
    // checks.
    store.setTasks(finished);
    OutboundTask running = makeTask(QStringLiteral("running"), Status::calling, QStringLiteral("call-1"));
    store.add(running);
    // Each of the 500 updates adds one turn, so a file holding all 500 shows the last update was
    // written.
    for (int i = 0; i < 500; ++i) {
        OutboundTask::Turn turn;
        turn.speaker = i % 2 ? OutboundTask::Speaker::callee : OutboundTask::Speaker::ai;
        turn.text = QStringLiteral("第%1句：您好，我想确认一下明天上午十点的预约。").arg(i);
        running.transcript.append(turn);
        store.update(running);
        // A line every 50 updates tells the parent the child is still moving; fflush pushes it
        // through the pipe at once.
        if (i % 50 == 49) {
            std::fputs("updates-made\n", stdout);
            std::fflush(stdout);
        }
    }
    // The deadline is taken first: whatever delays the arming shortens the time the writer gets.
    timespec due {};
    clock_gettime(CLOCK_MONOTONIC, &due);
    // For example, a tv_nsec of 600000000 plus 1000 ms is 1600000000 ns, which adds 1 to tv_sec
    // and leaves 600000000 in tv_nsec.
    const auto dueNs = std::chrono::nanoseconds(due.tv_nsec) + kKillAfterLastUpdate;
    due.tv_sec += time_t(std::chrono::duration_cast<std::chrono::seconds>(dueNs).count());
    due.tv_nsec = long((dueNs % std::chrono::seconds(1)).count());
    sigevent killing {};
    // SIGEV_SIGNAL with SIGKILL makes the kernel deliver a kill that cannot be caught when the
    // timer expires.
    killing.sigev_notify = SIGEV_SIGNAL;
    killing.sigev_signo = SIGKILL;
    timer_t timer {};
    itimerspec when {};
    when.it_value = due;
    ASSERT_EQ(timer_create(CLOCK_MONOTONIC, &killing, &timer), 0) << std::strerror(errno);
    // TIMER_ABSTIME reads due as a point on CLOCK_MONOTONIC, not as a delay from now.
    ASSERT_EQ(timer_settime(timer, TIMER_ABSTIME, &when, nullptr), 0) << std::strerror(errno);
    // Printed only after the timer is armed; the parent requires this line to know the kill came
    // from that timer.
    std::fputs("all-updates-made\n", stdout);
    std::fflush(stdout);
    // Keeps handling events, so the store's writes go on until the kill arrives.
    for (;;)
        QTest::qWait(1000);
}

TEST_F(OutboundTaskStoreTest, AKillOneSecondAfterAnUpdateLosesNothing)
{
    const QString path = m_dir.filePath(QStringLiteral("killed/defaults.json"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child reads the defaults path from this variable and skips without it.
    environment.insert(QStringLiteral("TALWEN_KILLED_STORE_DEFAULTS"), path);
    child.setProcessEnvironment(environment);
    // Only standard output is read while the child runs; standard error is kept apart for the
    // failure message.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // Runs this same test binary with only the child test selected and disabled tests allowed.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=OutboundTaskStoreKilled.DISABLED_ChildUpdatesARunningCallThenIsKilled"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted(10000));
    // The child's pace is the machine's: it is waited for as long as it makes progress, until its
    // own timer kills it.
    QByteArray output;
    // Each pass waits up to 60 s for new output or for the child to end, so a slow machine is
    // waited for while a stalled child fails.
    while (child.state() != QProcess::NotRunning) {
        const qsizetype before = output.size();
        const bool moved = waitUntil([&] {
            output += child.readAllStandardOutput();
            return output.size() > before || child.state() == QProcess::NotRunning;
        }, std::chrono::seconds(60));
        ASSERT_TRUE(moved) << "the child stopped making progress: " << output.toStdString();
    }
    output += child.readAllStandardOutput();
    ASSERT_TRUE(output.contains("all-updates-made\n"))
        << output.toStdString() << child.readAllStandardError().toStdString();
    // A crash exit with code SIGKILL shows the child's own timer ended it, not a crash of another
    // kind.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child was to be killed";
    EXPECT_EQ(child.exitCode(), SIGKILL);

    // A fresh UserDefaults sees only what reached the file.
    const auto data = UserDefaults(path).dataValue(OutboundTaskStore::kDefaultsKey);
    ASSERT_TRUE(data);
    const auto tasks = OutboundTask::listFromJson(QJsonDocument::fromJson(*data).array());
    ASSERT_TRUE(tasks);
    // (Before the first write behind lands, the file holds the finished tasks alone.)
    ASSERT_EQ(tasks->size(), 301) << "the running call was not written in time";
    EXPECT_EQ(tasks->first().title, QStringLiteral("running"));
    EXPECT_EQ(tasks->first().transcript.size(), 500) << "the last updates were not written in time";
    // The saved order is kept: the running call first and the last finished task last.
    EXPECT_EQ(tasks->last().title, QStringLiteral("finished 299"));
}

} // namespace
