/*
 * Reads typed members of one JSON object and throws DecodingError for the first member that is
 * missing, null or of the wrong kind. A nested reader takes its parent's path(key) as context, so
 * messages name the whole route, such as "outer.inner". Required getters throw for missing or null
 * members. Optional getters return absent for those, and both kinds throw for a present value of
 * the wrong kind. WireJson turns whole bodies into a single JSON value or object, and encodes
 * objects only when every number in them is finite.
 */
#include "Models/JsonReader.h"

#include "Models/EncodingError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace {


QString typeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    // An undefined value, which is what a missing member reads as, is described as "nothing".
    return QStringLiteral("nothing");
}

[[noreturn]] void mismatch(const QString &path, const char *expected, const QJsonValue &found)
{
    throw DecodingError(QStringLiteral("type mismatch at \"%1\": expected %2, found %3")
                            .arg(path, QString::fromLatin1(expected), typeName(found)));
}

// Walks the value depth-first and stops at the first non-finite number, storing its path in
// `where`. Top-level keys get no leading dot and array elements get an index, as in "a.b[2]".
bool checkFinite(const QJsonValue &value, QString &where, const QString &path)
{
    if (value.isDouble()) {
        if (!std::isfinite(value.toDouble())) {
            where = path;
            return false;
        }
    } else if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!checkFinite(it.value(), where, path.isEmpty() ? it.key() : path + QLatin1Char('.') + it.key()))
                return false;
        }
    } else if (value.isArray()) {
        const QJsonArray a = value.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!checkFinite(a.at(i), where, path + QStringLiteral("[%1]").arg(i)))
                return false;
        }
    }
    return true;
}

} // namespace

JsonReader::JsonReader(const QJsonValue &value, QString context) : m_context(std::move(context))
{
    if (!value.isObject()) {
        // At the top level there is no path to name, so the message gives only the kinds involved.
        if (m_context.isEmpty())
            throw DecodingError(QStringLiteral("type mismatch: expected an object, found %1").arg(typeName(value)));
        mismatch(m_context, "an object", value);
    }
    m_object = value.toObject();
}

QString JsonReader::path(const QString &key) const
{
    return m_context.isEmpty() ? key : m_context + QLatin1Char('.') + key;
}

std::optional<QJsonValue> JsonReader::optionalValue(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    // Missing and null are treated alike, so an optional member may be sent either way.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

QJsonValue JsonReader::value(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    // Missing and null get separate messages, though both make the read fail.
    if (v.isUndefined())
        throw DecodingError(QStringLiteral("missing key \"%1\"").arg(path(key)));
    if (v.isNull())
        throw DecodingError(QStringLiteral("null value at \"%1\"").arg(path(key)));
    return v;
}

QString JsonReader::string(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isString())
        mismatch(path(key), "a string", v);
    return v.toString();
}

std::optional<QString> JsonReader::optionalString(const QString &key) const
{
    const auto v = optionalValue(key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        mismatch(path(key), "a string", *v);
    return v->toString();
}

double JsonReader::number(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isDouble())
        mismatch(path(key), "a number", v);
    return v.toDouble();
}

std::optional<double> JsonReader::optionalNumber(const QString &key) const
{
    const auto v = optionalValue(key);
    if (!v)
        return std::nullopt;
    if (!v->isDouble())
        mismatch(path(key), "a number", *v);
    return v->toDouble();
}

std::int64_t JsonReader::integer(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isDouble())
        mismatch(path(key), "an integer", v);
    // QJsonValue keeps integers of the text exactly (beyond 2^53 too); toInteger gives its default
    // for fractions and for values outside 64 bits, and two different defaults tell the cases apart.
    const qint64 first = v.toInteger(0);
    // The default was 0, so any nonzero result is a real integer.
    if (first != 0)
        return first;
    // A first result of 0 is either a true 0 or the default. Asking again with default 1 tells
    // them apart: 0 gives 0 and returns, while 2.5 or 1e30 gives 1 and reaches the throw.
    if (v.toInteger(1) == 0)
        return 0;
    throw DecodingError(QStringLiteral("\"%1\" is not a whole number that fits 64 bits").arg(path(key)));
}

std::optional<std::int64_t> JsonReader::optionalInteger(const QString &key) const
{
    // A missing or null member gives absent; anything else goes through integer()'s full checks
    // and can still throw.
    if (!optionalValue(key))
        return std::nullopt;
    return integer(key);
}

bool JsonReader::boolean(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isBool())
        mismatch(path(key), "a boolean", v);
    return v.toBool();
}

std::optional<bool> JsonReader::optionalBoolean(const QString &key) const
{
    const auto v = optionalValue(key);
    if (!v)
        return std::nullopt;
    if (!v->isBool())
        mismatch(path(key), "a boolean", *v);
    return v->toBool();
}

QStringList JsonReader::stringArray(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isArray())
        mismatch(path(key), "an array", v);
    const QJsonArray array = v.toArray();
    QStringList out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue item = array.at(i);
        // An element's error names its index, such as "key[2]", and the first non-string element
        // stops the read.
        if (!item.isString())
            mismatch(path(key) + QStringLiteral("[%1]").arg(i), "a string", item);
        out.append(item.toString());
    }
    return out;
}

namespace WireJson {

QJsonValue parse(const QByteArray &body)
{
    // QJsonDocument only takes an object or an array at the top: wrapping the body in an array
    // reads any single JSON value, and a body of two values shows up as two elements.
    QByteArray wrapped;
    wrapped.reserve(body.size() + 2);
    wrapped.append('[').append(body).append(']');
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    // An empty body becomes "[]", which parses as an empty array and is then reported as empty
    // data rather than as a parse error.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw DecodingError(QStringLiteral("the data is not valid JSON (%1)").arg(error.errorString()));
    const QJsonArray array = doc.array();
    // A body such as "1,2" parses as a two-element array, so it is refused here as more than one
    // value.
    if (array.size() != 1)
        throw DecodingError(array.isEmpty() ? QStringLiteral("the data is empty")
                                            : QStringLiteral("the data is not valid JSON (more than one value)"));
    return array.at(0);
}

QJsonObject parseObject(const QByteArray &body)
{
    const QJsonValue value = parse(body);
    // The constructor throws, without a path, when the single value is not an object.
    JsonReader reader(value);
    return reader.object();
}

QByteArray encode(const QJsonObject &object)
{
    QString where;
    // The check runs before any encoding, so a body with NaN or an infinity is never written; the
    // EncodingError names the first such number's path.
    if (!checkFinite(object, where, QString()))
        throw EncodingError(QStringLiteral("\"%1\" is not a finite number").arg(where));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace WireJson
