/*
 * Tests PhoneEndpoint's start and hangup calls against a fake call backend, and the form of the
 * ids it makes for new calls. Start posts a JSON body and returns the decoded answer. A JSON error
 * reply becomes ApiError, an unreadable failure body becomes URLError cannotParseResponse, and a
 * success body lacking members becomes DecodingError. Hangup reports only whether its status was
 * accepted. Its call id is percent-encoded as one path segment, and ".." is refused before any
 * request is sent.
 */
#include "Models/DecodingError.h"
#include "Network/PhoneEndpoint.h"
#include "Network/URLError.h"

#include "NetworkTestSupport.h"
#include "fakes/FakeCallBackend.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

using fakes::ScriptedResponse;
using namespace network_testing;
using testing_support::runSync;
using namespace std::chrono_literals;

QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Fields are given in the order call id, phone number, user language, target language, matching
// the expected body in the start test.
PhoneEndpoint::StartTranslationRequest startRequest()
{
    return {QStringLiteral("tr_1700000000123"), QStringLiteral("+49 30 1234"), QStringLiteral("en"), QStringLiteral("de")};
}

class PhoneEndpointTest : public ::testing::Test {
protected:
    fakes::FakeCallBackend callBackend;
    SentRequests sent;
};

TEST_F(PhoneEndpointTest, StartPostsTheCallAndReturnsTheAnswer)
{
    callBackend.route("POST", "/translate-calls",
                      ScriptedResponse::json(200, obj(R"({"success":false,"callId":"tr_1","status":"dialing","x":1})")));
    const auto answer = runSync(PhoneEndpoint::startTranslationCall(startRequest()));
    // success is taken from the reply as it is; a false value is not turned into an error.
    EXPECT_FALSE(answer.success); // returned as sent
    EXPECT_EQ(answer.status, QStringLiteral("dialing"));

    const auto request = callBackend.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/translate-calls");
    // The body holds exactly the four request members under their JSON names, and nothing else.
    EXPECT_EQ(request.json(), obj(R"({"callId":"tr_1700000000123","phoneNumber":"+49 30 1234","userLanguage":"en",
        "targetLanguage":"de"})"));
    EXPECT_EQ(ownHeaders(request), (QMap<QByteArray, QByteArray>{{"content-type", "application/json"}}));
    // Start uses a 15 s timeout, while hangup below uses 10 s.
    EXPECT_EQ(sent.all().first().timeout, 15s);
}

TEST_F(PhoneEndpointTest, StartFailuresMapToTheirErrors)
{
    callBackend.route("POST", "/translate-calls", ScriptedResponse::json(500, obj(R"({"error":"busy","detail":"line busy"})")));
    // A failure status whose JSON body holds an error string becomes ApiError. Its detail is read
    // when present, and stays empty when absent, as the 400 case shows.
    auto refused = failureOf<PhoneEndpoint::ApiError>(PhoneEndpoint::startTranslationCall(startRequest()));
    EXPECT_EQ(refused.error(), QStringLiteral("busy"));
    EXPECT_EQ(refused.detail(), std::optional<QString>(QStringLiteral("line busy")));

    callBackend.route("POST", "/translate-calls", ScriptedResponse::json(400, obj(R"({"error":"bad_number"})")));
    refused = failureOf<PhoneEndpoint::ApiError>(PhoneEndpoint::startTranslationCall(startRequest()));
    EXPECT_FALSE(refused.detail().has_value());

    // A body that has no string error member, or is not JSON, cannot be read as a refusal. It
    // gives cannotParseResponse whatever its content type.
    for (const QByteArray &body : {QByteArray("<html>oops</html>"), QByteArray(R"({"detail":"x"})"), QByteArray()}) {
        callBackend.route("POST", "/translate-calls", ScriptedResponse::raw(502, body, "text/html"));
        EXPECT_EQ(failureOf<URLError>(PhoneEndpoint::startTranslationCall(startRequest())).code(),
                  URLError::Code::cannotParseResponse);
    }
    callBackend.route("POST", "/translate-calls", ScriptedResponse::json(200, obj(R"({"success":true,"callId":"tr_1"})")));
    // A 200 body without status fails decoding, even though success and callId are present.
    failureOf<DecodingError>(PhoneEndpoint::startTranslationCall(startRequest()));

    callBackend.route("POST", "/translate-calls", ScriptedResponse::dropped());
    EXPECT_EQ(failureOf<URLError>(PhoneEndpoint::startTranslationCall(startRequest())).code(),
              URLError::Code::networkConnectionLost);
    ScopedTimeoutScale fast(0.01);
    // Scale 0.01 turns the 15 s timeout into 150 ms, against a 3 s reply delay.
    callBackend.route("POST", "/translate-calls", ScriptedResponse::json(200, obj("{}")).after(3s));
    const URLError late = failureOf<URLError>(PhoneEndpoint::startTranslationCall(startRequest()));
    EXPECT_EQ(late.code(), URLError::Code::timedOut);
    // The timeout text must not reveal the backend's host, scheme or port.
    expectNoAddress(late.errorDescription(), callBackend.port());
}

