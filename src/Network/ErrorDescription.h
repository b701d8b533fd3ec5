#pragma once
#include <QString>

#include <exception>

// How a caught error of a request reads in the debug log. Built from our own error types only:
// Qt's network error strings carry the whole address and never appear.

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
