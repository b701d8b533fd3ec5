/*
 * Turns caught exceptions into log text and diagnostic parts. errorKindForLog finds the concrete
 * type by dynamic_cast, in a fixed order, and writes a name from values the program itself sets.
 * describeForLog adds the error's own text after that name. ErrorDiagnostic::of splits an error
 * into code, domain and description. Each exception_ptr overload rethrows to recover the dynamic
 * type, and gives fixed text for thrown values that are not std::exception.
 */
#include "Network/ErrorDescription.h"

#include "Network/APIError.h"
#include "Network/AuthError.h"
#include "Models/DecodingError.h"
#include "Network/DictionaryEndpoint.h"
#include "Models/EncodingError.h"
#include "Utilities/LocalizedError.h"
#include "Network/OutboundEndpointError.h"
#include "Network/PhoneEndpoint.h"
#include "Network/URLError.h"

namespace {

// The placeholder that ErrorDiagnostic::of uses for a code or domain the error lacks.
const QString kNone = QStringLiteral("\u2014");

// A LocalizedError gives its own description. Any other std::exception falls back to what(), read
// as UTF-8.
QString ownText(const std::exception &error)
{
    if (const auto *localized = dynamic_cast<const LocalizedError *>(&error))
        return localized->errorDescription();
    return QString::fromUtf8(error.what());
}

} // namespace

// The return after the switch is reached only for a value outside the enumerators.
static QString apiCaseName(APIError::Case c)
{
    switch (c) {
    case APIError::Case::quotaExceeded:
        return QStringLiteral("quotaExceeded");
    case APIError::Case::httpError:
        return QStringLiteral("httpError");
    case APIError::Case::invalidResponse:
        return QStringLiteral("invalidResponse");
    case APIError::Case::forbidden:
        return QStringLiteral("forbidden");
    case APIError::Case::loginRequired:
        return QStringLiteral("loginRequired");
    case APIError::Case::anonymousNotAllowed:
        return QStringLiteral("anonymousNotAllowed");
    case APIError::Case::proOnlyTopup:
        return QStringLiteral("proOnlyTopup");
    }
    return QStringLiteral("unknown");
}

// Spells each case exactly as its enumerator. errorKindForLog and other callers use it to name
// account errors.
QString caseNameForLog(const AuthError &error)
{
    switch (error.errorCase()) {
    case AuthError::Case::missingField:
        return QStringLiteral("missingField");
    case AuthError::Case::invalidField:
        return QStringLiteral("invalidField");
    case AuthError::Case::invalidIdToken:
        return QStringLiteral("invalidIdToken");
    case AuthError::Case::httpError:
        return QStringLiteral("httpError");
    case AuthError::Case::decode:
        return QStringLiteral("decode");
    case AuthError::Case::network:
        return QStringLiteral("network");
    case AuthError::Case::invalidPhone:
        return QStringLiteral("invalidPhone");
    case AuthError::Case::invalidCode:
        return QStringLiteral("invalidCode");
    case AuthError::Case::codeExpired:
        return QStringLiteral("codeExpired");
    case AuthError::Case::alreadySameAccount:
        return QStringLiteral("alreadySameAccount");
    case AuthError::Case::cannotUnbindLastCredential:
        return QStringLiteral("cannotUnbindLastCredential");
    case AuthError::Case::missingToken:
        return QStringLiteral("missingToken");
    case AuthError::Case::tokenExpired:
        return QStringLiteral("tokenExpired");
    case AuthError::Case::invalidToken:
        return QStringLiteral("invalidToken");
    case AuthError::Case::tokenRevoked:
        return QStringLiteral("tokenRevoked");
    case AuthError::Case::wrongTokenType:
        return QStringLiteral("wrongTokenType");
    case AuthError::Case::userNotFound:
        return QStringLiteral("userNotFound");
    case AuthError::Case::noExistingAccount:
        return QStringLiteral("noExistingAccount");
    case AuthError::Case::identityAlreadyRegistered:
        return QStringLiteral("identityAlreadyRegistered");
    case AuthError::Case::mergeFailed:
        return QStringLiteral("mergeFailed");
    case AuthError::Case::internalError:
        return QStringLiteral("internalError");
    }
    return QStringLiteral("unknown");
}

