#pragma once
#include "Utilities/LocalizedError.h"

#include <QString>

// A call backend answer outside 200 to 299: the status and the message the user reads (the
// backend's "user_message" or "error", else the status with the start of the body).
class OutboundEndpointError : public LocalizedError {
public:
    OutboundEndpointError(int statusCode, QString message) : m_code(statusCode), m_message(std::move(message)) {}

    static QString domain() { return QStringLiteral("OutboundEndpoint"); }
    int code() const { return m_code; }
    QString errorDescription() const override { return m_message; }

private:
    int m_code;
    QString m_message;
};
