/*
 * Encodes and decodes the translate request body as three string members: text, targetLang and
 * userId. fromJson reads all three before checking the reader once, so any missing or mistyped
 * member gives nothing.
 */
#include "Models/TranslateEndpointTypes.h"

#include "Models/JsonObjectReader.h"

namespace TranslateEndpoint {

QJsonObject Request::toJson() const
{
    return {{QStringLiteral("text"), text},
            {QStringLiteral("targetLang"), targetLang},
            {QStringLiteral("userId"), userId}};
}

std::optional<Request> Request::fromJson(const QJsonObject &json)
{
    JsonObjectReader reader(json);
    Request request;
    request.text = reader.requiredString("text");
    request.targetLang = reader.requiredString("targetLang");
    request.userId = reader.requiredString("userId");
    if (!reader.ok())
        return std::nullopt;
    return request;
}

} // namespace TranslateEndpoint