QString errorKindForLog(const std::exception &error)
{
    if (const auto *url = dynamic_cast<const URLError *>(&error))
        return QStringLiteral("URLError.") + url->codeName();
    if (const auto *auth = dynamic_cast<const AuthError *>(&error)) {
        // Only the status is a value of ours to show: the other cases' values (a server detail, a
        // body) came from outside.
        QString text = QStringLiteral("AuthError.") + caseNameForLog(*auth);
        // AuthError with httpError and status 500 reads "AuthError.httpError(500)". invalidField
        // with name "phone" reads "AuthError.invalidField(phone)". Every other case reads as its
        // name alone.
        if (auth->errorCase() == AuthError::Case::httpError)
            text += QStringLiteral("(%1)").arg(auth->status());
        else if (auth->errorCase() == AuthError::Case::missingField || auth->errorCase() == AuthError::Case::invalidField)
            text += QLatin1Char('(') + auth->name() + QLatin1Char(')');
        return text;
    }
    if (const auto *api = dynamic_cast<const APIError *>(&error)) {
        // Only httpError carries its status, as in "APIError.httpError(429)". The other cases read
        // as their names.
        QString text = QStringLiteral("APIError.") + apiCaseName(api->errorCase());
        if (api->errorCase() == APIError::Case::httpError)
            text += QStringLiteral("(%1)").arg(api->statusCode());
        return text;
    }
    // These types are tested before the LocalizedError catch-all below. DictionaryEndpoint::Error
    // is a LocalizedError, and testing it later would reduce it to its logName.
    if (const auto *backend = dynamic_cast<const OutboundEndpointError *>(&error))
        return QStringLiteral("OutboundEndpointError(%1)").arg(backend->code());
    if (const auto *dictionary = dynamic_cast<const DictionaryEndpoint::Error *>(&error))
        return QStringLiteral("DictionaryEndpoint.Error(%1)").arg(dictionary->code());
    // The phone endpoint's error is named by type alone; none of its values are written.
    if (dynamic_cast<const PhoneEndpoint::ApiError *>(&error))
        return QStringLiteral("PhoneEndpoint.ApiError");
    // The decoder's and encoder's notes are ours: a member name and the kind of fault.
    if (const auto *decoding = dynamic_cast<const DecodingError *>(&error))
        return QStringLiteral("DecodingError(") + decoding->underlying() + QLatin1Char(')');
    if (const auto *encoding = dynamic_cast<const EncodingError *>(&error))
        return QStringLiteral("EncodingError(") + encoding->underlying() + QLatin1Char(')');
    // A type without a name of its own answers with the base's.
    if (const auto *localized = dynamic_cast<const LocalizedError *>(&error)) {
        // A subclass that does not override logName answers "LocalizedError". That answer is
        // treated as unknown and gives an empty kind.
        const QString name = localized->logName();
        return name == QLatin1String("LocalizedError") ? QString() : name;
    }
    // A std::exception of any other type gives an empty kind; the callers turn that into their own
    // fallback text.
    return QString();
}

QString errorKindForLog(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorKindForLog(e);
    } catch (...) {
        // A thrown value that is not a std::exception has no type the code can name, so the kind
        // is empty.
        return QString();
    }
}

QString shortDescriptionForLog(const std::exception_ptr &error)
{
    const QString kind = errorKindForLog(error);
    // An unknown type reads "unexpected error"; a timed-out request reads "URLError.timedOut".
    return kind.isEmpty() ? QStringLiteral("unexpected error") : kind;
}

QString describeForLog(const std::exception &error)
{
    const QString kind = errorKindForLog(error);
    // An unknown kind leaves the error's own text alone. For example,
    // DictionaryEndpoint::Error(404, "no user") reads "DictionaryEndpoint.Error(404): no user".
    return kind.isEmpty() ? ownText(error) : kind + QStringLiteral(": ") + ownText(error);
}

QString describeForLog(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return describeForLog(e);
    } catch (...) {
        // A thrown value that is not a std::exception has no text to show.
        return QStringLiteral("unknown error");
    }
}

// Catch clauses are tried in order, so these specific types must stay above std::exception. Only
// URLError and OutboundEndpointError fill a code. OutboundEndpointError with code 503 gives
// {"503", its domain(), its description}.
ErrorDiagnostic ErrorDiagnostic::of(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const URLError &e) {
        return {e.codeName(), QStringLiteral("URLError"), e.errorDescription()};
    } catch (const OutboundEndpointError &e) {
        return {QString::number(e.code()), OutboundEndpointError::domain(), e.errorDescription()};
    } catch (const DecodingError &e) {
        // Decoding and encoding errors have a domain but no code.
        return {kNone, QStringLiteral("DecodingError"), e.errorDescription()};
    } catch (const EncodingError &e) {
        return {kNone, QStringLiteral("EncodingError"), e.errorDescription()};
    } catch (const std::exception &e) {
        // Any other std::exception keeps only its text, with no code and no domain.
        return {kNone, kNone, ownText(e)};
    } catch (...) {
        return {kNone, kNone, QStringLiteral("unknown error")};
    }
}
