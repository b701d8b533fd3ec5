/*
 * Tests OutboundEndpoint, the client for the calling backend's plan, plan narrative, call start
 * and hangup requests. Each test runs against a scripted fake backend that records the requests it
 * receives, and runSync waits for each asynchronous request. The fixture installs a fixed bearer
 * token before each test and removes it afterwards. The token goes only on call start and hangup
 * requests, never on planning requests. Error answers, refused connections, timeouts and unsafe
 * path ids each become a distinct error type, and newOutboundCallId yields strictly increasing
 * millisecond ids.
 */
#include "Network/OutboundEndpoint.h"

#include "Calls/QtPrinters.h"
#include "Models/DecodingError.h"
#include "Network/NetworkTestSupport.h"
#include "Network/OutboundEndpointError.h"
#include "Network/URLError.h"
#include "fakes/FakeCallBackend.h"
#include "support/RunSync.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>

namespace {

using fakes::ScriptedResponse;
using network_testing::failureOf;
using testing_support::runSync;

const QString kToken = QStringLiteral("tok_0123456789abc");

class OutboundEndpointTest : public ::testing::Test {
protected:
    // Every test starts with a known token so the expected header can be built from kToken.
    void SetUp() override { OutboundEndpoint::setTokenForTesting(kToken); }
    // Resetting to nullopt stops the test token from leaking into tests outside this fixture.
    void TearDown() override { OutboundEndpoint::setTokenForTesting(std::nullopt); }

    // A minimal plan whose JSON has exactly the target, phone hint and validation strategy, as the
    // expected narrative body shows.
    static OutboundPlan plan()
    {
        OutboundPlan plan;
        plan.target = QStringLiteral("Clinic");
        plan.phoneHint = QStringLiteral("+49");
        plan.validationStrategy = OutboundPlan::ValidationStrategy{};
        plan.validationStrategy->needsUserPhone = false;
        return plan;
    }

    // A call start request with every required field set and no user phone, so the user_phone key
    // is absent from the body.
    static OutboundEndpoint::StartCallRequest startRequest()
    {
        OutboundEndpoint::StartCallRequest request;
        request.callId = QStringLiteral("out_1767225600123");
        request.userId = QStringLiteral("user-1");
        request.phoneNumber = QStringLiteral("+4930123");
        request.targetLanguage = QStringLiteral("de");
        request.userLanguage = QStringLiteral("zh");
        request.task = plan().toTaskBriefing();
        request.plan = plan();
        return request;
    }

    fakes::FakeCallBackend backend;
};

// The plan request is answered through setPlanReply and the narrative through a plain route with
// status 201, which also counts as success.
TEST_F(OutboundEndpointTest, PlannerRequestsCarryNoToken)
{
    backend.setPlanReply(QStringLiteral("Which day?"));
    backend.route("POST", "/plan-narrative",
                  ScriptedResponse::json(201, QJsonObject{{QStringLiteral("narrative"), QStringLiteral("I will call")}}));

    OutboundEndpoint::PlanRequest request;
    request.messages = {{QStringLiteral("user"), QStringLiteral("Book the dentist")},
                        {QStringLiteral("model"), QStringLiteral("When?")}};
    request.userDisplayName = QStringLiteral("Mia");
    request.timezone = QStringLiteral("Europe/Berlin");
    EXPECT_EQ(runSync(OutboundEndpoint::requestPlan(request)).reply, QStringLiteral("Which day?"));
    EXPECT_EQ(runSync(OutboundEndpoint::requestPlanNarrative({plan(), QStringLiteral("Mia")})).narrative,
              QStringLiteral("I will call"));

    const auto planned = backend.planRequests();
    ASSERT_EQ(planned.size(), 1);
    // ownHeaders keeps only the headers this client sets itself, so a missing authorization key
    // proves no token was sent.
    EXPECT_EQ(network_testing::ownHeaders(planned[0]),
              (QMap<QByteArray, QByteArray>{{"content-type", "application/json"}}));
    EXPECT_EQ(planned[0].json(), QJsonDocument::fromJson(R"({"messages": [{"role": "user", "content": "Book the dentist"},
        {"role": "model", "content": "When?"}], "userDisplayName": "Mia", "timezone": "Europe/Berlin"})").object());

