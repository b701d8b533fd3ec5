/*
 * Tests QuotaEndpoint::fetch and OrderEndpoint::checkStatus against a fake product backend. For
 * quota, it checks the query built from the user id and the optional email and name, the decoding
 * of required and optional answer members, and the mapping of failure statuses, bad bodies, drops
 * and timeouts to errors. For orders, it checks that the status is read under any HTTP status with
 * a JSON body. It also checks that an order id stays a single percent-encoded path segment, with
 * empty, "." and ".." refused before sending.
 */
#include "Network/APIError.h"
#include "Models/DecodingError.h"
#include "Network/OrderEndpoint.h"
#include "Network/QuotaEndpoint.h"
#include "Network/URLError.h"

#include "NetworkTestSupport.h"
#include "fakes/FakeProductBackend.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

using fakes::ScriptedResponse;
using namespace network_testing;
using testing_support::runSync;
using namespace std::chrono_literals;

QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// A minimal valid answer. totalSeconds may be fractional, and modeSeconds must hold all three
// modes, as the bad bodies below show.
const char *quotaAnswer = R"({"totalSeconds":12.5,"monthlySeconds":10,"modeSeconds":{"direct":1,"translate":2,"polish":3},
    "plan":"Plus","monthKey":"2026-03"})";

class QuotaEndpointTest : public ::testing::Test {
protected:
    fakes::FakeProductBackend backend;
    SentRequests sent;
};

TEST_F(QuotaEndpointTest, QueryHoldsTheGivenItemsInOrder)
{
    backend.route("GET", "/quota", ScriptedResponse::json(200, obj(quotaAnswer)));
    struct Row {
        std::optional<QString> email;
        std::optional<QString> name;
        QByteArray query;
    };
    // An absent email or name is left out of the query, but an empty one is still sent, as
    // "email=". Items always follow the order userId, email, name. Reserved characters are
    // percent-encoded: space as %20, & as %26, + as %2B, = as %3D and @ as %40, while ë becomes
    // its UTF-8 bytes %C3%AB.
    const Row rows[] = {
        {std::nullopt, std::nullopt, "userId=anon_a%20b%26c%2B%3D"},
        {QStringLiteral(""), QStringLiteral("Zoë Li"), "userId=anon_a%20b%26c%2B%3D&email=&name=Zo%C3%AB%20Li"},
        {QStringLiteral("a+b@x.test"), std::nullopt, "userId=anon_a%20b%26c%2B%3D&email=a%2Bb%40x.test"},
    };
    for (const Row &row : rows) {
        // Clearing first makes the single recorded request belong to this row.
        backend.clearRequests();
        const auto answer = runSync(QuotaEndpoint::fetch(QStringLiteral("anon_a b&c+="), row.email, row.name));
        EXPECT_EQ(answer.plan, QStringLiteral("Plus"));
        ASSERT_EQ(backend.requests().size(), 1);
        const auto request = backend.requests().first();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/quota");
        EXPECT_EQ(request.query, row.query);
        EXPECT_TRUE(request.body.isEmpty());
        EXPECT_TRUE(ownHeaders(request).isEmpty()) << "no Content-Type, no Authorization";
    }
    EXPECT_EQ(sent.all().first().timeout, 15s);
}

