/*
 * Fails tasks left in the calling status too long, judging each by the time since it connected, or
 * since it was called or created if it never connected. start() launches a loop that has the store
 * run its sweep once per interval. The loop holds the store weakly and ends on stop(), on
 * destruction, or once the store is gone. start() stops any earlier loop first, so each sweeper
 * runs at most one.
 */
#include "Core/OutboundZombieSweeper.h"

#include "Core/OutboundTaskStore.h"
#include "Utilities/CancellableSleep.h"
#include "Utilities/NumericConversions.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>

namespace {

QCoro::Task<> runSweepLoop(QPointer<OutboundTaskStore> store, std::stop_token token,
                           std::chrono::milliseconds interval, std::function<void(OutboundTaskStore *)> sweep)
{
    while (!token.stop_requested()) {
        co_await sleepFor(interval, token);
        // The stop and the store are checked again after each sleep, so neither a stop nor a
        // destroyed store during the wait leads to a sweep.
        if (token.stop_requested() || !store)
            co_return;
        sweep(store.data());
    }
}

} // namespace

OutboundZombieSweeper::OutboundZombieSweeper(OutboundTaskStore &owner)
    : m_owner(owner)
{
}

OutboundZombieSweeper::~OutboundZombieSweeper()
{
    stop();
}

QList<QUuid> OutboundZombieSweeper::failStaleCalls(QList<OutboundTask> &tasks, ReferenceDate now)
{
    QList<QUuid> failed;
    for (OutboundTask &task : tasks) {
        if (task.status != OutboundTask::Status::calling)
            continue;
        const bool neverConnected = !task.connectedAt;
        const ReferenceDate reference = task.connectedAt.value_or(task.calledAt.value_or(task.createdAt));
        const double elapsed = now.secondsSince(reference);
        const double limit = neverConnected ? neverConnectedLimitSeconds : connectedLimitSeconds;
        // Written as a negation so that a NaN elapsed time counts as not stale. For example, a
        // never-connected call 100 s after it was called is past 90, so it fails with a 100-second
        // summary.
        if (!(elapsed > limit))
            continue;
        task.status = OutboundTask::Status::failed;
        if (!task.summary || task.summary->isEmpty())
            task.summary = staleSummary(neverConnected, elapsed);
        failed.append(task.id);
    }
    return failed;
}

QString OutboundZombieSweeper::staleSummary(bool neverConnected, double elapsedSeconds)
{
    if (neverConnected) {
        // A damaged date can put the elapsed time beyond any count of seconds.
        const qint64 seconds = wholeSeconds(elapsedSeconds);
        return QStringLiteral("拨号超时：%1 秒内对方未接通且后端无任何状态更新。可能是号码无人接听或后端连接中断。")
            .arg(seconds);
    }
    const qint64 minutes = wholeSeconds(elapsedSeconds / 60);
    return QStringLiteral("通话状态丢失：通话已超过 %1 分钟仍未收到结束事件。后端可能已断开，请重新发起任务。")
        .arg(minutes);
}

void OutboundZombieSweeper::start()
{
    stop();
    m_sweepTimer.emplace();
    runSweepLoop(&m_owner, m_sweepTimer->get_token(), m_owner.m_environment.sweepInterval,
                 [](OutboundTaskStore *store) { store->sweepZombieCallingTasks(); });
}

void OutboundZombieSweeper::stop()
{
    if (m_sweepTimer) {
        // The loop keeps its own token, which shares the source's stop state, so resetting the
        // source afterwards still leaves the loop seeing the stop.
        m_sweepTimer->request_stop();
        m_sweepTimer.reset();
    }
}
