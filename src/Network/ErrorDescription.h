#pragma once
#include <QString>

#include <exception>

// How a caught error of a request reads in the debug log. Built from our own error types only:
// Qt's network error strings carry the whole address and never appear.

// The kind of error alone, for lines that must carry nothing from outside (sign-in failures, the
// phone sheet's "429" rule): the error's type, its case and, where it has one, the HTTP status or
// our own decoder note ("URLError.cannotConnectToHost", "AuthError.httpError(500)",
// "AppleSignInError.stateMismatch", "OutboundEndpointError(403)"). Never an address, a port, a
// body, a token or a value from outside. Empty for an error type it does not know; types of higher
// layers name themselves through LocalizedError::logName().
QString errorKindForLog(const std::exception &error);
QString errorKindForLog(const std::exception_ptr &error);
// The kind, or "unexpected error" for an unknown type.
QString shortDescriptionForLog(const std::exception_ptr &error);

// The name of a case of the account errors, as errorKindForLog writes it ("invalidCode").
class AuthError;
QString caseNameForLog(const AuthError &error);

// The kind of error and its own text: "URLError.timedOut: The request timed out.",
// "OutboundEndpointError(503): overloaded", "DecodingError(reply: missing): …".
QString describeForLog(const std::exception_ptr &error);
QString describeForLog(const std::exception &error);

// The parts of an error as a diagnostic line names them: a code ("503", "timedOut"), the error's
// domain ("OutboundEndpoint", "URLError") and its own short description. "—" stands for a part
// the error does not have.
struct ErrorDiagnostic {
    QString code;
    QString domain;
    QString description;

    static ErrorDiagnostic of(const std::exception_ptr &error);
};
