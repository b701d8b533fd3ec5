/*
 * Checks AuthEndpoint's requests and the classification of its answers against the scripted fake
 * backend. Each operation is run through runSync, and its single recorded request is compared for
 * method, target, JSON body and own headers. Success bodies decode into typed responses, and
 * failures go through AuthError's mapping by status and error code. Transport problems surface as
 * URLError. Auth calls carry a 15-second timeout, which the last test scales down.
 */
#include "Network/AuthEndpoint.h"
#include "Network/AuthError.h"
#include "Network/URLError.h"

#include "NetworkTestSupport.h"
#include "fakes/FakeProductBackend.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace {

using fakes::ScriptedResponse;
using namespace network_testing;
using testing_support::runSync;
using namespace std::chrono_literals;

// Unchecked parse: malformed fixture text silently becomes an empty object.
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// A login answer reused by both login routes. Its linked identity has no display members, so those
// decode as empty.
const char *loginAnswer = R"({"userId":"u1","isNewUser":true,"linkedIdentities":[{"provider":"apple","identifier":"a.1"}],
    "accessToken":"at","refreshToken":"rt","accessExpiresAt":"2026-03-01T08:15:30.250Z",
    "refreshExpiresAt":"2026-04-01T08:15:30.250Z"})";
// An account answer with every required member, including linkedIdentities, which must be present
// even when empty.
const char *meAnswer = R"({"userId":"u1","plan":"pro","monthlySeconds":60,"modeSeconds":{"direct":1,"translate":2,"polish":3},
    "monthKey":"2026-03","totalSeconds":120,"linkedIdentities":[]})";
// An identity list answer shared by the bind and unbind routes.
const char *identitiesAnswer = R"({"ok":true,"linkedIdentities":[{"provider":"phone","identifier":"+15550100","displayValue":"+1 555 0100"}]})";

class AuthEndpointTest : public ::testing::Test {
protected:
    fakes::FakeProductBackend backend;
    SentRequests sent;
};

