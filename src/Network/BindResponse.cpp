/*
 * Decodes the auth/bind answer through JsonReader into ok, the optional alreadyBound flag and the
 * identity list.
 */
#include "Network/BindResponse.h"

#include "Models/JsonReader.h"

BindResponse BindResponse::fromJson(const QJsonValue &json)
{
    const JsonReader r(json);
    BindResponse out;
    out.ok = r.boolean(QStringLiteral("ok"));
    out.alreadyBound = r.optionalBoolean(QStringLiteral("alreadyBound"));
    // listFromJson throws DecodingError whenever the value read for "linkedIdentities" is not an
    // array.
    out.linkedIdentities = LinkedIdentity::listFromJson(r.value(QStringLiteral("linkedIdentities")),
                                                        QStringLiteral("linkedIdentities"));
    return out;
}
