/*
 * Tests two coroutine helpers, each driven to its end by runSync. sleepFor yields Elapsed after
 * its duration, or Cancelled once its stop token fires, whether the stop comes later, was
 * requested beforehand or comes from another thread. BoundedStream keeps at most its capacity,
 * dropping the oldest values. After finish() and draining, next() gives an empty optional, and a
 * consumer waiting in next() resumes both for pushes from another thread and when the stream is
 * destroyed. drain collects values until that empty optional.
 */
#include "Utilities/BoundedStream.h"
#include "Utilities/CancellableSleep.h"

#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

using namespace std::chrono_literals;
using testing_support::runSync;

namespace {

TEST(CancellableSleep, ElapsesOrWakesEarlyOnStop)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(runSync(sleepFor(30ms)), SleepResult::Elapsed);
    // Allows 5 ms of slack below the 30 ms asked for.
    EXPECT_GE(clock.elapsed(), 25);

    std::stop_source source;
    QTimer::singleShot(20ms, [&] { source.request_stop(); });
    clock.restart();
    EXPECT_EQ(runSync(sleepFor(10s, source.get_token())), SleepResult::Cancelled);
    // Far below the 10 s asked for, so only the stop can have ended the sleep.
    EXPECT_LT(clock.elapsed(), 2000);

    // Already stopped: returns at once.
    EXPECT_EQ(runSync(sleepFor(10s, source.get_token()), 100ms), SleepResult::Cancelled);

    // A stop from another thread resumes on this one.
    std::stop_source threaded;
    QThread *worker = QThread::create([&] {
        QThread::msleep(20);
        threaded.request_stop();
    });
    worker->start();
    EXPECT_EQ(runSync(sleepFor(10s, threaded.get_token())), SleepResult::Cancelled);
    // The thread is joined before deletion, because deleting a QThread that is still running is
    // fatal in Qt.
    worker->wait();
    delete worker;
}

QCoro::Task<std::vector<int>> drain(BoundedStream<int> &stream)
{
    std::vector<int> seen;
    for (;;) {
        // Not in a while condition: g++ 12 miscompiles a co_await inside a condition declaration.
        std::optional<int> value = co_await stream.next();
        if (!value)
            break;
        seen.push_back(*value);
    }
    co_return seen;
}

TEST(BoundedStream, KeepsTheNewestAndEndsAfterDraining)
{
    BoundedStream<int> stream(3);
    for (int i = 1; i <= 5; ++i)
        stream.push(i);
    stream.finish();
    // Capacity 3 with pushes 1 to 5 keeps 3, 4 and 5. The push after finish() adds nothing.
    stream.push(6); // after the end: dropped
    EXPECT_EQ(runSync(drain(stream)), (std::vector<int>{3, 4, 5}));
}

TEST(BoundedStream, AWaitingConsumerResumesForPushesFromAnotherThread)
{
    BoundedStream<int> stream(50);
    QThread *producer = QThread::create([&] {
        for (int i = 0; i < 20; ++i) {
            stream.push(i);
            QThread::usleep(200);
        }
        stream.finish();
    });
    producer->start();
    const std::vector<int> seen = runSync(drain(stream));
    producer->wait();
    delete producer;
    // Size is asserted first, so a short result stops the test before the loop indexes past the
    // end.
    ASSERT_EQ(seen.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(seen[std::size_t(i)], i);
}

TEST(BoundedStream, AConsumerWaitingWhenTheStreamDiesGetsTheEnd)
{
    auto stream = std::make_unique<BoundedStream<int>>(2);
    // The pointer is passed as a parameter, which is copied into the coroutine frame, not captured
    // by the lambda. The reset then destroys the stream while the task waits in next().
    auto task = [](BoundedStream<int> *s) -> QCoro::Task<bool> { co_return !(co_await s->next()).has_value(); }(stream.get());
    QTimer::singleShot(10ms, [&] { stream.reset(); });
    EXPECT_TRUE(runSync(std::move(task)));
}

} // namespace
