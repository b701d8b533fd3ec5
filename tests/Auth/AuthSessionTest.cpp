/*
 * Tests AuthSession against the fixture's scripted backend, memory store and log. validAccessToken
 * refreshes only when the access token is close to expiry. Rejected refreshes clear the session
 * and other failures keep it. Late refresh or profile answers never bring back tokens after the
 * session ended or was replaced. Login and /auth/me answers are adopted, and signals fire in set
 * patterns. Sign-out clears local state even when logout fails, and the display-name override
 * lives in UserDefaults. signedIn(accessLeft, refreshLeft) creates a session with stored tokens,
 * and stored holds those tokens for comparison.
 */
#include "AuthTestSupport.h"

#include "Utilities/AppNotifications.h"
#include "Network/URLError.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using namespace auth_testing;
using testing_support::runSync;
using testing_support::waitUntil;
using namespace std::chrono_literals;

class AuthSessionTest : public SessionFixture {};

TEST_F(AuthSessionTest, RefreshesOnlyWhenTheAccessTokenHasLessThanAMinuteLeft)
{
    const struct {
        qint64 accessLeft;
        bool refreshes;
    } rows[] = {{59, true}, {61, false}, {60, false}, {-30, true}, {0, true}};
    answerRefreshWithNewToken();
    for (const auto &row : rows) {
        // Requests are cleared per row so refreshCount only counts this row's refresh.
        backend.clearRequests();
        AuthSession &s = signedIn(row.accessLeft);
        const QString token = runSync(s.validAccessToken());
        EXPECT_EQ(token, row.refreshes ? QStringLiteral("new-access") : QStringLiteral("old-access")) << row.accessLeft;
        EXPECT_EQ(refreshCount(), row.refreshes ? 1 : 0) << row.accessLeft;
        if (!row.refreshes) {
            // Handing the token out leaves it in place.
            EXPECT_EQ(runSync(s.validAccessToken()), token);
            EXPECT_EQ(s.tokens(), stored);
            continue;
        }
        // The refresh request sends only the refresh token in a JSON body and carries no
        // Authorization header.
        const auto request = backend.requestsTo("POST", "/auth/refresh").first();
        EXPECT_EQ(request.body, R"({"refreshToken":"the-refresh"})");
        EXPECT_FALSE(request.hasHeader("Authorization"));
        // The refresh token and its expiry never change through a refresh.
        const AuthTokens expected{QStringLiteral("new-access"), QStringLiteral("the-refresh"),
                                  utc("2026-03-01T09:00:00.000Z"), stored.refreshExpiresAt};
        EXPECT_EQ(s.tokens(), expected);
        EXPECT_EQ(TokenStorage::load(), expected);
        // Only the access token and its expiry are written to the store, in this order.
        EXPECT_EQ(store.log, (QStringList{"save auth.jwt.access", "save auth.jwt.access_expires_at"}));
    }
}

TEST_F(AuthSessionTest, ForceRefreshIgnoresTheExpiryAndSignedOutCallsFailWithMissingToken)
{
    answerRefreshWithNewToken();
    AuthSession &s = signedIn(3600);
    // forceRefresh refreshes even though an hour is left.
    EXPECT_EQ(runSync(s.forceRefresh()).accessToken, QStringLiteral("new-access"));
    EXPECT_EQ(refreshCount(), 1);

    // With the store emptied, the new session loads no tokens, so both calls fail with
    // missingToken and send no request.
    store.items.clear();
    AuthSession &out = createSession();
    EXPECT_FALSE(out.isSignedIn());
    EXPECT_EQ(authCase(failureOf(out.validAccessToken())), AuthError::Case::missingToken);
    EXPECT_EQ(authCase(failureOf(out.forceRefresh())), AuthError::Case::missingToken);
    EXPECT_EQ(refreshCount(), 1);
}

TEST_F(AuthSessionTest, AnExpiredRefreshTokenClearsTheSessionWithoutARequest)
{
    answerRefreshWithNewToken();
    // A refresh expiry of zero seconds left already counts as expired.
    AuthSession &s = signedIn(-30, 0); // refresh expiry exactly now
    s.setCanonicalUserId(QStringLiteral("u1"));
    QSignalSpy signedInChanges(&s, &AuthSession::isSignedInChanged);

    // The call fails with tokenExpired without sending a request. It clears the user id and the
    // store, emits isSignedInChanged once, and logs the reason.
    EXPECT_EQ(authCase(failureOf(s.validAccessToken())), AuthError::Case::tokenExpired);
    EXPECT_EQ(refreshCount(), 0);
    EXPECT_FALSE(s.isSignedIn());
    EXPECT_FALSE(s.canonicalUserId());
    EXPECT_TRUE(store.items.isEmpty());
    EXPECT_EQ(signedInChanges.count(), 1);
    EXPECT_TRUE(logText().contains(QStringLiteral("AuthSession: clearing local state — refresh_token_hard_expired")));
}

