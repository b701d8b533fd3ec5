/*
 * Tests the session-key cache against a scripted fake backend. Concurrent getKey calls share one
 * POST /session request. A fetched key is reused until 3300 seconds have passed on an injected
 * clock. prewarm starts a fetch only when no key is fresh and none is under way. invalidate drops
 * the key and lets go of any fetch under way, whose result is then never stored but still reaches
 * its own callers. Tests script responses and delays on the backend, start coroutine tasks, and
 * drive them to completion with runSync. The fixture's now field is the clock the cache reads, so
 * tests move time by assigning it.
 */
#include "Network/SonioxKeyCache.h"

#include "Network/APIError.h"
#include "Network/SessionEndpoint.h"

#include "NetworkTestSupport.h"
#include "fakes/FakeProductBackend.h"
#include "support/DebugLogCapture.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTest>

using fakes::ScriptedResponse;
using testing_support::runSync;
using testing_support::waitUntil;
using namespace std::chrono_literals;

namespace {

// Freshness comes from the injected clock, so the expires text is given a value that no test
// depends on.
QJsonObject keyAnswer(const char *key) { return QJsonObject{{"key", key}, {"expires", "ignored"}}; }

class SonioxKeyCacheTest : public ::testing::Test {
protected:
    // The clock lambda reads now on each call. Because now is declared before cache, it is
    // initialized before the cache can read it.
    SonioxKeyCacheTest()
        : cache(nullptr, [this] { return now; })
    {
    }

    // The default caller sends user anon_1 with plan free and mode direct in the request body.
    QCoro::Task<QString> key(QString user = QStringLiteral("anon_1"))
    {
        return cache.getKey(std::move(user), UserPlan::free, TranscriptionMode::direct);
    }
    int sessionRequests() const { return int(backend.requestsTo("POST", "/session").size()); }

    fakes::FakeProductBackend backend;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    SonioxKeyCache cache;
};

// Awaits a and then b, so the list keeps call order whichever request finishes first.
QCoro::Task<QStringList> both(QCoro::Task<QString> a, QCoro::Task<QString> b)
{
    QStringList out;
    out << co_await std::move(a);
    out << co_await std::move(b);
    co_return out;
}

} // namespace

// The second caller differs in user, plan and mode, yet joins the first caller's request. The body
// therefore carries only the first caller's parameters, with no Authorization header.
TEST_F(SonioxKeyCacheTest, TwoCallersShareOneRequest)
{
    backend.route("POST", "/session", ScriptedResponse::json(200, keyAnswer("k-1")).after(100ms));
    auto first = key(QStringLiteral("user-a"));
    auto second = cache.getKey(QStringLiteral("user-b"), UserPlan::pro, TranscriptionMode::translate);
    EXPECT_EQ(runSync(both(std::move(first), std::move(second))), (QStringList{"k-1", "k-1"}));
    ASSERT_EQ(sessionRequests(), 1);

    const auto request = backend.requestsTo("POST", "/session").first();
    EXPECT_EQ(request.json(), (QJsonObject{{"userId", "user-a"}, {"plan", "free"}, {"mode", "direct"}}));
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_TRUE(cache.hasFreshKey());
}

// Checks the boundary: 3300 s minus 1 ms is still fresh, while exactly 3300 s is stale and
// triggers a second request.
TEST_F(SonioxKeyCacheTest, AKeyIsReusedUntil3300SecondsHavePassed)
{
    backend.routeSequence("POST", "/session",
                          {ScriptedResponse::json(200, keyAnswer("k-1")), ScriptedResponse::json(200, keyAnswer("k-2"))});
    const QDateTime arrived = now;
    EXPECT_EQ(runSync(key()), "k-1");

    now = arrived.addMSecs(3300 * 1000 - 1);
    EXPECT_TRUE(cache.hasFreshKey());
    EXPECT_EQ(runSync(key()), "k-1");
    EXPECT_EQ(runSync(key()), "k-1"); // handing the key out leaves it cached
    EXPECT_EQ(sessionRequests(), 1);

    now = arrived.addSecs(3300);
    EXPECT_FALSE(cache.hasFreshKey()); // a stale key is never handed out
    EXPECT_EQ(runSync(key()), "k-2");
    EXPECT_EQ(sessionRequests(), 2);
}

// The first prewarm carries optional email and name into the body. The second is ignored because a
// fetch is under way, and getKey joins that same fetch.
TEST_F(SonioxKeyCacheTest, PrewarmFetchesOnlyWhenNeededAndGetKeySharesIt)
{
    backend.route("POST", "/session", ScriptedResponse::json(200, keyAnswer("k-1")).after(100ms));
    cache.prewarm(QStringLiteral("user-a"), UserPlan::plus, TranscriptionMode::polish, QStringLiteral("a@x.test"),
                  QStringLiteral("Ann"));
    cache.prewarm(QStringLiteral("user-b"), UserPlan::free, TranscriptionMode::direct); // one under way: nothing
    EXPECT_EQ(runSync(key()), "k-1");
    EXPECT_EQ(sessionRequests(), 1);
    EXPECT_EQ(backend.requestsTo("POST", "/session").first().json(),
              (QJsonObject{{"userId", "user-a"}, {"plan", "plus"}, {"mode", "polish"}, {"email", "a@x.test"},
                           {"name", "Ann"}}));

    cache.prewarm(QStringLiteral("user-a"), UserPlan::plus, TranscriptionMode::polish); // fresh: nothing
    // Waiting gives a stray request time to be recorded, so an unwanted prewarm fetch would show
    // in the count.
    QTest::qWait(50);
    EXPECT_EQ(sessionRequests(), 1);
}

