/*
 * Exercises the authenticated GET and POST helpers of the API client against the fake backend,
 * through a session signed in on the fixture's fixed clock. Each test scripts answers for the
 * meetings paths and signs in with a chosen access-token lifetime. It then runs the call
 * synchronously and inspects what the backend recorded: targets, headers, bodies, timeouts and how
 * often the refresh endpoint was hit. The inherited TearDown then checks that no token text
 * reached the debug log.
 */
#include "AuthTestSupport.h"

#include "Network/APIClient.h"
#include "Models/DecodingError.h"
#include "Models/EncodingError.h"

#include <limits>

namespace {

using namespace auth_testing;
using network_testing::ownHeaders;
using testing_support::runSync;

class AuthenticatedRequestsTest : public SessionFixture {
protected:
    // Runs before each test so that any refresh the client forces succeeds with the new access
    // token. A test that wants a refused refresh routes the endpoint again, and that later answer
    // is the one the test expects.
    void SetUp() override { answerRefreshWithNewToken(); }
    // Keeps only requests whose path starts with the meetings prefix, so refresh calls the session
    // makes are left out of the send counts.
    QList<fakes::RecordedRequest> meetingsRequests() const
    {
        QList<fakes::RecordedRequest> out;
        for (const auto &r : backend.requests()) {
            if (r.path.startsWith("/api/meetings"))
                out.append(r);
        }
        return out;
    }
    // Captures outgoing requests; the first test reads the timeout of every request it captured.
    network_testing::SentRequests sent;
};

TEST_F(AuthenticatedRequestsTest, GetAndPostCarryTheBearerAndOnlyTheirHeaders)
{
    backend.route("GET", "/api/meetings", ScriptedResponse::json(200, obj(R"({"items":[]})")));
    backend.route("POST", "/api/meetings", ScriptedResponse::json(200, obj(R"({"id":"m1"})")));
    // With an hour of access lifetime no refresh is needed, which the final refresh count of zero
    // checks.
    AuthSession &s = signedIn(3600);

    runSync(APIClient::authedGetJson(QStringLiteral("api/meetings"), {}, &s));
    runSync(APIClient::authedGetJson(QStringLiteral("api/meetings"),
                                     {{QStringLiteral("page"), QStringLiteral("2")}, {QStringLiteral("limit"), QStringLiteral("20 & more")}},
                                     &s));
    const QJsonValue posted = runSync(APIClient::authedPostJson(QStringLiteral("api/meetings"), obj(R"({"title":"T"})"), &s));
    EXPECT_EQ(posted.toObject().value(QStringLiteral("id")).toString(), QStringLiteral("m1"));

    const auto requests = meetingsRequests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].target, "/api/meetings"); // no trailing "?"
    EXPECT_FALSE(requests[0].hasQuery);
    // Query values are percent-encoded, so the space becomes %20 and the ampersand %26 instead of
    // splitting the parameter.
    EXPECT_EQ(requests[1].target, "/api/meetings?page=2&limit=20%20%26%20more");
    for (int i = 0; i < 3; ++i) {
        const auto headers = ownHeaders(requests[i]);
        // The two GETs must carry only the authorization header of their own, and the POST adds
        // only content-type.
        const QList<QByteArray> names = i < 2 ? QList<QByteArray>{"authorization"}
                                              : QList<QByteArray>{"authorization", "content-type"};
        EXPECT_EQ(headers.keys(), names);
        EXPECT_EQ(headers.value("authorization"), QByteArray("Bearer old-access"));
        if (i == 2) {
            EXPECT_EQ(headers.value("content-type"), QByteArray("application/json"));
        }
    }
    EXPECT_EQ(requests[2].body, R"({"title":"T"})");
    // Every captured request uses the 30-second timeout.
    for (const auto &request : sent.all())
        EXPECT_EQ(request.timeout, std::chrono::milliseconds(30000));
    EXPECT_EQ(refreshCount(), 0);
}

