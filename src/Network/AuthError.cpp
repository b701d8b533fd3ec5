/*
 * Builds AuthError values and turns a failed answer's HTTP status and "error" code into a case.
 * from tries the 400 field rules first, then the 401 invalid_id_token code, then the table of
 * plain cases, and falls back to httpError; rejectsSession and errorDescription read the chosen
 * case afterwards. Field names, details and messages share m_text or m_optionalText, and the case
 * decides which meaning applies.
 */
#include "Network/AuthError.h"

#include <QStringView>

AuthError AuthError::missingField(QString name)
{
    AuthError e(Case::missingField);
    e.m_text = std::move(name);
    return e;
}

AuthError AuthError::invalidField(QString name)
{
    AuthError e(Case::invalidField);
    e.m_text = std::move(name);
    return e;
}

AuthError AuthError::invalidIdToken(std::optional<QString> detail)
{
    AuthError e(Case::invalidIdToken);
    e.m_optionalText = std::move(detail);
    return e;
}

AuthError AuthError::httpError(std::int64_t status, std::optional<QString> body)
{
    AuthError e(Case::httpError);
    e.m_status = status;
    e.m_optionalText = std::move(body);
    return e;
}

AuthError AuthError::decode(QString underlying)
{
    AuthError e(Case::decode);
    e.m_text = std::move(underlying);
    return e;
}

AuthError AuthError::network(QString message)
{
    AuthError e(Case::network);
    e.m_text = std::move(message);
    return e;
}

// Used by from for the table rows, which need no values.
AuthError AuthError::plain(Case c) { return AuthError(c); }

namespace {

// One table row: a code counts only together with its status.
struct CodeRule {
    std::int64_t status;
    const char *code;
    AuthError::Case result;
};

// The (status, code) pairs that name a case without values. A code listed under one status means
// nothing under another.
constexpr CodeRule plainRules[] = {
    {400, "invalid_phone", AuthError::Case::invalidPhone},
    {400, "invalid_code", AuthError::Case::invalidCode},
    {400, "code_expired", AuthError::Case::codeExpired},
    {400, "already_same_account", AuthError::Case::alreadySameAccount},
    {400, "cannot_unbind_last_credential", AuthError::Case::cannotUnbindLastCredential},
    {401, "missing_token", AuthError::Case::missingToken},
    {401, "token_expired", AuthError::Case::tokenExpired},
    {401, "invalid_token", AuthError::Case::invalidToken},
    {401, "token_revoked", AuthError::Case::tokenRevoked},
    {401, "wrong_token_type", AuthError::Case::wrongTokenType},
    {401, "invalid_code", AuthError::Case::invalidCode},
    {401, "code_expired", AuthError::Case::codeExpired},
    {404, "user_not_found", AuthError::Case::userNotFound},
    {404, "no_existing_account", AuthError::Case::noExistingAccount},
    {409, "identity_already_registered", AuthError::Case::identityAlreadyRegistered},
    {500, "merge_failed", AuthError::Case::mergeFailed},
    {500, "internal_error", AuthError::Case::internalError},
};

// A 400 code that names a field; name is the text stored in the error, with a slash where the code
// covers two fields.
struct FieldRule {
    const char *code;
    bool missing; // missingField, else invalidField
    const char *name;
};

constexpr FieldRule fieldRules400[] = {
    {"missing_provider_or_idToken", true, "provider/idToken"},
    {"invalid_provider", false, "provider"},
    {"missing_provider", true, "provider"},
    {"missing_phone_or_code", true, "phone/smsCode"},
};

} // namespace

