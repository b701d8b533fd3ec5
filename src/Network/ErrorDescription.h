#pragma once
#include <QString>

#include <exception>

// A caught error as a log line names it: the error's type, its case and, where it has one, the
// HTTP status or our own decoder note ("URLError.cannotConnectToHost", "AuthError.httpError(500)",
// "OutboundEndpointError(403)"). It never holds an address, a port, a body, a token or any other
// text that came from outside, so it is safe for the debug log and for rules that look for a
// status in it. Types of higher layers are named through their own short names.
QString describeForLog(const std::exception &error);
QString describeForLog(const std::exception_ptr &error);

// The name of a case of the account errors, as written in describeForLog ("invalidCode").
class AuthError;
QString caseNameForLog(const AuthError &error);
