/*
 * Writes and reads the one-member {"text": string} answer; fromJson gives nothing unless the
 * reader reports success after reading the required text.
 */
#include "Models/TextAnswer.h"

#include "Models/JsonObjectReader.h"

QJsonObject TextAnswer::toJson() const
{
    return {{QStringLiteral("text"), text}};
}

std::optional<TextAnswer> TextAnswer::fromJson(const QJsonObject &json)
{
    JsonObjectReader reader(json);
    TextAnswer answer;
    answer.text = reader.requiredString("text");
    if (!reader.ok())
        return std::nullopt;
    return answer;
}
