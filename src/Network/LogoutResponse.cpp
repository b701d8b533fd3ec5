/*
 * Decodes the auth/logout answer through JsonReader, reading only its ok flag.
 */
#include "Network/LogoutResponse.h"

#include "Models/JsonReader.h"

LogoutResponse LogoutResponse::fromJson(const QJsonValue &json)
{
    const JsonReader r(json);
    return {r.boolean(QStringLiteral("ok"))};
}