TEST_F(QuotaEndpointTest, AnswerDecodesWithOptionalMembersAbsentOrPresent)
{
    backend.route("GET", "/quota", ScriptedResponse::json(200, obj(quotaAnswer)));
    // The email and name are left out here, so the query holds only userId.
    auto a = runSync(QuotaEndpoint::fetch(QStringLiteral("u")));
    EXPECT_EQ(a.totalSeconds, 12.5);
    EXPECT_EQ(a.modeSeconds.polish, 3);
    // Optional members absent from the answer stay empty instead of taking defaults.
    EXPECT_FALSE(a.registered || a.anonLimit || a.quotaBalance || a.bonusMinutes);

    backend.route("GET", "/quota", ScriptedResponse::json(200, obj(R"({"totalSeconds":0,"monthlySeconds":0,
        "modeSeconds":{"direct":0,"translate":0,"polish":0},"plan":"pro","monthKey":"m","registered":true,"anonLimit":180,
        "remainingSeconds":99,"quotaBalance":{"meeting":{"usedSeconds":1.5,"limitSeconds":-1,"monthKey":"m"}},
        "fairUseWarningTriggered":false,"planMigrationFrom":"basic","bonusMinutes":{"voice":5},"inviteRewardBonusMinutes":3})")));
    a = runSync(QuotaEndpoint::fetch(QStringLiteral("u")));
    EXPECT_EQ(a.registered, std::optional<bool>(true));
    ASSERT_TRUE(a.quotaBalance && a.quotaBalance->meeting);
    // A negative limit, such as -1 here, is kept as given rather than refused.
    EXPECT_EQ(a.quotaBalance->meeting->limitSeconds, -1);
    EXPECT_EQ(a.bonusMinutes->voice, std::optional<std::int64_t>(5));
    EXPECT_EQ(a.inviteRewardBonusMinutes, std::optional<std::int64_t>(3));
}

TEST_F(QuotaEndpointTest, FailuresMapToTheirErrors)
{
    // Each of these statuses becomes APIError invalidResponse, even though the body is a valid
    // answer.
    for (int status : {401, 403, 500}) {
        backend.route("GET", "/quota", ScriptedResponse::json(status, obj(quotaAnswer)));
        EXPECT_EQ(failureOf<APIError>(QuotaEndpoint::fetch(QStringLiteral("u"))).errorCase(),
                  APIError::Case::invalidResponse);
    }
    // Each body breaks one rule: modeSeconds missing, polish missing, a fractional bonus count, a
    // null totalSeconds, a string where a bool belongs, and a body that is not JSON.
    const char *bad[] = {
        R"({"totalSeconds":1,"monthlySeconds":1,"plan":"free","monthKey":"m"})",
        R"({"totalSeconds":1,"monthlySeconds":1,"modeSeconds":{"direct":1,"translate":1},"plan":"free","monthKey":"m"})",
        R"({"totalSeconds":1,"monthlySeconds":1,"modeSeconds":{"direct":1,"translate":1,"polish":1},"plan":"free",
            "monthKey":"m","bonusMinutes":{"voice":2.5}})",
        R"({"totalSeconds":null,"monthlySeconds":1,"modeSeconds":{"direct":1,"translate":1,"polish":1},"plan":"free","monthKey":"m"})",
        R"({"totalSeconds":1,"monthlySeconds":1,"modeSeconds":{"direct":1,"translate":1,"polish":1},"plan":"free",
            "monthKey":"m","registered":"yes"})",
        "<html></html>",
    };
    for (const char *body : bad) {
        backend.route("GET", "/quota", ScriptedResponse::raw(200, body, "application/json"));
        failureOf<DecodingError>(QuotaEndpoint::fetch(QStringLiteral("u")));
    }
    backend.route("GET", "/quota", ScriptedResponse::dropped());
    // A dropped connection gives networkConnectionLost rather than a decoding error.
    EXPECT_EQ(failureOf<URLError>(QuotaEndpoint::fetch(QStringLiteral("u"))).code(), URLError::Code::networkConnectionLost);
    ScopedTimeoutScale fast(0.01);
    // Under scale 0.01, the 15 s timeout is 150 ms, well below the 3 s delay.
    backend.route("GET", "/quota", ScriptedResponse::json(200, obj(quotaAnswer)).after(3s));
    EXPECT_EQ(failureOf<URLError>(QuotaEndpoint::fetch(QStringLiteral("u"))).code(), URLError::Code::timedOut);
}

class OrderEndpointTest : public ::testing::Test {
protected:
    fakes::FakeProductBackend backend;
    SentRequests sent;
};