    const auto narrated = backend.narrativeRequests();
    ASSERT_EQ(narrated.size(), 1);
    EXPECT_FALSE(narrated[0].hasHeader("Authorization"));
    EXPECT_EQ(narrated[0].json(), QJsonDocument::fromJson(R"({"plan": {"target": "Clinic", "phone_hint": "+49",
        "validation_strategy": {"needs_user_phone": false}}, "userDisplayName": "Mia"})").object());
}

TEST_F(OutboundEndpointTest, StartCallCarriesTheBearerAndEveryField)
{
    backend.setStartCallAnswer(ScriptedResponse::json(200, QJsonObject{{QStringLiteral("success"), true},
                                                                       {QStringLiteral("callId"), QStringLiteral("out_1")},
                                                                       {QStringLiteral("status"), QStringLiteral("queued")},
                                                                       {QStringLiteral("error"), QJsonValue::Null}}));
    // Created before the calls, this records every request sent from here on, with its timeout.
    network_testing::SentRequests sent;
    const auto answer = runSync(OutboundEndpoint::startCall(startRequest()));
    EXPECT_EQ(answer.success, true);
    EXPECT_EQ(answer.callId, QStringLiteral("out_1"));
    EXPECT_EQ(answer.status, QStringLiteral("queued"));
    EXPECT_FALSE(answer.error);

    auto withPhone = startRequest();
    withPhone.userPhone = QStringLiteral("+86138000");
    runSync(OutboundEndpoint::startCall(withPhone));

    const auto calls = backend.startCallRequests();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(network_testing::ownHeaders(calls[0]),
              (QMap<QByteArray, QByteArray>{{"content-type", "application/json"}, {"authorization", "Bearer " + kToken.toUtf8()}}));
    const QJsonObject body = calls[0].json();
    // QJsonObject keys come back sorted, and user_phone is missing because the first request left
    // it unset.
    EXPECT_EQ(body.keys(), (QStringList{"callId", "instructions", "phoneNumber", "plan", "targetLanguage", "task",
                                        "userId", "userLanguage"}));
    // instructions is sent as an empty string even though the request never sets it.
    EXPECT_EQ(body.value(QStringLiteral("instructions")), QJsonValue(QString()));
    EXPECT_EQ(body.value(QStringLiteral("task")).toString(), plan().toTaskBriefing());
    EXPECT_EQ(body.value(QStringLiteral("plan")).toObject(), plan().toJson());
    // Once set, the user phone is sent under the snake_case key user_phone, unlike the camelCase
    // keys beside it.
    EXPECT_EQ(calls[1].json().value(QStringLiteral("user_phone")).toString(), QStringLiteral("+86138000"));

    ASSERT_EQ(sent.all().size(), 2);
    // Call starts are sent with a 60-second timeout.
    EXPECT_EQ(sent.all()[0].timeout, std::chrono::milliseconds(60000));
}

TEST_F(OutboundEndpointTest, WithoutAConfiguredTokenNoAuthorizationIsSent)
{
    // An empty token, unlike the nullopt used on teardown, still means no Authorization header on
    // either authorized request.
    OutboundEndpoint::setTokenForTesting(QString());
    runSync(OutboundEndpoint::startCall(startRequest()));
    runSync(OutboundEndpoint::hangupCall(QStringLiteral("out_5")));
    for (const auto &request : backend.requests())
        EXPECT_FALSE(request.hasHeader("Authorization")) << request.path.toStdString();
}

// An empty answer decodes for /calls because all four of its fields are optional, but the plan and
// narrative answers need their one field.
TEST_F(OutboundEndpointTest, EmptyAnswerObjectSuitsOnlyTheCallStart)
{
    backend.route("POST", "/calls", ScriptedResponse::json(200, QJsonObject{}));
    backend.route("POST", "/plan", ScriptedResponse::json(200, QJsonObject{}));
    backend.route("POST", "/plan-narrative", ScriptedResponse::json(200, QJsonObject{}));
    const auto answer = runSync(OutboundEndpoint::startCall(startRequest()));
    EXPECT_FALSE(answer.success || answer.callId || answer.status || answer.error);
    failureOf<DecodingError>(OutboundEndpoint::requestPlan({}));
    failureOf<DecodingError>(OutboundEndpoint::requestPlanNarrative({}));

    // A success field of the wrong type is a decoding error, not a missing value.
    backend.route("POST", "/calls", ScriptedResponse::json(200, QJsonObject{{QStringLiteral("success"), QStringLiteral("yes")}}));
    failureOf<DecodingError>(OutboundEndpoint::startCall(startRequest()));
}

