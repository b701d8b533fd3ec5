/*
 * Builds an UnbindResponse from a JSON answer through JsonReader: the ok flag, a removed flag that
 * may be absent, and the linked identities list.
 */
#include "Network/UnbindResponse.h"

#include "Models/JsonReader.h"

UnbindResponse UnbindResponse::fromJson(const QJsonValue &json)
{
    const JsonReader r(json);
    UnbindResponse out;
    out.ok = r.boolean(QStringLiteral("ok"));
    out.removed = r.optionalBoolean(QStringLiteral("removed"));
    out.linkedIdentities = LinkedIdentity::listFromJson(r.value(QStringLiteral("linkedIdentities")),
                                                        QStringLiteral("linkedIdentities"));
    return out;
}
