// The signals that ask the process to end, delivered on the event loop.
#include "Platform/Linux/QuitSignalWatcher.h"

#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QList>

#include <csignal>

using testing_support::waitUntil;

namespace {

// Counts calls to formerHandler; it is written inside a signal handler, so it must be a volatile
// sig_atomic_t.
volatile sig_atomic_t formerHandlerCalls = 0;
extern "C" void formerHandler(int) { formerHandlerCalls = formerHandlerCalls + 1; }

TEST(QuitSignalWatcher, EachSignalArrivesOnTheEventLoopOnce)
{
    QuitSignalWatcher watcher;
    ASSERT_TRUE(watcher.isWatching());
    QList<int> received;
    QObject::connect(&watcher, &QuitSignalWatcher::received, [&](int signalNumber) { received << signalNumber; });

    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(QuitSignalWatcher::signalName(signalNumber).toStdString());
        received.clear();
        ASSERT_EQ(::raise(signalNumber), 0); // the process would end here without the watcher
        EXPECT_TRUE(received.isEmpty()) << "nothing runs inside the handler";
        ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received, QList<int>{signalNumber});
    }

    // Two before the loop runs: both are told, in order.
    received.clear();
    ::raise(SIGTERM);
    ::raise(SIGINT);
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (QList<int>{SIGTERM, SIGINT}));
}

TEST(QuitSignalWatcher, TheFormerHandlersComeBackAndASecondWatcherStandsAside)
{
    // Installs formerHandler for SIGHUP before any watcher exists, so the first watcher takes over
    // from it and the saved action is restored at the end.
    struct sigaction own = {};
    own.sa_handler = formerHandler;
    sigemptyset(&own.sa_mask);
    struct sigaction saved = {};
    ASSERT_EQ(::sigaction(SIGHUP, &own, &saved), 0);
    {
        QuitSignalWatcher first;
        QuitSignalWatcher second;
        EXPECT_TRUE(first.isWatching());
        // A second watcher while the first still holds the signals takes none of them.
        EXPECT_FALSE(second.isWatching());
        int received = 0;
        QObject::connect(&first, &QuitSignalWatcher::received, [&](int) { ++received; });
        ::raise(SIGHUP);
        ASSERT_TRUE(waitUntil([&] { return received == 1; }));
        // While the first watcher holds SIGHUP, the signal reaches only the watcher and is not
        // passed on to the former handler.
        EXPECT_EQ(formerHandlerCalls, 0);
    }
    ::raise(SIGHUP);
    // The first watcher's destruction put formerHandler back, so this raise calls it directly,
    // taking the count from 0 to 1.
    EXPECT_EQ(formerHandlerCalls, 1);
    ::sigaction(SIGHUP, &saved, nullptr);

    EXPECT_EQ(QuitSignalWatcher::signalName(SIGTERM), QStringLiteral("SIGTERM"));
    // A signal with no known name falls back to "signal" and its number.
    EXPECT_EQ(QuitSignalWatcher::signalName(SIGUSR1), QStringLiteral("signal %1").arg(SIGUSR1));
}

} // namespace