TEST_F(OutboundEndpointTest, HangupPostsNothingAndReadsOnlyTheStatus)
{
    // Only the status code counts: 201 with a non-JSON body is true, while 404 and 500 give false
    // rather than an error.
    backend.setHangupAnswer(ScriptedResponse::raw(201, "ignored"));
    EXPECT_TRUE(runSync(OutboundEndpoint::hangupCall(QStringLiteral("out_7"))));
    backend.setHangupAnswer(ScriptedResponse::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("gone")}}));
    EXPECT_FALSE(runSync(OutboundEndpoint::hangupCall(QStringLiteral("out_7"))));
    backend.setHangupAnswer(ScriptedResponse::raw(500, "boom"));
    EXPECT_FALSE(runSync(OutboundEndpoint::hangupCall(QStringLiteral("out_7"))));

    const auto hangups = backend.hangupRequests();
    ASSERT_EQ(hangups.size(), 3);
    EXPECT_EQ(hangups[0].path, QByteArray("/calls/out_7/hangup"));
    EXPECT_EQ(network_testing::ownHeaders(hangups[0]),
              (QMap<QByteArray, QByteArray>{{"authorization", "Bearer " + kToken.toUtf8()}}));
    // The hangup is a POST with no body and no content-type, only the bearer header.
    EXPECT_TRUE(hangups[0].body.isEmpty());
}

TEST_F(OutboundEndpointTest, ServerGivenIdsStayOneSegment)
{
    // Slash, question mark, equals and hash are percent-encoded, so the server-given id cannot add
    // segments, a query or a fragment.
    EXPECT_TRUE(runSync(OutboundEndpoint::hangupCall(QStringLiteral("a/../b?x=1#f"))));
    ASSERT_EQ(backend.hangupRequests().size(), 1);
    EXPECT_EQ(backend.requests()[0].target, QByteArray("/calls/a%2F..%2Fb%3Fx%3D1%23f/hangup"));

    // Empty, "." and ".." fail as URLError before any request is sent, so the recorded count stays
    // at one.
    for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")})
        failureOf<URLError>(OutboundEndpoint::hangupCall(id));
    EXPECT_EQ(backend.requests().size(), 1);
}

struct ErrorCase {
    const char *name;
    int status;
    QByteArray body;
    QString message;
};

// gtest calls this to print a parameter, so failures show the case name instead of raw bytes.
void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.name; }

class OutboundEndpointErrors : public OutboundEndpointTest, public ::testing::WithParamInterface<ErrorCase> {};

// All three JSON endpoints are routed to the same error answer, so each one must describe it the
// same way.
TEST_P(OutboundEndpointErrors, DescribeTheAnswer)
{
    const ErrorCase &c = GetParam();
    for (const QByteArray &path : {QByteArray("/plan"), QByteArray("/plan-narrative"), QByteArray("/calls")})
        backend.route("POST", path, ScriptedResponse::raw(c.status, c.body, "application/json"));

    const auto planError = failureOf<OutboundEndpointError>(OutboundEndpoint::requestPlan({}));
    EXPECT_EQ(planError.code(), c.status);
    EXPECT_EQ(planError.errorDescription(), c.message);
    EXPECT_EQ(OutboundEndpointError::domain(), QStringLiteral("OutboundEndpoint"));
    EXPECT_EQ(failureOf<OutboundEndpointError>(OutboundEndpoint::startCall(startRequest())).errorDescription(), c.message);
    EXPECT_EQ(failureOf<OutboundEndpointError>(OutboundEndpoint::requestPlanNarrative({})).errorDescription(), c.message);
}

// 300 letters inside the tags make the body longer than 200 characters, so the message keeps only
// the first 200.
const QByteArray kHtml = "<html><body>" + QByteArray(300, 'x') + "</body></html>";
// 252 characters of two UTF-16 units each: a combined letter and an emoji; the first 200 are 100
// whole groups.
const QString kWide = QStringLiteral("e\u0301\U0001F600").repeated(126);