// After invalidate, a fresh request is sent, and its body names the new caller, not the one whose
// key was cached.
TEST_F(SonioxKeyCacheTest, AfterInvalidateTheNextCallAsksAgain)
{
    backend.route("POST", "/session", ScriptedResponse::json(200, keyAnswer("k-1")));
    runSync(key());
    cache.invalidate();
    EXPECT_FALSE(cache.hasFreshKey());
    runSync(key(QStringLiteral("user-2")));
    ASSERT_EQ(sessionRequests(), 2);
    EXPECT_EQ(backend.requestsTo("POST", "/session").last().json()["userId"].toString(), "user-2");
}

// A 500 response is delivered as an APIError of the httpError case to both waiters of the single
// request. The failure is not cached, so the next call sends a new request.
TEST_F(SonioxKeyCacheTest, AFailureReachesEveryWaiterAndTheNextCallTriesAgain)
{
    backend.routeSequence("POST", "/session",
                          {ScriptedResponse::json(500, QJsonObject{{"error", "down"}}).after(50ms),
                           ScriptedResponse::json(200, keyAnswer("k-1"))});
    auto first = key();
    auto second = key();
    // Runs the task and counts the test as failed unless it throws an APIError.
    auto expectFailure = [](QCoro::Task<QString> task) {
        try {
            runSync(std::move(task));
            ADD_FAILURE() << "the fetch should fail";
        } catch (const APIError &error) {
            EXPECT_EQ(error.errorCase(), APIError::Case::httpError);
        }
    };
    expectFailure(std::move(first));
    expectFailure(std::move(second));
    EXPECT_EQ(sessionRequests(), 1);
    EXPECT_FALSE(cache.hasFreshKey());

    EXPECT_EQ(runSync(key()), "k-1");
    EXPECT_EQ(sessionRequests(), 2);
}

// invalidate arrives while the 150 ms fetch is pending. Its caller still receives the old key, but
// the key is not stored, so the next user's call sends a fresh request with its own userId.
TEST_F(SonioxKeyCacheTest, AFetchLetGoOfBySignOutNeverStoresItsKey)
{
    backend.routeSequence("POST", "/session",
                          {ScriptedResponse::json(200, keyAnswer("old-user-key")).after(150ms),
                           ScriptedResponse::json(200, keyAnswer("new-user-key"))});
    auto waiting = key(QStringLiteral("old-user"));
    cache.invalidate(); // sign-out while the fetch runs
    EXPECT_EQ(runSync(std::move(waiting)), "old-user-key"); // its caller still gets its outcome
    EXPECT_FALSE(cache.hasFreshKey());

    EXPECT_EQ(runSync(key(QStringLiteral("new-user"))), "new-user-key");
    EXPECT_EQ(sessionRequests(), 2);
    EXPECT_EQ(backend.requestsTo("POST", "/session").last().json()["userId"].toString(), "new-user");
}

// The let-go fetch answers after 50 ms, while the newer one takes 300 ms. The old completion must
// not clear the newer in-flight fetch, so a third caller joins it and the total stays at two
// requests.
TEST_F(SonioxKeyCacheTest, ALetGoFetchDoesNotDisturbANewerOne)
{
    backend.routeSequence("POST", "/session",
                          {ScriptedResponse::json(200, keyAnswer("k-old")).after(50ms),
                           ScriptedResponse::json(200, keyAnswer("k-new")).after(300ms)});
    auto old = key();
    cache.invalidate();
    auto newer = key();
    EXPECT_EQ(runSync(std::move(old)), "k-old");
    // The newer fetch is still the one under way: a third caller joins it.
    EXPECT_EQ(runSync(both(std::move(newer), key())), (QStringList{"k-new", "k-new"}));
    EXPECT_EQ(sessionRequests(), 2);
}

// The cache object is destroyed while its fetch is pending. The waiting task must still receive
// the key, and the key text must never appear in the captured debug log.
TEST_F(SonioxKeyCacheTest, AReleasedCacheStillAnswersItsWaiters)
{
    backend.route("POST", "/session", ScriptedResponse::json(200, keyAnswer("k-1")).after(100ms));
    testing_support::DebugLogCapture log;
    auto cacheOnHeap = std::make_unique<SonioxKeyCache>();
    auto waiting = cacheOnHeap->getKey(QStringLiteral("u"), UserPlan::free, TranscriptionMode::direct);
    cacheOnHeap.reset();
    EXPECT_EQ(runSync(std::move(waiting)), "k-1");
    EXPECT_FALSE(log.contains(QStringLiteral("k-1")));
}
