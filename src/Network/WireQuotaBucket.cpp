/*
 * Reads one bucket's two numbers and month key from JSON as sent, leaving the minutes-to-seconds
 * conversion to WireQuotaBalance::toModel.
 */
#include "Network/WireQuotaBucket.h"

#include "Models/JsonReader.h"

WireQuotaBucket WireQuotaBucket::fromJson(const QJsonValue &json, const QString &context)
{
    const JsonReader r(json, context);
    WireQuotaBucket out;
    out.usedSeconds = r.number(QStringLiteral("usedSeconds"));
    out.limitSeconds = r.number(QStringLiteral("limitSeconds"));
    out.monthKey = r.string(QStringLiteral("monthKey"));
    return out;
}