// The description prefers a non-empty string user_message, then a non-empty string error, and
// otherwise falls back to "HTTP <status> — " plus at most 200 characters of the body, or "(no
// body)" when the body is not valid UTF-8; test names are the case indices.
INSTANTIATE_TEST_SUITE_P(
    Answers, OutboundEndpointErrors,
    ::testing::Values(
        ErrorCase{"user message wins", 400, R"({"user_message": "Number blocked", "error": "E_BLOCK"})",
                  QStringLiteral("Number blocked")},
        ErrorCase{"error text", 500, R"({"error": "Telnyx refused"})", QStringLiteral("Telnyx refused")},
        ErrorCase{"empty texts fall back to the status", 500, R"({"user_message": "", "error": ""})",
                  QStringLiteral("HTTP 500 \u2014 {\"user_message\": \"\", \"error\": \"\"}")},
        ErrorCase{"a number is no user message", 500, R"({"user_message": 7, "error": "E"})", QStringLiteral("E")},
        ErrorCase{"no text at all", 500, R"({"user_message": 7})", QStringLiteral("HTTP 500 \u2014 {\"user_message\": 7}")},
        ErrorCase{"long body is cut at 200 characters", 502, kHtml,
                  QStringLiteral("HTTP 502 \u2014 ") + QString::fromUtf8(kHtml.left(200))},
        ErrorCase{"cut counts whole characters", 502, kWide.toUtf8(),
                  QStringLiteral("HTTP 502 \u2014 ") + kWide.left(100 * 4)},
        ErrorCase{"empty body", 503, QByteArray(), QStringLiteral("HTTP 503 \u2014 ")},
        ErrorCase{"body not UTF-8", 503, QByteArray("\xff\xfe oops"), QStringLiteral("HTTP 503 \u2014 (no body)")},
        ErrorCase{"array body", 409, R"(["error"])", QStringLiteral("HTTP 409 \u2014 [\"error\"]")}),
    [](const ::testing::TestParamInfo<ErrorCase> &info) { return std::to_string(info.index); });

TEST_F(OutboundEndpointTest, RefusedConnectionIsATransportError)
{
    // A port that was just listened on and then closed is most likely free, so connecting to it is
    // refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    // The phone base URL variable is set only for this scope and points every request at the
    // closed port.
    testing_support::ScopedEnv address("TALWEN_PHONE_BASE_URL", "http://127.0.0.1:" + QByteArray::number(port));

    const auto error = failureOf<URLError>(OutboundEndpoint::startCall(startRequest()));
    EXPECT_EQ(error.code(), URLError::Code::cannotConnectToHost);
    // The dialler recognises this failure by its words.
    EXPECT_TRUE(error.errorDescription().toLower().contains(QStringLiteral("could not connect")));
    // The description must not reveal the host address or port.
    network_testing::expectNoAddress(error.errorDescription(), port);
    EXPECT_EQ(failureOf<URLError>(OutboundEndpoint::hangupCall(QStringLiteral("out_1"))).code(),
              URLError::Code::cannotConnectToHost);
}

TEST_F(OutboundEndpointTest, SilentBackendTimesOut)
{
    // The answer waits 2,000 ms, far past the scaled 120 ms timeout, so the request times out
    // first.
    network_testing::ScopedTimeoutScale fast(0.002); // 60 s becomes 120 ms
    backend.route("POST", "/plan", ScriptedResponse::json(200, QJsonObject{{QStringLiteral("reply"), QStringLiteral("late")}})
                                       .after(std::chrono::milliseconds(2000)));
    const auto error = failureOf<URLError>(OutboundEndpoint::requestPlan({}));
    EXPECT_EQ(error.code(), URLError::Code::timedOut);
    EXPECT_TRUE(error.errorDescription().toLower().contains(QStringLiteral("timed out")));
}

TEST(OutboundCallIds, AreStrictlyIncreasingMillisecondIds)
{
    // An id is "out_" followed by digits only, read below as a millisecond count.
    const QRegularExpression shape(QStringLiteral("^out_[0-9]+$"));
    qint64 previous = 0;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < 5000; ++i) {
        const QString id = OutboundEndpoint::newOutboundCallId();
        ASSERT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        const qint64 value = id.mid(4).toLongLong();
        // 5,000 ids in a tight loop would collide within one millisecond, so strict growth means
        // the generator moves past values it has already issued.
        ASSERT_GT(value, previous);
        previous = value;
    }
    // The last id is at least the clock reading taken before the loop.
    EXPECT_GE(previous, before);
    // The fraction of a millisecond is dropped, never carried.
    EXPECT_EQ(OutboundEndpoint::wholeMilliseconds(1700000000.0009), 1700000000000);
    EXPECT_EQ(OutboundEndpoint::wholeMilliseconds(1700000000.0019), 1700000000001);
}

} // namespace
