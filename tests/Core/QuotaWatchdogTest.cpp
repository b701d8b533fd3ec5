#include "Core/QuotaWatchdog.h"

#include "Network/APIError.h"

#include "fakes/FakeProductBackend.h"
#include "support/DebugLogCapture.h"
#include "support/RunSync.h"
#include "support/VirtualTimerSource.h"
#include "Utilities/CancellableSleep.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using testing_support::DebugLogCapture;
using namespace std::chrono_literals;

namespace {

QuotaEndpoint::Response answer(const char *balanceAndBonus)
{
    const QByteArray json = QByteArray(R"({"totalSeconds":0,"monthlySeconds":0,)"
                                       R"("modeSeconds":{"direct":0,"translate":0,"polish":0},)"
                                       R"("plan":"free","monthKey":"2026-03")")
        + (qstrlen(balanceAndBonus) ? QByteArray(",") + balanceAndBonus : QByteArray()) + "}";
    return QuotaEndpoint::Response::fromJson(QJsonDocument::fromJson(json).object());
}

// A watchdog on virtual time: the wall clock follows the virtual timers, and each quota request
// is answered by `reply` and counted.
class QuotaWatchdogTest : public ::testing::Test {
protected:
    QuotaWatchdogTest()
        : timers(std::make_shared<VirtualTimerSource>())
    {
    }

    std::unique_ptr<QuotaWatchdog> make()
    {
        return std::make_unique<QuotaWatchdog>(
            nullptr, timers, [this] { return start.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(timers->now()).count()); },
            [this](QString userId) -> QCoro::Task<QuotaEndpoint::Response> {
                requests.append(userId);
                if (!reply)
                    throw APIError::invalidResponse();
                co_return *reply;
            });
    }
    void watch(QuotaWatchdog &watchdog, QuotaBucket bucket = QuotaBucket::voice, double multiplier = 1.0)
    {
        watchdog.startMonitoring(QStringLiteral("user-1"), bucket, multiplier, start, [this]() -> QCoro::Task<> {
            ++trips;
            co_return;
        });
    }
    // Advances virtual time in whole minutes, letting queued work run in between.
    void advanceMinutes(int minutes)
    {
        for (int i = 0; i < minutes; ++i) {
            timers->advance(60s);
            QCoreApplication::processEvents();
        }
    }

    std::shared_ptr<VirtualTimerSource> timers;
    QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    std::optional<QuotaEndpoint::Response> reply;
    QStringList requests;
    int trips = 0;
};

} // namespace

TEST_F(QuotaWatchdogTest, TripsOnceProjectedUsePassesLimitPlusBonusPlusTwoMinutes)
{
    struct Case {
        const char *quota;
        QuotaBucket bucket;
        double multiplier;
        int minutesToTrip; // 0: never within two hours
    };
    const Case cases[] = {
        // used 55, limit 60: 60 at 5 min (no), 65 at 10 min (yes).
        {R"("quotaBalance":{"voice":{"usedSeconds":55,"limitSeconds":60,"monthKey":"m"}})", QuotaBucket::voice, 1.0, 10},
        // bonus 10: cap 70, trips only past 72 → at 20 min (75); 15 min gives 70.
        {R"("quotaBalance":{"voice":{"usedSeconds":55,"limitSeconds":60,"monthKey":"m"}},"bonusMinutes":{"voice":10})",
         QuotaBucket::voice, 1.0, 20},
        // exactly cap + 2 at 5 min (57 + 5 = 62): no trip then; 67 at 10 min.
        {R"("quotaBalance":{"voice":{"usedSeconds":57,"limitSeconds":60,"monthKey":"m"}})", QuotaBucket::voice, 1.0, 10},
        // multiplier 1.2: 10 min count 12 → 50 + 12 = 62 (no); 15 min → 68 (yes).
        {R"("quotaBalance":{"meeting":{"usedSeconds":50,"limitSeconds":60,"monthKey":"m"}})", QuotaBucket::meeting, 1.2, 15},
        // unlimited, or no balance at all: never.
        {R"("quotaBalance":{"voice":{"usedSeconds":500,"limitSeconds":-1,"monthKey":"m"}})", QuotaBucket::voice, 1.0, 0},
        {"", QuotaBucket::voice, 1.0, 0},
        // a meeting watchdog reads only the meeting bucket and bonus.
        {R"("quotaBalance":{"voice":{"usedSeconds":999,"limitSeconds":1,"monthKey":"m"},)"
         R"("meeting":{"usedSeconds":0,"limitSeconds":30,"monthKey":"m"}},"bonusMinutes":{"voice":-900,"meeting":5})",
         QuotaBucket::meeting, 1.0, 40},
        {R"("quotaBalance":{"meeting":{"usedSeconds":0,"limitSeconds":0,"monthKey":"m"}})", QuotaBucket::voice, 1.0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.quota);
        timers = std::make_shared<VirtualTimerSource>();
        reply = answer(c.quota);
        trips = 0;
        auto watchdog = make();
        watch(*watchdog, c.bucket, c.multiplier);
        int tripAt = 0;
        for (int minute = 1; minute <= 120 && !tripAt; ++minute) {
            advanceMinutes(1);
            if (trips)
                tripAt = minute;
        }
        EXPECT_EQ(tripAt, c.minutesToTrip);
        EXPECT_LE(trips, 1);
        if (tripAt) {
            EXPECT_TRUE(watchdog->task && watchdog->task->isFinished());
        }
    }
}