// Refused refreshes clear the session; every other failure keeps the tokens for the next try.
TEST_F(AuthSessionTest, RejectedRefreshesClearTheSessionOtherFailuresKeepIt)
{
    // The 401 errors token_revoked, invalid_token, missing_token and wrong_token_type, and the 404
    // user_not_found, clear the session. A server token_expired, a 500, a 200 body missing fields
    // (a decode error) and a dropped connection (a URLError) keep it.
    const struct {
        const char *name;
        ScriptedResponse answer;
        std::optional<AuthError::Case> authCase; // nothing: another error type
        bool clears;
    } rows[] = {
        {"token_revoked", ScriptedResponse::json(401, obj(R"({"error":"token_revoked"})")), AuthError::Case::tokenRevoked, true},
        {"invalid_token", ScriptedResponse::json(401, obj(R"({"error":"invalid_token"})")), AuthError::Case::invalidToken, true},
        {"missing_token", ScriptedResponse::json(401, obj(R"({"error":"missing_token"})")), AuthError::Case::missingToken, true},
        {"wrong_token_type", ScriptedResponse::json(401, obj(R"({"error":"wrong_token_type"})")), AuthError::Case::wrongTokenType, true},
        {"user_not_found", ScriptedResponse::json(404, obj(R"({"error":"user_not_found"})")), AuthError::Case::userNotFound, true},
        {"token_expired", ScriptedResponse::json(401, obj(R"({"error":"token_expired"})")), AuthError::Case::tokenExpired, false},
        {"internal_error", ScriptedResponse::json(500, obj(R"({"error":"internal_error"})")), AuthError::Case::internalError, false},
        {"bad body", ScriptedResponse::json(200, obj(R"({"token":"x"})")), AuthError::Case::decode, false},
        {"dropped", ScriptedResponse::dropped(), std::nullopt, false},
    };
    // Each row seeds a user id, linked identities and a quota, so a clear is visible in all of
    // them as well as in the stored tokens.
    for (const auto &row : rows) {
        answerRefresh(row.answer);
        AuthSession &s = signedIn(10);
        s.setCanonicalUserId(QStringLiteral("u1"));
        s.setLinkedIdentities({LinkedIdentity{QStringLiteral("apple"), QStringLiteral("a.1"), {}, {}}});
        s.setUserQuota(UserQuota{});

        const std::exception_ptr error = failureOf(s.validAccessToken());
        ASSERT_TRUE(error) << row.name;
        if (row.authCase)
            EXPECT_EQ(authCase(error), row.authCase) << row.name;
        else
            EXPECT_TRUE(as<URLError>(error)) << row.name;

        EXPECT_EQ(s.isSignedIn(), !row.clears) << row.name;
        EXPECT_EQ(s.canonicalUserId().has_value(), !row.clears) << row.name;
        EXPECT_EQ(s.linkedIdentities().isEmpty(), row.clears) << row.name;
        EXPECT_EQ(s.userQuota().has_value(), !row.clears) << row.name;
        EXPECT_EQ(TokenStorage::load().has_value(), !row.clears) << row.name;
        if (!row.clears) {
            // When the session is kept, its tokens are unchanged from what was stored before the
            // failed refresh.
            EXPECT_EQ(s.tokens(), stored) << row.name;
        }
    }
    EXPECT_TRUE(logText().contains(QStringLiteral("AuthSession: clearing local state — refresh_rejected")));
}

TEST_F(AuthSessionTest, ARefreshAnswerWithoutMillisecondsIsADecodeErrorAndChangesNothing)
{
    // The expiry has no fractional seconds, and the parser requires milliseconds.
    answerRefresh(ScriptedResponse::json(200, obj(R"({"accessToken":"new-access","accessExpiresAt":"2026-03-01T08:15:30Z"})")));
    AuthSession &s = signedIn(10);
    const auto error = as<AuthError>(failureOf(s.validAccessToken()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), AuthError::Case::decode);
    // The underlying text names the rejected field and value; no store write happens.
    EXPECT_EQ(error->underlying(), QStringLiteral("bad accessExpiresAt: 2026-03-01T08:15:30Z"));
    EXPECT_EQ(s.tokens(), stored);
    EXPECT_EQ(TokenStorage::load(), stored);
    EXPECT_TRUE(store.log.isEmpty());
}

