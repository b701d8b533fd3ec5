/*
 * Drives APIClient and the voice-typing endpoints against a local fake backend, checking both what
 * is sent and how answers and failures are classified. Each test scripts routes on
 * FakeProductBackend. It then either runs the coroutine to completion with runSync or expects one
 * exception type with failureOf. Afterwards it inspects the requests the backend recorded and the
 * timeouts logged by SentRequests. Unreadable success bodies become DecodingError, 403 bodies map
 * to APIError cases by their code, other statuses become httpError, and connection problems become
 * URLError whose text omits the address.
 */
#include "Network/APIClient.h"
#include "Network/APIError.h"
#include "Models/DecodingError.h"
#include "Network/PolishPlusEndpoint.h"
#include "Network/TranslateEndpoint.h"
#include "Network/URLError.h"
#include "Network/UrlBuilder.h"
#include "Network/UsageEndpoint.h"

#include "Utilities/DebugLog.h"
#include "NetworkTestSupport.h"
#include "fakes/FakeProductBackend.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

namespace {

using fakes::ScriptedResponse;
using namespace network_testing;
using testing_support::runSync;
using namespace std::chrono_literals;

// Unchecked parse: malformed fixture text silently becomes an empty object.
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// gtest builds a fresh fixture for each test, so routes, recorded requests and the sent log never
// carry over between tests.
class APIClientTest : public ::testing::Test {
protected:
    fakes::FakeProductBackend backend;
    SentRequests sent;
};

// Expects content-type as the only header left by ownHeaders and a 30-second timeout for a plain
// JSON post.
TEST_F(APIClientTest, PostSendsCompactJsonWithOnlyAContentType)
{
    backend.route("POST", "/session", ScriptedResponse::json(200, obj(R"({"ok":true})")));

    // The path is given without a base, so the client must resolve it against the fake backend's
    // address.
    const QJsonValue answer = runSync(APIClient::postJson(QStringLiteral("/session"), obj(R"({"userId":"u1"})")));

    EXPECT_EQ(answer.toObject().value(QStringLiteral("ok")).toBool(), true);
    ASSERT_EQ(backend.requests().size(), 1);
    const auto request = backend.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/session");
    EXPECT_EQ(request.body, R"({"userId":"u1"})");
    EXPECT_EQ(ownHeaders(request), (QMap<QByteArray, QByteArray>{{"content-type", "application/json"}}));
    ASSERT_EQ(sent.all().size(), 1);
    EXPECT_EQ(sent.all().first().timeout, 30s);
}

TEST_F(APIClientTest, VoiceTypingRequestsTravelWithTheirBodies)
{
    // The extra member in the polish answer must be ignored by the decoder.
    backend.route("POST", "/polish-plus", ScriptedResponse::json(200, obj(R"({"text":"Polished.","extra":1})")));
    backend.route("POST", "/translate", ScriptedResponse::json(200, obj(R"({"text":"Hallo"})")));
    backend.route("POST", "/usage",
                  ScriptedResponse::json(200, obj(R"({"totalSeconds":10,"monthlySeconds":5,"plan":"free",
                      "bucketExhausted":true,"inviteReward":{"inviteeAdded":2}})")));

    const auto polished = runSync(PolishPlusEndpoint::send({QStringLiteral("raw words"), QStringLiteral("anon_1")}));
    EXPECT_EQ(polished.text, QStringLiteral("Polished."));
    const auto translated = runSync(TranslateEndpoint::send(
        {QStringLiteral("hello"), QStringLiteral("Deutsch"), QStringLiteral("anon_1")}));
    EXPECT_EQ(translated.text, QStringLiteral("Hallo"));
    // polished is left at its default, so the body checked below carries only three members.
    UsageEndpoint::Request usage;
    usage.userId = QStringLiteral("anon_1");
    usage.seconds = 12.75;
    usage.mode = QStringLiteral("polish");
    const auto report = runSync(UsageEndpoint::send(usage));
    EXPECT_EQ(report.bucketExhausted, std::optional<bool>(true));
    ASSERT_TRUE(report.inviteReward.has_value());
    EXPECT_EQ(report.inviteReward->inviteeAdded, std::optional<std::int64_t>(2));

    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].path, "/polish-plus");
    // Bodies are compared as parsed objects here, so member order on the wire does not matter.
    EXPECT_EQ(requests[0].json(), obj(R"({"text":"raw words","userId":"anon_1"})"));
    EXPECT_EQ(requests[1].path, "/translate");
    EXPECT_EQ(requests[1].json(), obj(R"({"text":"hello","targetLang":"Deutsch","userId":"anon_1"})"));
    EXPECT_EQ(requests[2].path, "/usage");
    // No "polished" member at all when it is not set.
    EXPECT_EQ(requests[2].json(), obj(R"({"userId":"anon_1","seconds":12.75,"mode":"polish"})"));
    // Every voice-typing call posts JSON without a query string, and content-type is its only own
    // header.
    for (const auto &r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_FALSE(r.hasQuery);
        EXPECT_EQ(ownHeaders(r), (QMap<QByteArray, QByteArray>{{"content-type", "application/json"}}));
    }
}