TEST_F(QuotaWatchdogTest, ChecksEveryFiveMinutesAndLogsTheTrip)
{
    reply = answer(R"("quotaBalance":{"voice":{"usedSeconds":55.25,"limitSeconds":60,"monthKey":"m"}})");
    DebugLogCapture log;
    auto watchdog = make();
    watch(*watchdog);
    advanceMinutes(4);
    EXPECT_TRUE(requests.isEmpty()); // the first check comes one period after the start
    advanceMinutes(1);
    EXPECT_EQ(requests, QStringList{"user-1"});
    EXPECT_EQ(trips, 0);
    advanceMinutes(5);
    EXPECT_EQ(requests.size(), 2);
    EXPECT_EQ(trips, 1);
    EXPECT_EQ(log.matching(QStringLiteral("QuotaWatchdog: ")),
              QStringList{"QuotaWatchdog: voice cap hit — projected 65.2 min > 60.0 min + 2.0 margin"});
    advanceMinutes(30);
    EXPECT_EQ(requests.size(), 2); // the loop ended with the trip
}

TEST_F(QuotaWatchdogTest, AnUnreachableQuotaIsLoggedEachPeriodAndNeverTrips)
{
    reply.reset();
    DebugLogCapture log;
    auto watchdog = make();
    watch(*watchdog);
    advanceMinutes(60);
    EXPECT_EQ(requests.size(), 12);
    EXPECT_EQ(trips, 0);
    const QStringList failures = log.matching(QStringLiteral("QuotaWatchdog: poll failed — "));
    ASSERT_EQ(failures.size(), 12);
    EXPECT_TRUE(failures[0].endsWith(QStringLiteral(". Retrying next cycle.")));
    EXPECT_FALSE(watchdog->task->isFinished());
}

TEST_F(QuotaWatchdogTest, StoppingOrRestartingEndsTheLoopWithoutAnotherCheck)
{
    reply = answer(R"("quotaBalance":{"voice":{"usedSeconds":0,"limitSeconds":600,"monthKey":"m"}})");
    auto watchdog = make();

    // A stop within the first period: no request ever.
    watch(*watchdog);
    advanceMinutes(2);
    watchdog->task->cancel();
    watchdog->task.reset();
    advanceMinutes(20);
    EXPECT_TRUE(requests.isEmpty());

    // Two starts in a row: only the second loop checks.
    watch(*watchdog);
    advanceMinutes(2);
    watch(*watchdog);
    advanceMinutes(4);
    EXPECT_TRUE(requests.isEmpty()); // the first loop would have checked at minute 5
    advanceMinutes(1);
    EXPECT_EQ(requests.size(), 1);

    // A destroyed watchdog takes its loop with it.
    watchdog.reset();
    advanceMinutes(20);
    EXPECT_EQ(requests.size(), 1);
}

TEST_F(QuotaWatchdogTest, ACheckUnderWayWhenStoppedStillReportsItsTrip)
{
    reply = answer(R"("quotaBalance":{"voice":{"usedSeconds":100,"limitSeconds":60,"monthKey":"m"}})");
    // The quota answer comes only when the test lets it.
    bool release = false;
    auto watchdog = std::make_unique<QuotaWatchdog>(
        nullptr, timers, [this] { return start; },
        [&](QString) -> QCoro::Task<QuotaEndpoint::Response> {
            while (!release)
                co_await sleepFor(5ms);
            co_return *reply;
        });
    watch(*watchdog);
    advanceMinutes(5);
    watchdog->task->cancel(); // the owner stops while the request runs
    release = true;
    ASSERT_TRUE(testing_support::waitUntil([&] { return trips == 1; }, 2s));
}

TEST_F(QuotaWatchdogTest, AsksTheBackendForTheUsersQuotaWithoutMailOrName)
{
    fakes::FakeProductBackend backend;
    backend.route("GET", "/quota",
                  fakes::ScriptedResponse::json(
                      200, QJsonDocument::fromJson(R"({"totalSeconds":0,"monthlySeconds":0,
                          "modeSeconds":{"direct":0,"translate":0,"polish":0},"plan":"free","monthKey":"m",
                          "quotaBalance":{"voice":{"usedSeconds":60.3,"limitSeconds":60,"monthKey":"m"}}})")
                               .object()));
    DebugLogCapture log;
    // The real quota request; only the timers and the wall clock are virtual.
    QuotaWatchdog watchdog(nullptr, timers, [this] {
        return start.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(timers->now()).count());
    });
    watch(watchdog);
    timers->advance(300s);
    ASSERT_TRUE(testing_support::waitUntil([&] { return trips == 1; }));
    ASSERT_EQ(backend.requestsTo("GET", "/quota").size(), 1);
    EXPECT_EQ(backend.requestsTo("GET", "/quota").first().query, "userId=user-1");
    EXPECT_TRUE(log.contains(QStringLiteral("QuotaWatchdog: voice cap hit — projected 65.3 min > 60.0 min + 2.0 margin")));
}