// A refresh whose answer arrives after the session ended (sign-out, clear) or was replaced by a
// new sign-in never brings the old tokens back.
TEST_F(AuthSessionTest, ALateRefreshAnswerIsDropped)
{
    // The logout route lets the signOut ending finish.
    backend.route("POST", "/auth/logout", ScriptedResponse::json(200, obj(R"({"ok":true})")));
    AuthLoginResponse login = AuthLoginResponse::fromJson(obj(R"({"userId":"u2","linkedIdentities":[],
        "accessToken":"login-access","refreshToken":"login-refresh",
        "accessExpiresAt":"2026-03-01T10:00:00.000Z","refreshExpiresAt":"2026-04-01T10:00:00.000Z"})"));

    // Three ways the session can end while a refresh is still in flight: sign-out, a local clear,
    // and a new sign-in.
    const std::function<void(AuthSession &)> endings[] = {
        [](AuthSession &s) { runSync(s.signOut()); },
        [](AuthSession &s) { s.clearLocally(QStringLiteral("refresh_rejected")); },
        [&](AuthSession &s) { s.handleLoginResponse(login); },
    };
    int ending = 0;
    for (const auto &end : endings) {
        // The refresh answer is delayed 300 ms so the ending always runs first.
        answerRefreshWithNewToken(300ms);
        AuthSession &s = signedIn(10);
        QCoro::Task<QString> pending = s.validAccessToken();
        // Waits until the refresh request is actually sent before ending the session.
        ASSERT_TRUE(waitUntil([&] { return refreshCount() > 0; })) << ending;
        end(s);
        // No tokens after sign-out or a clear; the login's tokens after a new sign-in.
        const std::optional<AuthTokens> afterEnd = s.tokens();

        // Signed out, the caller must sign in again; with a newer session signed in, the dropped
        // request must not read as a rejected session (that would show the new user signed out).
        const std::exception_ptr failure = failureOf(std::move(pending));
        // With a newer session the caller gets a cancelled URLError; with none it gets
        // missingToken, meaning it must sign in again.
        if (afterEnd) {
            ASSERT_TRUE(as<URLError>(failure)) << ending;
            EXPECT_EQ(as<URLError>(failure)->code(), URLError::Code::cancelled) << ending;
        } else {
            EXPECT_EQ(authCase(failure), AuthError::Case::missingToken) << ending;
        }
        EXPECT_EQ(s.tokens(), afterEnd) << ending;
        EXPECT_EQ(TokenStorage::load(), afterEnd) << ending;
        if (afterEnd) {
            EXPECT_EQ(afterEnd->accessToken, QStringLiteral("login-access"));
        }
        // The late new-access token is never written to the store.
        EXPECT_FALSE(store.items.values().contains(QByteArray("new-access"))) << ending;
        backend.clearRequests();
        ++ending;
    }
}

