/*
 * Wraps each typed JsonReader read in attempt(), which builds a fresh JsonReader over the stored
 * object, turns a thrown DecodingError into the caller's fallback and clears m_ok. Nothing sets
 * m_ok back to true, so after any number of reads one ok() check covers them all. Object members
 * go through objectOf, which checks their kind and gives the nested path. The class also holds two
 * static number helpers: wholeNumber reuses JsonReader's integer rules and finite clamps doubles
 * for writing.
 */
#include "Models/JsonObjectReader.h"

#include "Models/JsonReader.h"

#include <cmath>
#include <limits>

template <typename Read, typename T>
T JsonObjectReader::attempt(Read read, T fallback)
{
    try {
        // Only DecodingError is caught; any other exception passes through to the caller.
        return read(JsonReader(m_object));
    } catch (const DecodingError &) {
        m_ok = false;
        return fallback;
    }
}

std::optional<std::int64_t> JsonObjectReader::wholeNumber(const QJsonValue &value)
{
    try {
        // The value is wrapped in a one-member object so that JsonReader::integer's rules apply. A
        // non-number, a fraction or a value beyond 64 bits all give absent.
        return JsonReader(QJsonObject{{QStringLiteral("n"), value}}).integer(QStringLiteral("n"));
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

double JsonObjectReader::finite(double value)
{
    // NaN becomes 0, +infinity becomes the largest double and -infinity becomes the lowest, so the
    // sign is kept.
    if (std::isnan(value))
        return 0;
    if (std::isinf(value))
        return value > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
    return value;
}

namespace {
QString name(const char *key) { return QString::fromLatin1(key); }

// An absent value stays absent. For a present value, the JsonReader constructor throws
// DecodingError carrying the member's path when the value is not an object.
std::optional<QJsonObject> objectOf(const std::optional<QJsonValue> &value, const JsonReader &reader, const char *key)
{
    if (!value)
        return std::nullopt;
    return JsonReader(*value, reader.path(name(key))).object();
}
} // namespace

std::optional<QString> JsonObjectReader::optionalString(const char *key)
{
    return attempt([key](const JsonReader &r) { return r.optionalString(name(key)); }, std::optional<QString>());
}

std::optional<double> JsonObjectReader::optionalDouble(const char *key)
{
    return attempt([key](const JsonReader &r) { return r.optionalNumber(name(key)); }, std::optional<double>());
}

std::optional<bool> JsonObjectReader::optionalBool(const char *key)
{
    return attempt([key](const JsonReader &r) { return r.optionalBoolean(name(key)); }, std::optional<bool>());
}

std::optional<std::int64_t> JsonObjectReader::optionalInteger(const char *key)
{
    return attempt([key](const JsonReader &r) { return r.optionalInteger(name(key)); },
                   std::optional<std::int64_t>());
}

std::optional<QJsonObject> JsonObjectReader::optionalObject(const char *key)
{
    // A missing or null member gives absent without failing the read, while a present non-object
    // member fails it.
    return attempt([key](const JsonReader &r) { return objectOf(r.optionalValue(name(key)), r, key); },
                   std::optional<QJsonObject>());
}

QString JsonObjectReader::requiredString(const char *key)
{
    // The fallbacks (empty string, 0, false, an empty object) cannot be told apart from real
    // values, so callers must check ok().
    return attempt([key](const JsonReader &r) { return r.string(name(key)); }, QString());
}

double JsonObjectReader::requiredDouble(const char *key)
{
    return attempt([key](const JsonReader &r) { return r.number(name(key)); }, 0.0);
}

bool JsonObjectReader::requiredBool(const char *key)
{
    return attempt([key](const JsonReader &r) { return r.boolean(name(key)); }, false);
}

std::int64_t JsonObjectReader::requiredInteger(const char *key)
{
    return attempt([key](const JsonReader &r) { return r.integer(name(key)); }, std::int64_t(0));
}

QJsonObject JsonObjectReader::requiredObject(const char *key)
{
    // value() throws for a missing or null member before objectOf runs, so objectOf always
    // receives a value here.
    return attempt([key](const JsonReader &r) { return *objectOf(r.value(name(key)), r, key); }, QJsonObject());
}
