/*
 * Decodes the refresh answer; both members are required strings read through JsonReader.
 */
#include "Network/RefreshResponse.h"

#include "Models/JsonReader.h"

RefreshResponse RefreshResponse::fromJson(const QJsonValue &json)
{
    const JsonReader r(json);
    return {r.string(QStringLiteral("accessToken")), r.string(QStringLiteral("accessExpiresAt"))};
}