// Example: (400, "invalid_provider") gives invalidField("provider"); (401, "invalid_code") gives
// invalidCode; (403, "invalid_code") matches no row and gives httpError(403, "invalid_code"); no
// code at status 502 gives httpError(502, detail).
AuthError AuthError::from(std::int64_t httpStatus, const std::optional<QString> &errorCode,
                          const std::optional<QString> &detail)
{
    if (errorCode) {
        const QString &code = *errorCode;
        // Field rules exist only for 400 and are checked before the plain table; none of their
        // codes appear there.
        if (httpStatus == 400) {
            for (const FieldRule &rule : fieldRules400) {
                if (code == QLatin1String(rule.code)) {
                    const QString name = QString::fromLatin1(rule.name);
                    return rule.missing ? missingField(name) : invalidField(name);
                }
            }
        }
        // The one code whose case keeps the answer's detail.
        if (httpStatus == 401 && code == QLatin1String("invalid_id_token"))
            return invalidIdToken(detail);
        // A linear search: the first row matching both status and code wins, and each pair is
        // listed once.
        for (const CodeRule &rule : plainRules) {
            if (rule.status == httpStatus && code == QLatin1String(rule.code))
                return plain(rule.result);
        }
        // An unknown code is kept as the body, so the server's code survives in httpError.
        return httpError(httpStatus, errorCode);
    }
    // With no code, the detail, possibly absent, becomes the body.
    return httpError(httpStatus, detail);
}

// tokenExpired is not listed, so an expired access token alone does not count as a rejected
// session; only the five listed cases do.
bool AuthError::rejectsSession() const
{
    switch (m_case) {
    case Case::missingToken:
    case Case::invalidToken:
    case Case::tokenRevoked:
    case Case::wrongTokenType:
    case Case::userNotFound:
        return true;
    default:
        return false;
    }
}

// Texts for the value cases embed the stored name, detail, status or message; for example,
// invalidField("provider") reads "Invalid provider.".
QString AuthError::errorDescription() const
{
    switch (m_case) {
    case Case::missingField:
        return QStringLiteral("Missing ") + m_text + QLatin1Char('.');
    case Case::invalidField:
        return QStringLiteral("Invalid ") + m_text + QLatin1Char('.');
    case Case::invalidIdToken:
        // With no detail, the sentence ends in a generic request to try again.
        return QStringLiteral("Sign-in failed: ") + m_optionalText.value_or(QStringLiteral("please try again"))
            + QLatin1Char('.');
    case Case::httpError:
        // Only the status is shown; the stored body is not part of the text.
        return QStringLiteral("Network error (") + QString::number(m_status) + QStringLiteral(").");
    case Case::decode:
        return QStringLiteral("Couldn't read the server response.");
    case Case::network:
        return QStringLiteral("Network error: ") + m_text + QLatin1Char('.');
    case Case::invalidPhone:
        return QStringLiteral("Invalid phone number.");
    case Case::invalidCode:
        return QStringLiteral("The verification code is wrong.");
    case Case::codeExpired:
        return QStringLiteral("The code has expired \u2014 please request a new one.");
    case Case::alreadySameAccount:
        return QStringLiteral("That credential is already on this account.");
    case Case::cannotUnbindLastCredential:
        return QStringLiteral("You can't remove your last sign-in method.");
    case Case::missingToken:
        return QStringLiteral("Please sign in again.");
    case Case::tokenExpired:
        return QStringLiteral("Your session expired \u2014 please sign in again.");
    case Case::invalidToken:
        return QStringLiteral("Your session is invalid \u2014 please sign in again.");
    case Case::tokenRevoked:
        return QStringLiteral("You've been signed out \u2014 please sign in again.");
    case Case::wrongTokenType:
        return QStringLiteral("Authentication mismatch.");
    case Case::userNotFound:
        return QStringLiteral("Account not found.");
    case Case::noExistingAccount:
        return QStringLiteral("No account exists for that credential.");
    case Case::identityAlreadyRegistered:
        return QStringLiteral("That account is already registered.");
    case Case::mergeFailed:
        return QStringLiteral("Couldn't merge the accounts \u2014 please try again.");
    case Case::internalError:
        return QStringLiteral("Server error \u2014 please try again.");
    }
    // Reached only when m_case holds no listed enumerator.
    return QStringLiteral("Couldn't read the server response.");
}
