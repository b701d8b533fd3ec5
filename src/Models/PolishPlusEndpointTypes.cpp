/*
 * Converts the polish endpoint's request body to and from JSON.
 */
#include "Models/PolishPlusEndpointTypes.h"

#include "Models/JsonObjectReader.h"

namespace PolishPlusEndpoint {

QJsonObject Request::toJson() const
{
    return {{QStringLiteral("text"), text}, {QStringLiteral("userId"), userId}};
}

// Both text and userId are required; a failure in either leaves the request absent once both are
// read.
std::optional<Request> Request::fromJson(const QJsonObject &json)
{
    JsonObjectReader reader(json);
    Request request;
    request.text = reader.requiredString("text");
    request.userId = reader.requiredString("userId");
    if (!reader.ok())
        return std::nullopt;
    return request;
}

} // namespace PolishPlusEndpoint
