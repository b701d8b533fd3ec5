#include "Models/JsonObjectReader.h"

#include <cmath>
#include <limits>

std::optional<QJsonValue> JsonObjectReader::member(const char *key) const
{
    const QJsonValue value = m_object.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> JsonObjectReader::wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger gives the default for fractions and for values outside the 64-bit range; two
    // different defaults tell a real value from the fallback.
    const qint64 first = value.toInteger(0);
    if (first != 0)
        return first;
    if (value.toInteger(1) == 0)
        return 0;
    return std::nullopt;
}

double JsonObjectReader::finite(double value)
{
    if (std::isnan(value))
        return 0;
    if (std::isinf(value))
        return value > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
    return value;
}

std::optional<QString> JsonObjectReader::optionalString(const char *key)
{
    const auto value = member(key);
    if (!value)
        return std::nullopt;
    if (!value->isString())
        return mismatch<QString>();
    return value->toString();
}

std::optional<double> JsonObjectReader::optionalDouble(const char *key)
{
    const auto value = member(key);
    if (!value)
        return std::nullopt;
    if (!value->isDouble())
        return mismatch<double>();
    return value->toDouble();
}

std::optional<bool> JsonObjectReader::optionalBool(const char *key)
{
    const auto value = member(key);
    if (!value)
        return std::nullopt;
    if (!value->isBool())
        return mismatch<bool>();
    return value->toBool();
}

std::optional<std::int64_t> JsonObjectReader::optionalInteger(const char *key)
{
    const auto value = member(key);
    if (!value)
        return std::nullopt;
    const auto whole = wholeNumber(*value);
    if (!whole)
        return mismatch<std::int64_t>();
    return whole;
}

std::optional<QJsonObject> JsonObjectReader::optionalObject(const char *key)
{
    const auto value = member(key);
    if (!value)
        return std::nullopt;
    if (!value->isObject())
        return mismatch<QJsonObject>();
    return value->toObject();
}

QString JsonObjectReader::requiredString(const char *key)
{
    if (!member(key))
        fail();
    return optionalString(key).value_or(QString());
}

double JsonObjectReader::requiredDouble(const char *key)
{
    if (!member(key))
        fail();
    return optionalDouble(key).value_or(0);
}

bool JsonObjectReader::requiredBool(const char *key)
{
    if (!member(key))
        fail();
    return optionalBool(key).value_or(false);
}

std::int64_t JsonObjectReader::requiredInteger(const char *key)
{
    if (!member(key))
        fail();
    return optionalInteger(key).value_or(0);
}

QJsonObject JsonObjectReader::requiredObject(const char *key)
{
    if (!member(key))
        fail();
    return optionalObject(key).value_or(QJsonObject());
}