// Each operation: its method, path, headers (bearer only on the four account calls that carry
// one; Content-Type only with a body) and body, absent optional members left out.
TEST_F(AuthEndpointTest, EveryOperationSendsItsExactRequest)
{
    backend.route("POST", "/auth/verify-login", ScriptedResponse::json(200, obj(loginAnswer)));
    backend.route("POST", "/auth/send-code", ScriptedResponse::json(200, obj("{}")));
    backend.route("POST", "/auth/login-sms", ScriptedResponse::json(200, obj(loginAnswer)));
    backend.route("POST", "/auth/refresh",
                  ScriptedResponse::json(200, obj(R"({"accessToken":"at2","accessExpiresAt":"2026-03-01T09:15:30.250Z"})")));
    backend.route("POST", "/auth/logout", ScriptedResponse::json(200, obj(R"({"ok":true})")));
    backend.route("GET", "/auth/me", ScriptedResponse::json(200, obj(meAnswer)));
    backend.route("POST", "/auth/bind", ScriptedResponse::json(200, obj(identitiesAnswer)));
    backend.route("POST", "/auth/unbind", ScriptedResponse::json(200, obj(identitiesAnswer)));

    // call runs one operation to completion. A null body means a GET with neither body nor
    // content-type, and an empty bearer means no authorization header is expected.
    struct Row {
        std::function<void()> call;
        QByteArray method;
        QByteArray path;
        const char *body; // nullptr: no body
        QByteArray bearer;
    };
    // The access token sent by the account calls that carry a bearer.
    const QString at = QStringLiteral("access-token");
    const Row rows[] = {
        {[&] { runSync(AuthEndpoint::verifyLogin(AuthProvider::apple, QStringLiteral("id-tok"))); }, "POST",
         "/auth/verify-login", R"({"provider":"apple","idToken":"id-tok"})", {}},
        {[&] { runSync(AuthEndpoint::verifyLogin(AuthProvider::google, QStringLiteral("g"), QStringLiteral("Ann Lee"))); },
         "POST", "/auth/verify-login", R"({"provider":"google","idToken":"g","displayName":"Ann Lee"})", {}},
        {[&] { runSync(AuthEndpoint::sendCode(QStringLiteral("+1 555 0100"))); }, "POST", "/auth/send-code",
         R"({"phone":"+1 555 0100"})", {}},
        {[&] { runSync(AuthEndpoint::loginSMS(QStringLiteral("+15550100"), QStringLiteral("0042"))); }, "POST",
         "/auth/login-sms", R"({"phone":"+15550100","smsCode":"0042"})", {}},
        {[&] { runSync(AuthEndpoint::refresh(QStringLiteral("refresh-token"))); }, "POST", "/auth/refresh",
         R"({"refreshToken":"refresh-token"})", {}},
        {[&] { runSync(AuthEndpoint::logout(at, QStringLiteral("refresh-token"))); }, "POST", "/auth/logout",
         R"({"refreshToken":"refresh-token"})", "Bearer access-token"},
        {[&] { runSync(AuthEndpoint::me(at)); }, "GET", "/auth/me", nullptr, "Bearer access-token"},
        {[&] { runSync(AuthEndpoint::bind(at, BindRequestBody::identityToken(QStringLiteral("google"), QStringLiteral("g2")))); },
         "POST", "/auth/bind", R"({"provider":"google","idToken":"g2"})", "Bearer access-token"},
        {[&] { runSync(AuthEndpoint::bind(at, BindRequestBody::phoneNumber(QStringLiteral("555 0100"), QStringLiteral("12")))); },
         "POST", "/auth/bind", R"({"provider":"phone","phone":"555 0100","smsCode":"12"})", "Bearer access-token"},
        {[&] { runSync(AuthEndpoint::unbind(at, AuthProvider::phone, QStringLiteral("+15550100"))); }, "POST",
         "/auth/unbind", R"({"provider":"phone","identifier":"+15550100"})", "Bearer access-token"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        // Clearing first lets the single-request check attribute the recorded request to this row
        // alone.
        backend.clearRequests();
        ASSERT_NO_THROW(row.call());
        ASSERT_EQ(backend.requests().size(), 1);
        const auto request = backend.requests().first();
        EXPECT_EQ(request.method, row.method);
        EXPECT_EQ(request.target, row.path);
        QMap<QByteArray, QByteArray> expected;
        if (row.body) {
            expected.insert("content-type", "application/json");
            EXPECT_EQ(request.json(), obj(row.body));
            // The sent body may contain a space only when the expected body does, as with a
            // display name or phone. Any formatting whitespace added by the client therefore
            // fails.
            EXPECT_FALSE(request.body.contains(' ') && !QByteArray(row.body).contains(' ')) << "not compact";
        } else {
            EXPECT_TRUE(request.body.isEmpty());
        }
        if (!row.bearer.isEmpty())
            expected.insert("authorization", row.bearer);
        EXPECT_EQ(ownHeaders(request), expected);
    }
    // Every auth request carries a 15-second timeout, half the 30 s of the plain client post.
    for (const auto &r : sent.all())
        EXPECT_EQ(r.timeout, 15s);
}

TEST_F(AuthEndpointTest, AnswersDecodeWithTheirMembers)
{
    backend.route("POST", "/auth/verify-login", ScriptedResponse::json(200, obj(loginAnswer)));
    // Tokens are kept as given, and expiry members stay raw strings rather than parsed times.
    const AuthLoginResponse login = runSync(AuthEndpoint::verifyLogin(AuthProvider::apple, QStringLiteral("t")));
    EXPECT_EQ(login.userId, QStringLiteral("u1"));
    EXPECT_EQ(login.isNewUser, std::optional<bool>(true));
    EXPECT_EQ(login.accessToken, QStringLiteral("at"));
    EXPECT_EQ(login.refreshExpiresAt, QStringLiteral("2026-04-01T08:15:30.250Z"));
    ASSERT_EQ(login.linkedIdentities.size(), 1);
    // LinkedIdentity compares all four members, and the two missing display members must be empty.
    EXPECT_EQ(login.linkedIdentities[0], (LinkedIdentity{QStringLiteral("apple"), QStringLiteral("a.1"), {}, {}}));
    // plan is absent from the login answer, so it stays empty.
    EXPECT_FALSE(login.plan.has_value());

    backend.route("POST", "/auth/unbind",
                  ScriptedResponse::json(200, obj(R"({"ok":true,"removed":true,"linkedIdentities":[]})")));
    // removed is optional in the unbind answer and here arrives as true.
    const UnbindResponse unbound = runSync(AuthEndpoint::unbind(QStringLiteral("a"), AuthProvider::google, QStringLiteral("g")));
    EXPECT_TRUE(unbound.ok);
    EXPECT_EQ(unbound.removed, std::optional<bool>(true));
    EXPECT_TRUE(unbound.linkedIdentities.isEmpty());
}

TEST_F(AuthEndpointTest, SendCodeAcceptsAnyJsonOrAnEmptyAnswer)
{
    // Success needs only readable JSON of any type, or no body at all. An object, an array, a
    // boolean and a string are all accepted.
    for (const QByteArray &body : {QByteArray("{}"), QByteArray("[1]"), QByteArray("true"), QByteArray("\"sent\""), QByteArray()}) {
        backend.route("POST", "/auth/send-code", ScriptedResponse::raw(200, body, "application/json"));
        EXPECT_NO_THROW(runSync(AuthEndpoint::sendCode(QStringLiteral("1")))) << body.toStdString();
    }
    // An HTML body at status 200 fails with the decode case rather than being ignored.
    backend.route("POST", "/auth/send-code", ScriptedResponse::raw(200, "<html/>", "text/html"));
    EXPECT_EQ(failureOf<AuthError>(AuthEndpoint::sendCode(QStringLiteral("1"))).errorCase(), AuthError::Case::decode);
}

TEST_F(AuthEndpointTest, FailedCallsMapThroughTheFactory)
{
    struct Row {
        int status;
        QByteArray body;
        AuthError::Case expected;
    };
    // The mapping depends on status and code together. user_not_found is recognized under 404 but
    // becomes httpError under 401. Bodies without a usable code fall back to httpError, which
    // keeps the status.
    const Row rows[] = {
        {401, R"({"error":"token_revoked"})", AuthError::Case::tokenRevoked},
        {404, R"({"error":"user_not_found","detail":"gone"})", AuthError::Case::userNotFound},
        {401, R"({"error":"user_not_found"})", AuthError::Case::httpError},
        {400, R"({"error":"invalid_code"})", AuthError::Case::invalidCode},
        {409, R"({"error":"identity_already_registered"})", AuthError::Case::identityAlreadyRegistered},
        {500, "<html>Bad gateway</html>", AuthError::Case::httpError},
        {503, "", AuthError::Case::httpError},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.body.toStdString());
        backend.route("GET", "/auth/me", ScriptedResponse::raw(row.status, row.body, "application/json"));
        const AuthError e = failureOf<AuthError>(AuthEndpoint::me(QStringLiteral("t")));
        EXPECT_EQ(e.errorCase(), row.expected);
        // The status is only checked for httpError rows.
        if (row.expected == AuthError::Case::httpError) {
            EXPECT_EQ(e.status(), row.status);
        }
    }
    // A non-JSON failure body leaves body() empty rather than holding the raw text.
    backend.route("GET", "/auth/me", ScriptedResponse::raw(500, "<html/>", "text/html"));
    EXPECT_EQ(failureOf<AuthError>(AuthEndpoint::me(QStringLiteral("t"))).body(), std::nullopt);
}

