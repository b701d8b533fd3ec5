/*
 * Drives DictionaryEndpoint's fetch and save against a scripted fake product backend and checks
 * both the results and the exact requests sent. Each fixture gets a fresh backend and a
 * SentRequests recorder, so routes and the transport observer last only for one test. The first
 * test checks targets, bodies, headers and the 15 s timeout. The second walks error replies,
 * undecodable bodies, a dropped connection and a delayed reply under a shortened timeout.
 */
#include "Models/DecodingError.h"
#include "Network/DictionaryEndpoint.h"
#include "Network/URLError.h"

#include "NetworkTestSupport.h"
#include "fakes/FakeProductBackend.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using fakes::ScriptedResponse;
using namespace network_testing;
using testing_support::runSync;
using namespace std::chrono_literals;

// Parses a JSON text into an object. A text that is not a JSON object gives an empty object, so
// callers pass object literals only.
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

class DictionaryEndpointTest : public ::testing::Test {
protected:
    fakes::FakeProductBackend backend;
    SentRequests sent;
};

TEST_F(DictionaryEndpointTest, FetchAndSaveSendTheirRequests)
{
    backend.route("GET", "/dictionary", ScriptedResponse::json(200, obj(R"({"terms":["Talwen","QCoro"],"v":2})")));
    // The PUT route echoes the terms member of the body it received. The save results therefore
    // show what the endpoint actually sent, not a fixed answer.
    backend.route("PUT", "/dictionary", [](const fakes::RecordedRequest &r) {
        return ScriptedResponse::json(200, QJsonObject{{QStringLiteral("terms"), r.json().value(QStringLiteral("terms"))}});
    });

    // The user id holds a space and an ampersand so the query checked below can prove both are
    // percent-encoded: the space as %20 and & as %26.
    EXPECT_EQ(runSync(DictionaryEndpoint::fetch(QStringLiteral("user one&two"))),
              (QStringList{QStringLiteral("Talwen"), QStringLiteral("QCoro")}));
    EXPECT_EQ(runSync(DictionaryEndpoint::save(QStringLiteral("user one&two"), {QStringLiteral("b"), QStringLiteral("a")})),
              (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    // An empty list must still be sent as an empty terms array and read back as an empty list.
    EXPECT_EQ(runSync(DictionaryEndpoint::save(QStringLiteral("u"), {})), QStringList());

    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/dictionary?userId=user%20one%26two");
    // A GET carries no body, so not even a content-type is expected beyond the headers the network
    // stack adds itself.
    EXPECT_TRUE(ownHeaders(requests[0]).isEmpty());
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].target, "/dictionary");
    EXPECT_EQ(requests[1].json(), obj(R"({"userId":"user one&two","terms":["b","a"]})"));
    EXPECT_EQ(ownHeaders(requests[1]), (QMap<QByteArray, QByteArray>{{"content-type", "application/json"}}));
    EXPECT_EQ(requests[2].json(), obj(R"({"userId":"u","terms":[]})"));
    // Timeouts are read from the transport observer, which sees each request as built; the wire
    // does not carry them.
    for (const auto &r : sent.all())
        EXPECT_EQ(r.timeout, 15s);
}

TEST_F(DictionaryEndpointTest, FailuresCarryTheStatusAndTheServerText)
{
    struct Row {
        int status;
        QByteArray body;
        QString description;
    };
    // The server text is used only when error is a string member of a JSON object. HTML, a number,
    // another key or an empty body all fall back to "HTTP <status>", and the code is the status
    // either way.
    const Row rows[] = {
        {500, R"({"error":"storage offline"})", QStringLiteral("storage offline")},
        {404, "<html>Not here</html>", QStringLiteral("HTTP 404")},
        {400, R"({"error":12})", QStringLiteral("HTTP 400")},
        {403, R"({"detail":"x"})", QStringLiteral("HTTP 403")},
        {502, "", QStringLiteral("HTTP 502")},
    };
    for (const Row &row : rows) {
        backend.route("GET", "/dictionary", ScriptedResponse::raw(row.status, row.body, "application/json"));
        const auto e = failureOf<DictionaryEndpoint::Error>(DictionaryEndpoint::fetch(QStringLiteral("u")));
        EXPECT_EQ(e.code(), row.status);
        EXPECT_EQ(e.errorDescription(), row.description);
    }
    // None of these bodies holds a list of strings under terms. The empty one is sent with 204, so
    // a no-content success also fails decoding.
    for (const QByteArray &body : {QByteArray(R"({"terms":null})"), QByteArray("{}"), QByteArray(R"({"terms":[1]})"),
                                   QByteArray(R"({"terms":"a"})"), QByteArray()}) {
        backend.route("PUT", "/dictionary", ScriptedResponse::raw(body.isEmpty() ? 204 : 200, body, "application/json"));
        failureOf<DecodingError>(DictionaryEndpoint::save(QStringLiteral("u"), {QStringLiteral("a")}));
    }
    backend.route("GET", "/dictionary", ScriptedResponse::dropped());
    EXPECT_EQ(failureOf<URLError>(DictionaryEndpoint::fetch(QStringLiteral("u"))).code(),
              URLError::Code::networkConnectionLost);
    // Scale 0.01 turns the 15 s timeout into 150 ms, well under the 3 s reply delay, so the fetch
    // fails with timedOut quickly. The scale returns to 1.0 when fast leaves scope.
    ScopedTimeoutScale fast(0.01);
    backend.route("GET", "/dictionary", ScriptedResponse::json(200, obj(R"({"terms":[]})")).after(3s));
    EXPECT_EQ(failureOf<URLError>(DictionaryEndpoint::fetch(QStringLiteral("u"))).code(), URLError::Code::timedOut);
}

} // namespace
