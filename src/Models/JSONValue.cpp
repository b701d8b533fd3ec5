/*
 * Converts between QJsonValue and the variant storage in both directions, recursing through arrays
 * and objects. Each typed getter gives a value only when the stored alternative is exactly that
 * kind, so a stored double never reads as an integer or the reverse.
 */
#include "Models/JSONValue.h"

#include "Models/JsonObjectReader.h"

#include <QJsonArray>
#include <QJsonObject>

std::optional<bool> JSONValue::boolValue() const
{
    if (const auto *value = std::get_if<bool>(&m_value))
        return *value;
    return std::nullopt;
}

// There is no conversion: fromDouble(1.0).intValue() is absent, and doubleValue() is absent for
// fromInt(1).
std::optional<std::int64_t> JSONValue::intValue() const
{
    if (const auto *value = std::get_if<std::int64_t>(&m_value))
        return *value;
    return std::nullopt;
}

std::optional<double> JSONValue::doubleValue() const
{
    if (const auto *value = std::get_if<double>(&m_value))
        return *value;
    return std::nullopt;
}

std::optional<QString> JSONValue::stringValue() const
{
    if (const auto *value = std::get_if<QString>(&m_value))
        return *value;
    return std::nullopt;
}

std::optional<JSONValue> JSONValue::fromJson(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Null:
        return null();
    case QJsonValue::Bool:
        return fromBool(json.toBool());
    case QJsonValue::Double:
        // A number that wholeNumber accepts becomes an integer and anything else stays a double.
        // For example, 3 gives Int 3, while 2.5 and 1e30 give Double.
        if (const auto whole = JsonObjectReader::wholeNumber(json))
            return fromInt(*whole);
        return fromDouble(json.toDouble());
    case QJsonValue::String:
        return fromString(json.toString());
    case QJsonValue::Array: {
        Array array;
        const QJsonArray elements = json.toArray();
        array.reserve(elements.size());
        for (const QJsonValue &element : elements) {
            auto value = fromJson(element);
            // A failure of any element fails the whole array, and no partial array is returned.
            if (!value)
                return std::nullopt;
            array.push_back(std::move(*value));
        }
        return fromArray(std::move(array));
    }
    case QJsonValue::Object: {
        Object object;
        const QJsonObject members = json.toObject();
        for (auto it = members.begin(); it != members.end(); ++it) {
            auto value = fromJson(it.value());
            if (!value)
                return std::nullopt;
            // QJsonObject keys are unique, so emplace never meets a duplicate; the std::map then
            // orders the members by key.
            object.emplace(it.key(), std::move(*value));
        }
        return fromObject(std::move(object));
    }
    case QJsonValue::Undefined:
        // Undefined matches no case and falls through to the absent result.
        break;
    }
    return std::nullopt;
}

QJsonValue JSONValue::toJson() const
{
    return std::visit(
        [](const auto &value) -> QJsonValue {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) {
                return value;
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return qint64(value);
            } else if constexpr (std::is_same_v<T, double>) {
                // NaN and infinities are clamped through finite(), so a double is written as a
                // number and not as null.
                return JsonObjectReader::finite(value);
            } else if constexpr (std::is_same_v<T, QString>) {
                return value;
            } else if constexpr (std::is_same_v<T, Array>) {
                QJsonArray array;
                for (const JSONValue &element : value)
                    array.append(element.toJson());
                return array;
            } else if constexpr (std::is_same_v<T, Object>) {
                QJsonObject object;
                for (const auto &[key, element] : value)
                    object.insert(key, element.toJson());
                return object;
            } else {
                // The only alternative left here is Null, which is written as JSON null.
                return QJsonValue(QJsonValue::Null);
            }
        },
        m_value);
}
