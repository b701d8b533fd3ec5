/*
 * Reads the voice and meeting bonus minutes from JSON, each optional; context goes to JsonReader
 * with the object.
 */
#include "Network/WireBonusMinutes.h"

#include "Models/JsonReader.h"

WireBonusMinutes WireBonusMinutes::fromJson(const QJsonValue &json, const QString &context)
{
    const JsonReader r(json, context);
    WireBonusMinutes out;
    out.voice = r.optionalInteger(QStringLiteral("voice"));
    out.meeting = r.optionalInteger(QStringLiteral("meeting"));
    return out;
}
