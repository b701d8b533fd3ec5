/*
 * Decodes the body of a 403 refusal with JsonReader.
 */
#include "Network/SessionErrorResponse.h"

#include "Models/JsonReader.h"

SessionErrorResponse SessionErrorResponse::fromJson(const QJsonValue &json)
{
    const JsonReader r(json);
    SessionErrorResponse out;
    // Only "error" is required; the other three stay empty when absent.
    out.error = r.string(QStringLiteral("error"));
    out.registered = r.optionalBoolean(QStringLiteral("registered"));
    out.totalSeconds = r.optionalNumber(QStringLiteral("totalSeconds"));
    out.plan = r.optionalString(QStringLiteral("plan"));
    return out;
}