TEST_F(AuthEndpointTest, UnreadableSuccessAnswersAreDecodeErrors)
{
    // The account answer is rejected for each of these: missing linkedIdentities, missing
    // modeSeconds.polish, a mistyped plan or monthlySeconds, or an identity without identifier. A
    // fractional inviteRewardBonusMinutes and a quotaBalance voice object that does not decode
    // also reject it, as do an array, an empty body and truncated JSON.
    const char *bodies[] = {
        R"({"userId":"u1","plan":"pro","monthlySeconds":60,"modeSeconds":{"direct":1,"translate":2,"polish":3},
            "monthKey":"m","totalSeconds":1})", // no linkedIdentities
        R"({"userId":"u1","plan":"pro","monthlySeconds":60,"modeSeconds":{"direct":1,"translate":2},
            "monthKey":"m","totalSeconds":1,"linkedIdentities":[]})", // modeSeconds without polish
        R"({"userId":"u1","plan":7,"monthlySeconds":60,"modeSeconds":{"direct":1,"translate":2,"polish":3},
            "monthKey":"m","totalSeconds":1,"linkedIdentities":[]})", // plan of the wrong type
        R"({"userId":"u1","plan":"pro","monthlySeconds":"60","modeSeconds":{"direct":1,"translate":2,"polish":3},
            "monthKey":"m","totalSeconds":1,"linkedIdentities":[]})",
        R"({"userId":"u1","plan":"pro","monthlySeconds":60,"modeSeconds":{"direct":1,"translate":2,"polish":3},
            "monthKey":"m","totalSeconds":1,"linkedIdentities":[{"provider":"apple"}]})",
        R"({"userId":"u1","plan":"pro","monthlySeconds":60,"modeSeconds":{"direct":1,"translate":2,"polish":3},
            "monthKey":"m","totalSeconds":1,"linkedIdentities":[],"inviteRewardBonusMinutes":1.5})",
        R"({"userId":"u1","plan":"pro","monthlySeconds":60,"modeSeconds":{"direct":1,"translate":2,"polish":3},
            "monthKey":"m","totalSeconds":1,"linkedIdentities":[],"quotaBalance":{"voice":{"usedSeconds":1}}})",
        "[]",
        "",
        "{\"userId\":",
    };
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        backend.route("GET", "/auth/me", ScriptedResponse::raw(200, body, "application/json"));
        const AuthError e = failureOf<AuthError>(AuthEndpoint::me(QStringLiteral("t")));
        EXPECT_EQ(e.errorCase(), AuthError::Case::decode);
        // Every decode failure shows the same user-facing text, while underlying() keeps a
        // non-empty detail.
        EXPECT_EQ(e.errorDescription(), QStringLiteral("Couldn't read the server response."));
        EXPECT_FALSE(e.underlying().isEmpty());
    }
    // Without "live_conversation", and with nulls for optional members, the answer decodes.
    backend.route("GET", "/auth/me", ScriptedResponse::json(200, obj(R"({"userId":"u1","plan":"pro","monthlySeconds":60,
        "modeSeconds":{"direct":1,"translate":2,"polish":3,"live_conversation":4},"monthKey":"m","totalSeconds":1,
        "linkedIdentities":[],"primaryEmail":null,"quotaBalance":{"voice":null}})")));
    // The optional live_conversation mode is read when present. A null voice balance leaves
    // quotaBalance present with voice empty, and a null primaryEmail is accepted.
    const MeResponse me = runSync(AuthEndpoint::me(QStringLiteral("t")));
    EXPECT_EQ(me.modeSeconds.liveConversation, std::optional<double>(4));
    ASSERT_TRUE(me.quotaBalance.has_value());
    EXPECT_FALSE(me.quotaBalance->voice.has_value());
}

TEST_F(AuthEndpointTest, DroppedAndLateAnswersAreTransportErrors)
{
    backend.route("POST", "/auth/refresh", ScriptedResponse::dropped());
    // A dropped refresh maps to networkConnectionLost.
    EXPECT_EQ(failureOf<URLError>(AuthEndpoint::refresh(QStringLiteral("r"))).code(), URLError::Code::networkConnectionLost);

    ScopedTimeoutScale fast(0.01); // 15 s → 150 ms
    // The 3 s delay is twenty times the scaled 150 ms timeout, so the call ends with timedOut
    // before any answer arrives.
    backend.route("POST", "/auth/refresh", ScriptedResponse::json(200, obj("{}")).after(3s));
    const URLError late = failureOf<URLError>(AuthEndpoint::refresh(QStringLiteral("r")));
    EXPECT_EQ(late.code(), URLError::Code::timedOut);
    expectNoAddress(late.errorDescription(), backend.port());
}

} // namespace