TEST_F(OrderEndpointTest, ReadsTheStatusWhateverTheHttpStatus)
{
    // checkStatus reads the JSON body under any status, so the 404 below with a status member is
    // an ordinary answer. A non-JSON body fails decoding under 200 and 500 alike, as does a body
    // without status.
    backend.route("GET", "/order/ord_123/status", ScriptedResponse::json(200, obj(R"({"status":"paid","plan":"pro","period":"month"})")));
    const auto paid = runSync(OrderEndpoint::checkStatus(QStringLiteral("ord_123")));
    EXPECT_EQ(paid.status, QStringLiteral("paid"));
    EXPECT_EQ(paid.plan, std::optional<QString>(QStringLiteral("pro")));
    const auto request = backend.requests().first();
    EXPECT_EQ(request.method, "GET");
    // A status check sends the order id only in the path, never in a query.
    EXPECT_FALSE(request.hasQuery);
    EXPECT_TRUE(ownHeaders(request).isEmpty());
    // Order checks use a 10 s timeout, unlike the 15 s of quota.
    EXPECT_EQ(sent.all().first().timeout, 10s);

    backend.route("GET", "/order/x/status", ScriptedResponse::json(404, obj(R"({"status":"unknown"})")));
    EXPECT_EQ(runSync(OrderEndpoint::checkStatus(QStringLiteral("x"))).status, QStringLiteral("unknown"));

    for (int status : {200, 500}) {
        backend.route("GET", "/order/x/status", ScriptedResponse::raw(status, "<html>paid</html>", "text/html"));
        failureOf<DecodingError>(OrderEndpoint::checkStatus(QStringLiteral("x")));
    }
    backend.route("GET", "/order/x/status", ScriptedResponse::json(200, obj(R"({"plan":"pro"})")));
    failureOf<DecodingError>(OrderEndpoint::checkStatus(QStringLiteral("x")));
}

// Order ids come from URLs handed to the application: whatever they hold, the request stays
// GET order/<one segment>/status, and the ids that would be path steps are never sent.
TEST_F(OrderEndpointTest, HostileIdsStayOneSegment)
{
    QList<QByteArray> paths;
    // The fallback records each target and answers every path, so the test sees exactly where each
    // id led.
    backend.setFallback([&](const fakes::RecordedRequest &r) {
        paths.append(r.target);
        return ScriptedResponse::json(200, QJsonObject{{QStringLiteral("status"), QStringLiteral("pending")}});
    });
    // Ids with slashes, query and fragment marks, pre-encoded dots, spaces, non-ASCII letters, CR
    // LF and backslashes.
    const QString hostile[] = {
        QStringLiteral("../../admin"), QStringLiteral("a/b"), QStringLiteral("x?y=1"), QStringLiteral("x#frag"),
        QStringLiteral("%2e%2e"), QStringLiteral("..."), QStringLiteral(" sp ace"), QStringLiteral("ünï"),
        QStringLiteral("a\r\nHost: evil"), QStringLiteral("\\..\\"),
    };
    for (const QString &id : hostile) {
        SCOPED_TRACE(id.toStdString());
        paths.clear();
        EXPECT_EQ(runSync(OrderEndpoint::checkStatus(id)).status, QStringLiteral("pending"));
        ASSERT_EQ(paths.size(), 1);
        const QByteArray target = paths.first();
        ASSERT_TRUE(target.startsWith("/order/") && target.endsWith("/status"));
        // Cuts "/order/" (7 bytes) from the front and "/status" (7 bytes) from the end. For
        // "/order/a%2Fb/status" this leaves "a%2Fb".
        const QByteArray segment = target.mid(7, target.size() - 7 - 7);
        EXPECT_FALSE(segment.contains('/') || segment.contains('?') || segment.contains('#'));
        // Decoding the segment must give back the id unchanged, so characters are only escaped,
        // never dropped or altered.
        EXPECT_EQ(QUrl::fromPercentEncoding(segment), id);
    }
    // An empty id, "." and ".." would drop a segment or climb one. They fail with badURL, and the
    // backend sees no request.
    for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        paths.clear();
        EXPECT_EQ(failureOf<URLError>(OrderEndpoint::checkStatus(id)).code(), URLError::Code::badURL);
        EXPECT_TRUE(paths.isEmpty());
    }
    // Only the hostile ids reached the backend, one request each.
    EXPECT_TRUE(backend.requests().size() == qsizetype(std::size(hostile)));
}

} // namespace