// Exactly one forced refresh and one resend, and only for 401 or 400 "Missing userId".
TEST_F(AuthenticatedRequestsTest, RetriesOnceOnlyWhenTheCredentialWasRefused)
{
    // Each row lists the answers the path gives in turn and the expected sends, with one refresh
    // per resend. For a failure it also gives the error case and, optionally, its status and body.
    // The match on Missing userId is case-sensitive and needs a JSON body, so the lower-case and
    // plain-text rows fail on the first answer as httpError.
    const struct {
        const char *name;
        QList<ScriptedResponse> answers;
        int expectedSends;
        std::optional<AuthError::Case> failure; // nothing: succeeds
        std::optional<qint64> status;
        std::optional<QString> body;
    } rows[] = {
        {"401 then 200", {ScriptedResponse::json(401, obj("{}")), ScriptedResponse::json(200, obj(R"({"ok":1})"))}, 2, {}, {}, {}},
        {"401 twice", {ScriptedResponse::json(401, obj("{}")), ScriptedResponse::json(401, obj(R"({"error":"token_revoked"})"))},
         2, AuthError::Case::tokenRevoked, {}, {}},
        {"400 Missing userId", {ScriptedResponse::json(400, obj(R"({"error":"Missing userId"})")),
                                ScriptedResponse::json(200, obj(R"({"ok":1})"))}, 2, {}, {}, {}},
        {"400 in other case", {ScriptedResponse::json(400, obj(R"({"error":"missing userid"})"))}, 1,
         AuthError::Case::httpError, 400, QStringLiteral("missing userid")},
        {"400 not JSON", {ScriptedResponse::raw(400, "Missing userId")}, 1, AuthError::Case::httpError, 400, {}},
        {"403", {ScriptedResponse::json(403, obj(R"({"error":"forbidden"})"))}, 1, AuthError::Case::httpError, 403,
         QStringLiteral("forbidden")},
    };
    // The per-row refresh count relies on clearRequests also dropping the refresh requests of
    // earlier rows.
    for (const auto &row : rows) {
        backend.clearRequests();
        // The route uses the same encoded path as the call, so the client must pass %20 through
        // without encoding it again.
        backend.routeSequence("GET", "/api/meetings/m%201", row.answers);
        AuthSession &s = signedIn(3600);
        const std::exception_ptr error =
            failureOf(APIClient::authedGetJson(QStringLiteral("api/meetings/m%201"), {}, &s));
        const auto requests = meetingsRequests();
        EXPECT_EQ(requests.size(), row.expectedSends) << row.name;
        EXPECT_EQ(refreshCount(), row.expectedSends - 1) << row.name;
        // On a resend, the first try carries the stored token and the second the refreshed one.
        if (requests.size() == 2) {
            EXPECT_EQ(requests[0].header("Authorization"), "Bearer old-access") << row.name;
            EXPECT_EQ(requests[1].header("Authorization"), "Bearer new-access") << row.name;
        }
        if (!row.failure) {
            EXPECT_FALSE(error) << row.name;
            continue;
        }
        const auto authError = as<AuthError>(error);
        ASSERT_TRUE(authError) << row.name;
        EXPECT_EQ(authError->errorCase(), *row.failure) << row.name;
        if (row.status) {
            EXPECT_EQ(authError->status(), *row.status) << row.name;
        }
        if (row.body) {
            EXPECT_EQ(authError->body(), row.body) << row.name;
        }
    }
}

TEST_F(AuthenticatedRequestsTest, ARefusedForcedRefreshEndsTheCallWithoutAResend)
{
    // The refresh itself is refused as revoked, so the call ends with that case after a single
    // meetings request and the session is signed out.
    answerRefresh(ScriptedResponse::json(401, obj(R"({"error":"token_revoked"})")));
    backend.route("POST", "/api/meetings", ScriptedResponse::json(401, obj("{}")));
    AuthSession &s = signedIn(3600);
    EXPECT_EQ(authCase(failureOf(APIClient::authedPostJson(QStringLiteral("api/meetings"), obj("{}"), &s))),
              AuthError::Case::tokenRevoked);
    EXPECT_EQ(meetingsRequests().size(), 1);
    EXPECT_FALSE(s.isSignedIn());
}

TEST_F(AuthenticatedRequestsTest, NothingIsSentWhenSignedOutOrTheBodyCannotBeEncoded)
{
    // With an empty keychain the session starts signed out, so the call fails as missingToken
    // before anything is sent.
    store.items.clear();
    AuthSession &out = createSession();
    EXPECT_EQ(authCase(failureOf(APIClient::authedGetJson(QStringLiteral("api/meetings"), {}, &out))),
              AuthError::Case::missingToken);

    // Ten seconds of access lifetime would force a refresh. The infinite number cannot be encoded
    // as JSON, though, so the encoding error comes first and the backend sees no request at all,
    // refresh included.
    AuthSession &s = signedIn(10); // would need a refresh
    QJsonObject body;
    body.insert(QStringLiteral("n"), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(as<EncodingError>(failureOf(APIClient::authedPostJson(QStringLiteral("api/meetings"), body, &s))));
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(AuthenticatedRequestsTest, AnUnreadableSuccessIsADecodingError)
{
    // A 200 whose body is not JSON ends as a DecodingError rather than an AuthError.
    backend.route("GET", "/api/meetings", ScriptedResponse::raw(200, "<html>"));
    AuthSession &s = signedIn(3600);
    EXPECT_TRUE(as<DecodingError>(failureOf(APIClient::authedGetJson(QStringLiteral("api/meetings"), {}, &s))));
}

TEST(NeedsAuthRetryTest, Table)
{
    // Any 401 qualifies, whatever its body. A 400 qualifies only when its JSON error field is
    // exactly Missing userId, and other fields may sit beside it. A trailing space, another field
    // name, plain text or another status do not qualify.
    EXPECT_TRUE(APIClient::needsAuthRetry(401, {}));
    EXPECT_TRUE(APIClient::needsAuthRetry(401, "anything"));
    EXPECT_TRUE(APIClient::needsAuthRetry(400, R"({"error":"Missing userId","detail":"x"})"));
    EXPECT_FALSE(APIClient::needsAuthRetry(400, R"({"error":"Missing userId "})"));
    EXPECT_FALSE(APIClient::needsAuthRetry(400, R"({"detail":"Missing userId"})"));
    EXPECT_FALSE(APIClient::needsAuthRetry(400, "Missing userId"));
    EXPECT_FALSE(APIClient::needsAuthRetry(403, R"({"error":"Missing userId"})"));
    EXPECT_FALSE(APIClient::needsAuthRetry(200, {}));
}

} // namespace