// A rejection that arrives after a new sign-in must not clear the new session either.
TEST_F(AuthSessionTest, ALateRejectionLeavesANewerSessionAlone)
{
    answerRefresh(ScriptedResponse::json(401, obj(R"({"error":"token_revoked"})")).after(300ms));
    AuthSession &s = signedIn(10);
    QCoro::Task<QString> pending = s.validAccessToken();
    ASSERT_TRUE(waitUntil([&] { return refreshCount() > 0; }));
    s.handleLoginResponse(AuthLoginResponse::fromJson(obj(R"({"userId":"u2","linkedIdentities":[],
        "accessToken":"login-access","refreshToken":"login-refresh",
        "accessExpiresAt":"2026-03-01T10:00:00.000Z","refreshExpiresAt":"2026-04-01T10:00:00.000Z"})")));
    // The caller still gets tokenRevoked, but the u2 session and its stored login tokens survive.
    EXPECT_EQ(authCase(failureOf(std::move(pending))), AuthError::Case::tokenRevoked);
    EXPECT_TRUE(s.isSignedIn());
    EXPECT_EQ(s.canonicalUserId(), QStringLiteral("u2"));
    ASSERT_TRUE(TokenStorage::load());
    EXPECT_EQ(TokenStorage::load()->accessToken, QStringLiteral("login-access"));
}

TEST_F(AuthSessionTest, LoginResponsesAdoptTokensProfileAndOnlyExactPlans)
{
    AuthSession &s = createSession();
    const char *base = R"({"userId":"u1","primaryEmail":"ann@example.com","displayName":"Ann",
        "linkedIdentities":[{"provider":"google","identifier":"g.1"}],
        "accessToken":"login-access","refreshToken":"login-refresh",
        "accessExpiresAt":"2026-03-01T10:00:00.000Z","refreshExpiresAt":"2026-04-01T10:00:00.000Z",
        "plan":"pro","totalSeconds":10,"monthlySeconds":5,"monthKey":"2026-03",
        "modeSeconds":{"direct":1,"translate":2,"polish":3}})";
    QJsonObject json = obj(base);
    // A full login response sets tokens, profile, identities, plan and quota, and stores the
    // tokens.
    s.handleLoginResponse(AuthLoginResponse::fromJson(json));
    EXPECT_TRUE(s.isSignedIn());
    EXPECT_EQ(TokenStorage::load(), s.tokens());
    EXPECT_EQ(s.tokens()->accessToken, QStringLiteral("login-access"));
    EXPECT_EQ(s.canonicalUserId(), QStringLiteral("u1"));
    EXPECT_EQ(s.primaryEmail(), QStringLiteral("ann@example.com"));
    EXPECT_EQ(s.displayName(), QStringLiteral("Ann"));
    EXPECT_EQ(s.linkedIdentities().size(), 1);
    EXPECT_EQ(s.plan(), UserPlan::pro);
    ASSERT_TRUE(s.userQuota());
    const UserQuota firstQuota = *s.userQuota();

    // A plan text in other letter case is no plan; without "monthKey" the quota stays.
    json.insert(QStringLiteral("plan"), QStringLiteral("Plus"));
    json.insert(QStringLiteral("totalSeconds"), 99);
    // Without monthKey the quota stays as it was, even though totalSeconds changed.
    json.remove(QStringLiteral("monthKey"));
    json.remove(QStringLiteral("primaryEmail"));
    s.handleLoginResponse(AuthLoginResponse::fromJson(json));
    EXPECT_EQ(s.plan(), UserPlan::pro);
    EXPECT_EQ(s.userQuota(), firstQuota);
    // A login response without primaryEmail clears the email instead of keeping the old one.
    EXPECT_FALSE(s.primaryEmail());

    // Without a plan text neither the plan nor the quota changes, even with a full quota.
    json = obj(base);
    json.remove(QStringLiteral("plan"));
    json.insert(QStringLiteral("totalSeconds"), 77);
    // Without a plan text, both plan and quota stay unchanged even though monthKey is present.
    s.handleLoginResponse(AuthLoginResponse::fromJson(json));
    EXPECT_EQ(s.plan(), UserPlan::pro);
    EXPECT_EQ(s.userQuota(), firstQuota);
}

TEST_F(AuthSessionTest, ALoginResponseWithAnUnparseableExpiryChangesNothing)
{
    AuthSession &s = signedIn(3600);
    s.setCanonicalUserId(QStringLiteral("u1"));
    QJsonObject json = obj(R"({"userId":"u9","linkedIdentities":[],"accessToken":"login-access",
        "refreshToken":"login-refresh","accessExpiresAt":"2026-03-01T10:00:00Z",
        "refreshExpiresAt":"2026-04-01T10:00:00.000Z","plan":"pro"})");
    // The access expiry lacks milliseconds, so nothing is adopted: tokens, user id and plan stay
    // as they were, no store write happens, and both expiry texts are logged.
    s.handleLoginResponse(AuthLoginResponse::fromJson(json));
    EXPECT_EQ(s.tokens(), stored);
    EXPECT_EQ(s.canonicalUserId(), QStringLiteral("u1"));
    EXPECT_EQ(s.plan(), UserPlan::free);
    EXPECT_TRUE(store.log.isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral(
        "AuthSession: login response had unparseable expiry — 2026-03-01T10:00:00Z / 2026-04-01T10:00:00.000Z")));
}