// Each route answers 200, so each failure comes from decoding a body that lacks a required member
// or has the wrong type, not from the HTTP status.
TEST_F(APIClientTest, AnswersLackingRequiredMembersFailToDecode)
{
    backend.route("POST", "/polish-plus", ScriptedResponse::json(200, obj(R"({"txt":"x"})")));
    backend.route("POST", "/translate", ScriptedResponse::json(200, obj(R"({"text":7})")));
    backend.route("POST", "/usage", ScriptedResponse::json(200, obj(R"({"totalSeconds":1,"monthlySeconds":1})")));

    failureOf<DecodingError>(PolishPlusEndpoint::send({QStringLiteral("a"), QStringLiteral("u")}));
    failureOf<DecodingError>(TranslateEndpoint::send({QStringLiteral("a"), QStringLiteral("English"), QStringLiteral("u")}));
    // Aggregate order is userId, seconds, mode, polished, with polished left empty.
    failureOf<DecodingError>(UsageEndpoint::send({QStringLiteral("u"), 1, QStringLiteral("direct"), std::nullopt}));
}

// Each row is served as a 403 on the same route. Exact lowercase codes map to their cases, and
// pro_only is treated like pro_only_topup. An unknown or differently cased string code falls back
// to quotaExceeded, carrying totalSeconds and plan, which default to 0 and "free". A body without
// a usable string code becomes forbidden, and so does one whose totalSeconds is not a number.
TEST_F(APIClientTest, RefusalsMapByTheirCode)
{
    using K = APIError::Case;
    struct Row {
        QByteArray body;
        K expected;
        // Only read for quotaExceeded rows; other rows leave these defaults unused.
        double totalSeconds = 0;
        QString plan = {};
    };
    const Row rows[] = {
        {R"({"error":"login_required","registered":false})", K::loginRequired},
        {R"({"error":"anonymous_not_allowed"})", K::anonymousNotAllowed},
        {R"({"error":"pro_only_topup"})", K::proOnlyTopup},
        {R"({"error":"pro_only"})", K::proOnlyTopup},
        {R"({"error":"quota_exceeded"})", K::quotaExceeded, 0, QStringLiteral("free")},
        {R"({"error":"something_new","totalSeconds":1800,"plan":"pro"})", K::quotaExceeded, 1800, QStringLiteral("pro")},
        {R"({"error":"Login_Required"})", K::quotaExceeded, 0, QStringLiteral("free")},
        {R"({"registered":true})", K::forbidden},
        {R"({"error":5})", K::forbidden},
        {R"({"error":"quota","totalSeconds":"many"})", K::forbidden},
        {"<html>Forbidden</html>", K::forbidden},
        {"", K::forbidden},
        {R"(["error"])", K::forbidden},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.body.toStdString());
        // Each iteration re-routes /session, so the client receives the current row's body.
        backend.route("POST", "/session", ScriptedResponse::raw(403, row.body, "application/json"));
        const APIError e = failureOf<APIError>(APIClient::postJson(QStringLiteral("/session"), {}));
        EXPECT_EQ(e.errorCase(), row.expected);
        if (row.expected == K::quotaExceeded) {
            EXPECT_EQ(e.totalSeconds(), row.totalSeconds);
            EXPECT_EQ(e.plan(), row.plan);
        }
    }
}

