/*
 * Decodes and encodes an account's sign-in identities. The context string passed down names where
 * a member sits, so a fault in the third element of linkedIdentities is reported under
 * "linkedIdentities[2]".
 */
#include "Network/LinkedIdentity.h"

#include "Models/JsonReader.h"

#include <QJsonArray>

LinkedIdentity LinkedIdentity::fromJson(const QJsonValue &json, const QString &context)
{
    const JsonReader r(json, context);
    LinkedIdentity out;
    out.provider = r.string(QStringLiteral("provider"));
    out.identifier = r.string(QStringLiteral("identifier"));
    // displayValue and verifiedAt are the only members read as optional; provider and identifier
    // go through the required readers.
    out.displayValue = r.optionalString(QStringLiteral("displayValue"));
    out.verifiedAt = r.optionalString(QStringLiteral("verifiedAt"));
    return out;
}

QList<LinkedIdentity> LinkedIdentity::listFromJson(const QJsonValue &json, const QString &context)
{
    // The array check is made here, so the message carries the path the caller gave.
    if (!json.isArray())
        throw DecodingError(QStringLiteral("type mismatch at \"%1\": expected an array").arg(context));
    const QJsonArray array = json.toArray();
    QList<LinkedIdentity> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        out.append(fromJson(array.at(i), context + QStringLiteral("[%1]").arg(i)));
    return out;
}

QJsonObject LinkedIdentity::toJson() const
{
    // Provider and identifier are always written. The optional members are written only when they
    // hold a value, matching the way fromJson reads them.
    QJsonObject o{{QStringLiteral("provider"), provider}, {QStringLiteral("identifier"), identifier}};
    if (displayValue)
        o.insert(QStringLiteral("displayValue"), *displayValue);
    if (verifiedAt)
        o.insert(QStringLiteral("verifiedAt"), *verifiedAt);
    return o;
}
