/*
 * Exercises a bounded stream of ints from both ends. A coroutine drains fifty buffered values
 * until next() yields an empty optional. A consumer suspended in next() must see that same end
 * when the QObject owning the stream is destroyed.
 */
#include "Utilities/BoundedStream.h"

#include "support/RunSync.h"

#include <gtest/gtest.h>

using testing_support::runSync;

namespace {
QCoro::Task<std::vector<int>> drain(std::shared_ptr<BoundedStream<int>> stream)
{
    std::vector<int> out;
    while (auto value = co_await stream->next())
        out.push_back(*value);
    co_return out;
}
} // namespace

TEST(BoundedStreamTest, ReadyElementsDoNotCostTheStreamItsState)
{
    // Many reads that complete without suspending: each once lost a reference to the state.
    auto stream = std::make_shared<BoundedStream<int>>(100);
    // Fifty pushes fit under the capacity of 100 with no reader, so every later read completes
    // without suspending.
    for (int i = 0; i < 50; ++i)
        stream->push(i);
    stream->finish();
    const auto values = runSync(drain(stream));
    ASSERT_EQ(values.size(), 50u);
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), 49);
    EXPECT_TRUE(stream->isFinished());
}

namespace {
TEST(BoundedStreamOwner, AConsumerWaitingWhenTheOwnerDiesGetsTheEnd)
{
    struct Owner : QObject {
        BoundedStream<int> stream{4, this};
    };
    auto *owner = new Owner;
    bool ended = false;
    auto consume = [](BoundedStream<int> *s, bool *done) -> QCoro::Task<> {
        std::optional<int> v = co_await s->next();
        *done = !v.has_value();
    };
    // The task starts at once and suspends in next(), since nothing was pushed.
    auto task = consume(&owner->stream, &ended);
    delete owner; // the stream is finished inside the owner's destruction
    EXPECT_TRUE(testing_support::waitUntil([&] { return ended; }, std::chrono::seconds(2)));
}
} // namespace