TEST_F(APIClientTest, AnUnknownRefusalCodeIsLoggedWithoutTheAddress)
{
    backend.route("POST", "/session", ScriptedResponse::json(403, obj(R"({"error":"brand_new_refusal"})")));
    failureOf<APIError>(APIClient::postJson(QStringLiteral("/session"), obj(R"({"userId":"secret-user"})")));

    // The debug log is read back from disk, and only the single line holding the new code is
    // examined.
    QFile log(debugLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    const qsizetype at = text.lastIndexOf(QStringLiteral("brand_new_refusal"));
    ASSERT_GE(at, 0);
    // Slices from just after the newline before the last match up to the next newline. If no
    // newline precedes it, lastIndexOf returns -1, and the slice starts at 0.
    const QString line = text.mid(text.lastIndexOf(QLatin1Char('\n'), at) + 1).section(QLatin1Char('\n'), 0, 0);
    // The logged line must contain neither the backend address nor the user id from the request
    // body.
    expectNoAddress(line, backend.port());
    EXPECT_FALSE(line.contains(QStringLiteral("secret-user")));
}

TEST_F(APIClientTest, OtherStatusesAreHttpErrorsWhateverTheBody)
{
    // A body naming a known refusal code is ignored unless the status is 403, and the error keeps
    // the exact status, 302 included.
    for (int status : {401, 404, 500, 503, 302}) {
        backend.route("POST", "/usage", ScriptedResponse::json(status, obj(R"({"error":"login_required"})")));
        const APIError e = failureOf<APIError>(APIClient::postJson(QStringLiteral("/usage"), {}));
        EXPECT_EQ(e.errorCase(), APIError::Case::httpError) << status;
        EXPECT_EQ(e.statusCode(), status);
    }
}

TEST_F(APIClientTest, UnreadableSuccessBodiesAreDecodingErrors)
{
    // The bodies are: empty, non-JSON, truncated, nested 5000 deep, over
    // HttpTransport::maxResponseBytes, and two documents in a row. Each must surface as a
    // DecodingError with a non-empty description.
    QByteArray deep(5000, '[');
    deep += QByteArray(5000, ']');
    // Total size is maxResponseBytes + 1024 plus the framing characters, so it exceeds the limit
    // even though it is otherwise valid JSON.
    QByteArray huge = R"({"text":")" + QByteArray(HttpTransport::maxResponseBytes + 1024, 'a') + R"("})";
    for (const QByteArray &body : {QByteArray(), QByteArray("not json"), QByteArray("{\"text\":"), deep, huge,
                                   QByteArray("{} {}")}) {
        SCOPED_TRACE(body.left(20).toStdString());
        backend.route("POST", "/polish-plus", ScriptedResponse::raw(200, body, "application/json"));
        const DecodingError e = failureOf<DecodingError>(
            PolishPlusEndpoint::send({QStringLiteral("a"), QStringLiteral("u")}));
        EXPECT_FALSE(e.errorDescription().isEmpty());
    }
}

TEST_F(APIClientTest, TransportFailuresGiveShortTextsWithoutTheAddress)
{
    backend.route("POST", "/session", ScriptedResponse::dropped());
    // A dropped connection maps to networkConnectionLost, and the description must not reveal the
    // host or port.
    const URLError dropped = failureOf<URLError>(APIClient::postJson(QStringLiteral("/session?userId=x"), {}));
    EXPECT_EQ(dropped.code(), URLError::Code::networkConnectionLost);
    expectNoAddress(dropped.errorDescription(), backend.port());

    ScopedTimeoutScale fast(0.01); // 30 s → 300 ms
    // The answer is delayed 3 s, ten times the scaled 300 ms timeout, so the client gives up first
    // with timedOut.
    backend.route("POST", "/session", ScriptedResponse::json(200, obj("{}")).after(3s));
    const URLError late = failureOf<URLError>(APIClient::postJson(QStringLiteral("/session"), {}));
    EXPECT_EQ(late.code(), URLError::Code::timedOut);
    expectNoAddress(late.errorDescription(), backend.port());
}

TEST_F(APIClientTest, RefusedConnectionIsATransportError)
{
    // Listening on port 0 lets the system pick a free port. Closing the probe at the end of the
    // block leaves a port with no listener, so the connection is refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    // Points the client's base URL at the closed port while address is in scope.
    testing_support::ScopedEnv address("TALWEN_API_BASE_URL",
                                       QByteArray("http://127.0.0.1:") + QByteArray::number(closedPort));
    const URLError e = failureOf<URLError>(APIClient::postJson(QStringLiteral("/session"), {}));
    EXPECT_EQ(e.code(), URLError::Code::cannotConnectToHost);
    expectNoAddress(e.errorDescription(), closedPort);
}

TEST_F(APIClientTest, ConcurrentRequestsEachGetTheirOwnAnswer)
{
    // The handler echoes the text in upper case after 20 ms per character. Word 0, "aaaaa", waits
    // 100 ms and word 4, "e", waits 20 ms, so answers finish in the reverse of start order.
    backend.route("POST", "/translate", [](const fakes::RecordedRequest &r) {
        const QString text = r.json().value(QStringLiteral("text")).toString();
        return ScriptedResponse::json(200, QJsonObject{{QStringLiteral("text"), text.toUpper()}})
            .after(std::chrono::milliseconds(text.size() * 20));
    });
    std::vector<QString> results(5);
    int done = 0;
    // results and done are captured by reference, so they must outlive the coroutines; waitUntil
    // keeps the test alive until all five finish.
    auto run = [&](int i) -> QCoro::Task<> {
        const QString word = QString(5 - i, QLatin1Char('a' + i));
        // A braced temporary inside a co_await expression is freed twice by g++ 12: name it first.
        TranslateEndpoint::Request request{word, QStringLiteral("English"), QStringLiteral("u")};
        const auto answer = co_await TranslateEndpoint::send(std::move(request));
        results[size_t(i)] = answer.text;
        ++done;
    };
    // The tasks are started but never awaited, and completion is observed only through done.
    for (int i = 0; i < 5; ++i)
        run(i);
    ASSERT_TRUE(testing_support::waitUntil([&] { return done == 5; }));
    // For example, i = 1 sent "bbbb" and must get "BBBB" back, not another task's answer.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(results[size_t(i)], QString(5 - i, QLatin1Char('A' + i)));
}

TEST(UrlBuilderTest, JoinsWithOneSlashAndRefusesUnusableBases)
{
    const QUrl base(QStringLiteral("https://api.example.test"));
    // join leaves exactly one slash between base and path, whether or not the base ends in one.
    EXPECT_EQ(UrlBuilder::join(base, QStringLiteral("/session"))->toString(), QStringLiteral("https://api.example.test/session"));
    // The query argument is appended as already-encoded text, so %26 stays intact.
    EXPECT_EQ(UrlBuilder::join(QUrl(QStringLiteral("https://api.example.test/")), QStringLiteral("quota"), "userId=a%26b")
                  ->toEncoded(),
              "https://api.example.test/quota?userId=a%26b");
    // An empty or relative base yields no URL at all.
    EXPECT_FALSE(UrlBuilder::join(QUrl(), QStringLiteral("quota")).has_value());
    EXPECT_FALSE(UrlBuilder::join(QUrl(QStringLiteral("relative/path")), QStringLiteral("quota")).has_value());
    // query percent-encodes space, &, =, +, # and / inside values, and writes an empty value as
    // "key=".
    EXPECT_EQ(UrlBuilder::query({{QStringLiteral("userId"), QStringLiteral("a b&c=d+e#f/g")}, {QStringLiteral("email"), {}}}),
              "userId=a%20b%26c%3Dd%2Be%23f%2Fg&email=");
    // segment encodes slashes and the question mark, so a value cannot add path levels or start a
    // query.
    EXPECT_EQ(UrlBuilder::segment(QStringLiteral("../a/b?c")), QStringLiteral("..%2Fa%2Fb%3Fc"));
}

} // namespace