TEST_F(PhoneEndpointTest, HangupReportsAcceptanceByStatus)
{
    callBackend.route("POST", "/translate-calls/tr_42/hangup", ScriptedResponse::json(200, obj(R"({"ok":true})")));
    EXPECT_TRUE(runSync(PhoneEndpoint::hangupTranslationCall(QStringLiteral("tr_42"))));
    const auto request = callBackend.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_TRUE(request.body.isEmpty());
    EXPECT_TRUE(ownHeaders(request).isEmpty());
    EXPECT_EQ(sent.all().first().timeout, 10s);

    callBackend.route("POST", "/translate-calls/tr_42/hangup", ScriptedResponse::raw(404, "<html/>"));
    // A 404 gives false rather than an error, whatever its body.
    EXPECT_FALSE(runSync(PhoneEndpoint::hangupTranslationCall(QStringLiteral("tr_42"))));

    // An id never leaves its segment; the ids that would be path steps are not sent.
    callBackend.setFallback([](const fakes::RecordedRequest &) { return ScriptedResponse::raw(200, {}); });
    EXPECT_TRUE(runSync(PhoneEndpoint::hangupTranslationCall(QStringLiteral("a/../b"))));
    // Each slash becomes %2F, so "../" stays inside one segment; dots within a longer id are sent
    // as they are.
    EXPECT_EQ(callBackend.requests().last().target, "/translate-calls/a%2F..%2Fb/hangup");
    const auto before = callBackend.requests().size();
    EXPECT_EQ(failureOf<URLError>(PhoneEndpoint::hangupTranslationCall(QStringLiteral(".."))).code(), URLError::Code::badURL);
    // An unchanged request count proves ".." failed with badURL before anything was sent.
    EXPECT_EQ(callBackend.requests().size(), before);

    callBackend.route("POST", "/translate-calls/tr_42/hangup", ScriptedResponse::dropped());
    EXPECT_EQ(failureOf<URLError>(PhoneEndpoint::hangupTranslationCall(QStringLiteral("tr_42"))).code(),
              URLError::Code::networkConnectionLost);
}

TEST(PhoneEndpointIds, IdsAreTheTimeInMillisecondsAndStrictlyIncreasing)
{
    // The clock is read before the first id is made, so the first id can be bounded from below.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QStringList ids;
    // 2000 ids are made in a tight loop, and many calls share one millisecond. Strictly increasing
    // values therefore mean a repeated millisecond still yields a larger id.
    for (int i = 0; i < 2000; ++i)
        ids.append(PhoneEndpoint::newTranslationCallId());
    static const QRegularExpression form(QStringLiteral("^tr_[0-9]+$"));
    qint64 previous = 0;
    for (const QString &id : ids) {
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        // Skips the three-character "tr_" prefix and reads the digits as a number.
        const qint64 value = id.mid(3).toLongLong();
        EXPECT_GT(value, previous);
        previous = value;
    }
    // Only the first id is bounded by the clock readings on either side. Later ids may run ahead
    // of the clock to stay unique.
    EXPECT_GE(ids.first().mid(3).toLongLong(), before);
    EXPECT_LE(ids.first().mid(3).toLongLong(), QDateTime::currentMSecsSinceEpoch());
}

} // namespace
