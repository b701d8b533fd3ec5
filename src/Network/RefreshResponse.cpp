#include "Network/RefreshResponse.h"

#include "Network/JsonReader.h"

RefreshResponse RefreshResponse::fromJson(const QJsonValue &json)
{
    const JsonReader r(json);
    return {r.string(QStringLiteral("accessToken")), r.string(QStringLiteral("accessExpiresAt"))};
}
