/*
 * Checks the user texts and accessors of APIError and AuthError, how AuthError::from maps an HTTP
 * status and server code to a case, which cases reject the session, and how AuthErrorBody::decode
 * reads a reply body. The tests are table driven: each row pairs an input with its exact expected
 * result, so a changed text or mapping shows up as one failing row. Texts are compared byte for
 * byte, including the em dash and apostrophe forms.
 */
#include "Network/APIError.h"
#include "Network/AuthError.h"
#include "Network/AuthErrorBody.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using C = AuthError::Case;
using OptText = std::optional<QString>;

// Builds the QString from UTF-8, so expected texts holding the em dash compare correctly against
// the error texts.
QString s(const char *utf8) { return QString::fromUtf8(utf8); }

TEST(APIErrorTest, EveryCaseShowsItsFixedText)
{
    struct Row {
        APIError error;
        const char *text;
    };
    // Each factory shows one fixed text whatever its arguments: the quota seconds, plan and status
    // never appear in it.
    const Row rows[] = {
        {APIError::quotaExceeded(1800, s("pro")), "You've used all your minutes. Upgrade your plan for more."},
        {APIError::httpError(502), "Unable to connect to Talwen. Please check your internet and try again."},
        {APIError::invalidResponse(), "Something went wrong. Please try again."},
        {APIError::forbidden(), "Your session has expired. Please sign in again."},
        {APIError::loginRequired(), "Sign in to continue using Talwen."},
        {APIError::anonymousNotAllowed(), "Sign in to use this feature."},
        {APIError::proOnlyTopup(), "Top-up Packs are available for Pro members only."},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.error.errorDescription(), s(row.text));
        // what() must give the same text as errorDescription, so a caught exception and the shown
        // message agree.
        EXPECT_STREQ(row.error.what(), row.text);
    }
    // The arguments are still kept on the value and can be read back through accessors, even
    // though the text ignores them.
    const APIError quota = APIError::quotaExceeded(1800, s("pro"));
    EXPECT_EQ(quota.totalSeconds(), 1800);
    EXPECT_EQ(quota.plan(), s("pro"));
    EXPECT_EQ(APIError::httpError(502).statusCode(), 502);
}

// Every (status, code) pair the factory knows, each code under a status it does not belong to,
// and the fallbacks, with the user text of each result byte for byte.
TEST(AuthErrorTest, FactoryMapsEveryPairAndFallsBackToHttpError)
{
    struct Row {
        int status;
        OptText code;
        OptText detail;
        C expected;
        const char *text;
        OptText value; // name, detail or body, by case
    };
    const OptText none;
    // Rows cover every known pair, then known codes under a status they do not belong to, then
    // case changes, then bodies with no code.
    const Row rows[] = {
        {400, s("missing_provider_or_idToken"), none, C::missingField, "Missing provider/idToken.", s("provider/idToken")},
        {400, s("invalid_provider"), none, C::invalidField, "Invalid provider.", s("provider")},
        {400, s("missing_provider"), none, C::missingField, "Missing provider.", s("provider")},
        {400, s("missing_phone_or_code"), none, C::missingField, "Missing phone/smsCode.", s("phone/smsCode")},
        {400, s("invalid_phone"), none, C::invalidPhone, "Invalid phone number.", none},
        {400, s("invalid_code"), none, C::invalidCode, "The verification code is wrong.", none},
        {400, s("code_expired"), none, C::codeExpired, "The code has expired — please request a new one.", none},
        {400, s("already_same_account"), none, C::alreadySameAccount, "That credential is already on this account.", none},
        {400, s("cannot_unbind_last_credential"), none, C::cannotUnbindLastCredential,
         "You can't remove your last sign-in method.", none},
        {401, s("missing_token"), none, C::missingToken, "Please sign in again.", none},
        {401, s("token_expired"), none, C::tokenExpired, "Your session expired — please sign in again.", none},
        {401, s("invalid_token"), none, C::invalidToken, "Your session is invalid — please sign in again.", none},
        {401, s("token_revoked"), none, C::tokenRevoked, "You've been signed out — please sign in again.", none},
        {401, s("wrong_token_type"), none, C::wrongTokenType, "Authentication mismatch.", none},
        {401, s("invalid_id_token"), none, C::invalidIdToken, "Sign-in failed: please try again.", none},
        {401, s("invalid_id_token"), s("audience mismatch"), C::invalidIdToken, "Sign-in failed: audience mismatch.",
         s("audience mismatch")},
        {401, s("invalid_code"), none, C::invalidCode, "The verification code is wrong.", none},
        {401, s("code_expired"), none, C::codeExpired, "The code has expired — please request a new one.", none},
        {404, s("user_not_found"), none, C::userNotFound, "Account not found.", none},
        {404, s("no_existing_account"), none, C::noExistingAccount, "No account exists for that credential.", none},
        {409, s("identity_already_registered"), none, C::identityAlreadyRegistered, "That account is already registered.",
         none},
        {500, s("merge_failed"), none, C::mergeFailed, "Couldn't merge the accounts — please try again.", none},
        {500, s("internal_error"), none, C::internalError, "Server error — please try again.", none},
        // A code is bound to its status.
        {401, s("user_not_found"), none, C::httpError, "Network error (401).", s("user_not_found")},
        {403, s("missing_token"), none, C::httpError, "Network error (403).", s("missing_token")},
        {400, s("token_expired"), s("ignored"), C::httpError, "Network error (400).", s("token_expired")},
        {500, s("invalid_phone"), none, C::httpError, "Network error (500).", s("invalid_phone")},
        {404, s("invalid_id_token"), s("d"), C::httpError, "Network error (404).", s("invalid_id_token")},
        {409, s("merge_failed"), none, C::httpError, "Network error (409).", s("merge_failed")},
        {400, s("identity_already_registered"), none, C::httpError, "Network error (400).",
         s("identity_already_registered")},
        {401, s("invalid_provider"), none, C::httpError, "Network error (401).", s("invalid_provider")},
        // Exact, case-sensitive codes.
        {401, s("Token_revoked"), none, C::httpError, "Network error (401).", s("Token_revoked")},
        {400, s("INVALID_CODE"), none, C::httpError, "Network error (400).", s("INVALID_CODE")},
        // No code: the detail is the body; a present code, even empty, wins over the detail.
        {500, none, s("database down"), C::httpError, "Network error (500).", s("database down")},
        {500, s(""), s("database down"), C::httpError, "Network error (500).", s("")},
        {502, none, none, C::httpError, "Network error (502).", none},
        {200, none, none, C::httpError, "Network error (200).", none},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(row.status).arg(row.code.value_or(s("<none>"))).toStdString());
        // from picks a specific case only when the code is known under exactly that status.
        // Otherwise it gives httpError, which carries the status and, as body, the code if present
        // or else the detail. For example, 401 with user_not_found gives httpError, the text
        // "Network error (401)." and the body user_not_found.
        const AuthError e = AuthError::from(row.status, row.code, row.detail);
        EXPECT_EQ(e.errorCase(), row.expected);
        EXPECT_EQ(e.errorDescription(), s(row.text));
        // Each case keeps a different payload, so what is checked depends on the expected case.
        // The default branch asserts that the table gives no value for cases that carry none.
        switch (row.expected) {
        // missingField and invalidField expose the offending name, for example provider/idToken.
        case C::missingField:
        case C::invalidField:
            EXPECT_EQ(OptText(e.name()), row.value);
            break;
        // invalidIdToken keeps the server detail, which also replaces the generic ending of its
        // text.
        case C::invalidIdToken:
            EXPECT_EQ(e.detail(), row.value);
            break;
        case C::httpError:
            EXPECT_EQ(e.status(), row.status);
            EXPECT_EQ(e.body(), row.value);
            break;
        default:
            EXPECT_FALSE(row.value.has_value());
        }
    }
}

