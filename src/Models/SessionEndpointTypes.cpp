/*
 * Builds the session request body and reads the key out of the answer.
 */
#include "Models/SessionEndpointTypes.h"

namespace SessionEndpoint {

QJsonObject Request::toJson() const
{
    // userId, plan and mode are always written; e-mail and name are written only when present.
    QJsonObject json{{QStringLiteral("userId"), userId}, {QStringLiteral("plan"), plan}, {QStringLiteral("mode"), mode}};
    if (email)
        json.insert(QStringLiteral("email"), *email);
    if (name)
        json.insert(QStringLiteral("name"), *name);
    return json;
}

// A key that is not a string, such as a number, gives nothing.
std::optional<Response> Response::fromJson(const QJsonObject &json)
{
    const QJsonValue key = json.value(QLatin1String("key"));
    if (!key.isString())
        return std::nullopt;
    return Response{key.toString()};
}

} // namespace SessionEndpoint