TEST_F(AuthSessionTest, ObservationNotifiesOnChangesOnlyExceptTheQuota)
{
    AuthSession &s = createSession();
    QSignalSpy quota(&s, &AuthSession::userQuotaChanged);
    QSignalSpy plan(&s, &AuthSession::planChanged);
    QSignalSpy name(&s, &AuthSession::displayNameChanged);
    QSignalSpy identities(&s, &AuthSession::linkedIdentitiesChanged);
    s.setUserQuota(std::nullopt);
    s.setUserQuota(std::nullopt);
    s.setPlan(UserPlan::free);
    s.setDisplayName(std::nullopt);
    s.setLinkedIdentities({});
    // setUserQuota emits on every call, even when the value is unchanged, while plan, name and
    // identities emit only on a real change.
    EXPECT_EQ(quota.count(), 2);
    EXPECT_EQ(plan.count(), 0);
    EXPECT_EQ(name.count(), 0);
    EXPECT_EQ(identities.count(), 0);
    s.setPlan(UserPlan::plus);
    s.setDisplayName(QStringLiteral("Ann"));
    EXPECT_EQ(plan.count(), 1);
    EXPECT_EQ(name.count(), 1);
}

TEST_F(AuthSessionTest, RefreshMeReadsTheProfileWithTheBearerToken)
{
    backend.route("GET", "/auth/me", ScriptedResponse::json(200, obj(R"({"userId":"u1","primaryEmail":"a@b.c",
        "displayName":"Ann","plan":"basic","monthlySeconds":60,"modeSeconds":{"direct":1,"translate":2,"polish":3},
        "monthKey":"2026-03","totalSeconds":120,"linkedIdentities":[{"provider":"apple","identifier":"a.1"}]})")));
    AuthSession &s = signedIn(3600);
    s.setPlan(UserPlan::pro);
    // With an hour left no refresh happens; the request carries the current access token as a
    // bearer token.
    runSync(s.refreshMe());
    ASSERT_EQ(backend.requestsTo("GET", "/auth/me").size(), 1);
    EXPECT_EQ(backend.requestsTo("GET", "/auth/me").first().header("Authorization"), "Bearer old-access");
    EXPECT_EQ(s.canonicalUserId(), QStringLiteral("u1"));
    EXPECT_EQ(s.primaryEmail(), QStringLiteral("a@b.c"));
    EXPECT_EQ(s.displayName(), QStringLiteral("Ann"));
    // Plan "basic" leaves the session at free, replacing the pro set above.
    EXPECT_EQ(s.plan(), UserPlan::free); // the session reads plan texts exactly
    ASSERT_TRUE(s.userQuota());
    EXPECT_EQ(s.userQuota()->plan, UserPlan::plus); // the quota reads them leniently
    EXPECT_EQ(s.linkedIdentities().size(), 1);

    // A refused profile request changes nothing and does not clear the session.
    backend.route("GET", "/auth/me", ScriptedResponse::json(401, obj(R"({"error":"token_revoked"})")));
    // A 401 on /auth/me returns its AuthError but keeps the session and triggers no refresh.
    EXPECT_EQ(authCase(failureOf(s.refreshMe())), AuthError::Case::tokenRevoked);
    EXPECT_TRUE(s.isSignedIn());
    EXPECT_EQ(s.canonicalUserId(), QStringLiteral("u1"));
    EXPECT_EQ(refreshCount(), 0);
}

// A profile reload still under way when a new sign-in replaces the session: its answer is
// dropped, and the failure must not be one that shows the newly signed-in user as signed out.
TEST_F(AuthSessionTest, AProfileAnswerForAReplacedSessionIsDroppedAsTransient)
{
    // The profile answer is delayed 300 ms so the new sign-in arrives before it.
    backend.route("GET", "/auth/me", ScriptedResponse::json(200, obj(R"({"userId":"u1","plan":"pro",
        "monthlySeconds":60,"modeSeconds":{"direct":1,"translate":2,"polish":3},
        "monthKey":"2026-03","totalSeconds":120,"linkedIdentities":[]})")).after(300ms));
    AuthSession &s = signedIn(3600);
    QCoro::Task<void> pending = s.refreshMe();
    ASSERT_TRUE(waitUntil([&] { return !backend.requestsTo("GET", "/auth/me").isEmpty(); }));
    s.handleLoginResponse(AuthLoginResponse::fromJson(obj(R"({"userId":"u2","linkedIdentities":[],
        "accessToken":"login-access","refreshToken":"login-refresh",
        "accessExpiresAt":"2026-03-01T10:00:00.000Z","refreshExpiresAt":"2026-04-01T10:00:00.000Z"})")));

    const std::exception_ptr failure = failureOf(std::move(pending));
    ASSERT_TRUE(failure);
    const std::optional<AuthError> authError = as<AuthError>(failure);
    // Whatever error the dropped answer gives, it must not be an AuthError that rejects the
    // session.
    EXPECT_FALSE(authError && authError->rejectsSession());
    EXPECT_EQ(s.canonicalUserId(), QStringLiteral("u2"));
    // The late answer's pro plan is not applied to the u2 session.
    EXPECT_EQ(s.plan(), UserPlan::free);
    EXPECT_TRUE(s.isSignedIn());

    // Signed out meanwhile instead: the caller is told to sign in again.
    s.clearLocally(QStringLiteral("user_signed_out"));
    AuthSession &t = signedIn(3600);
    backend.clearRequests();
    QCoro::Task<void> second = t.refreshMe();
    ASSERT_TRUE(waitUntil([&] { return !backend.requestsTo("GET", "/auth/me").isEmpty(); }));
    t.clearLocally(QStringLiteral("user_signed_out"));
    // When the session is cleared with no replacement, the pending reload fails with missingToken
    // and leaves no user id.
    EXPECT_EQ(authCase(failureOf(std::move(second))), AuthError::Case::missingToken);
    EXPECT_FALSE(t.canonicalUserId());
}

TEST_F(AuthSessionTest, SignOutTellsTheBackendThenClearsEvenWhenTheLogoutFails)
{
    backend.route("POST", "/auth/logout", ScriptedResponse::json(500, obj(R"({"error":"internal_error"})")));
    // The expired access token is sent as it is; logout never triggers a refresh first.
    AuthSession &s = signedIn(-100); // expired: sent as it is, no refresh first
    s.setPlan(UserPlan::pro);
    runSync(s.signOut());
    ASSERT_EQ(backend.requestsTo("POST", "/auth/logout").size(), 1);
    const auto request = backend.requestsTo("POST", "/auth/logout").first();
    EXPECT_EQ(request.header("Authorization"), "Bearer old-access");
    // The logout body carries the refresh token, and the bearer header carries the old access
    // token.
    EXPECT_EQ(request.body, R"({"refreshToken":"the-refresh"})");
    EXPECT_EQ(refreshCount(), 0);
    EXPECT_FALSE(s.isSignedIn());
    EXPECT_EQ(s.plan(), UserPlan::free);
    EXPECT_TRUE(store.items.isEmpty());
    // Both the failed logout and the local clear are logged; the clear still happens after a 500.
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("AuthSession: /auth/logout failed (clearing local anyway): ")));
    EXPECT_TRUE(log.contains(QStringLiteral("AuthSession: clearing local state — user_signed_out")));

    // Signed out: no request, and the clearing line again.
    backend.clearRequests();
    // A second signOut with no tokens sends nothing to the backend.
    runSync(s.signOut());
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(AuthSessionTest, TheSidebarSignOutLogsOutTwiceAndEmptiesTheSession)
{
    backend.route("POST", "/auth/logout", ScriptedResponse::json(200, obj(R"({"ok":true})")));
    AuthSession &s = signedIn(3600);
    QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
    // fireAndForgetSignOut empties the store and posts talwenUserSignedOut before returning.
    AuthSession::fireAndForgetSignOut();
    EXPECT_TRUE(store.items.isEmpty());
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.first().first().toString(), talwenUserSignedOut);
    // Two logout requests follow, both with the old bearer token, and the session ends signed out.
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo("POST", "/auth/logout").size() == 2 && !s.isSignedIn(); }));
    for (const auto &request : backend.requestsTo("POST", "/auth/logout"))
        EXPECT_EQ(request.header("Authorization"), "Bearer old-access");
}

TEST_F(AuthSessionTest, TheDisplayNameOverrideLivesInTheUserDefaults)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    // With no key present, the override reads as nothing.
    EXPECT_FALSE(AuthSession::displayNameOverride(defaults));
    AuthSession::setDisplayNameOverride(QStringLiteral("Annie"), defaults);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("auth.displayNameOverride")), QStringLiteral("Annie"));
    EXPECT_EQ(AuthSession::displayNameOverride(defaults), QStringLiteral("Annie"));
    // Setting an empty string removes the key instead of storing it.
    AuthSession::setDisplayNameOverride(QString(), defaults);
    EXPECT_FALSE(defaults.contains(QStringLiteral("auth.displayNameOverride")));
    AuthSession::setDisplayNameOverride(QStringLiteral("A"), defaults);
    // Setting nothing removes the key too.
    AuthSession::setDisplayNameOverride(std::nullopt, defaults);
    EXPECT_FALSE(defaults.contains(QStringLiteral("auth.displayNameOverride")));
}

} // namespace