TEST(AuthErrorTest, ValueCasesShowTheirOwnTexts)
{
    // The decode text leaves out the parser message and the httpError text leaves out the body, so
    // neither reaches the user. The network text does include its argument.
    EXPECT_EQ(AuthError::decode(s("missing key \"userId\"")).errorDescription(), s("Couldn't read the server response."));
    EXPECT_EQ(AuthError::network(s("no_http_response")).errorDescription(), s("Network error: no_http_response."));
    EXPECT_EQ(AuthError::httpError(401, s("secret body")).errorDescription(), s("Network error (401)."));
    // The texts hold U+2014 with a space on each side and plain apostrophes.
    const QString expired = AuthError::plain(C::codeExpired).errorDescription();
    // The dash is matched with a space on each side, so a hyphen or an unspaced dash fails.
    EXPECT_TRUE(expired.contains(QStringLiteral(" \u2014 ")));
    EXPECT_TRUE(AuthError::plain(C::cannotUnbindLastCredential).errorDescription().contains(QLatin1Char('\'')));
}

TEST(AuthErrorTest, OnlyFiveCasesRejectTheSession)
{
    // Walks every case value from zero up to internalError. This covers all cases only while
    // internalError is the last enumerator and the values run without gaps from zero.
    for (int i = 0; i <= int(C::internalError); ++i) {
        const C c = C(i);
        // Exactly these five cases reject the session. token_expired, for example, does not, since
        // the session can still be renewed by signing in again.
        const bool expected = c == C::missingToken || c == C::invalidToken || c == C::tokenRevoked
            || c == C::wrongTokenType || c == C::userNotFound;
        EXPECT_EQ(AuthError::plain(c).rejectsSession(), expected) << i;
    }
    // httpError never rejects the session, even when its body names a revoking code. Only the case
    // decides, not the status or the body.
    EXPECT_FALSE(AuthError::httpError(401, s("token_revoked")).rejectsSession());
    EXPECT_FALSE(AuthError::from(401, s("token_expired"), std::nullopt).rejectsSession());
    // A known pair goes through from to its plain case, so user_not_found under 404 rejects just
    // as the plain case does.
    EXPECT_TRUE(AuthError::from(404, s("user_not_found"), std::nullopt).rejectsSession());
}

TEST(AuthErrorBodyTest, ReadsBothMembersOrNeither)
{
    struct Row {
        const char *body;
        OptText error;
        OptText detail;
    };
    const OptText none;
    // decode fills the members only when the body is a JSON object whose members, where present,
    // are strings. A null error counts as absent. A wrong-typed member, a non-object or a non-JSON
    // body leaves both members empty.
    const Row rows[] = {
        {R"({"error":"token_revoked","detail":"bye"})", s("token_revoked"), s("bye")},
        {R"({"error":"x","extra":1})", s("x"), none},
        {R"({"detail":"only"})", none, s("only")},
        {R"({"error":null})", none, none},
        {R"({"error":42,"detail":"d"})", none, none}, // a member of the wrong type spoils the body
        {"<html>oops</html>", none, none},
        {"", none, none},
        {"[1,2]", none, none},
        {R"("just text")", none, none},
    };
    for (const Row &row : rows) {
        const AuthErrorBody body = AuthErrorBody::decode(QByteArray(row.body));
        // The body text is streamed on failure, so the failing row is visible.
        EXPECT_EQ(body.error, row.error) << row.body;
        EXPECT_EQ(body.detail, row.detail) << row.body;
    }
}

} // namespace
