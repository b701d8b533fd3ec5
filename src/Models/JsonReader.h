#pragma once
#include "Models/DecodingError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Strict reading of a JSON object into a wire type, member by member. A required member must be
// present and not null; an optional one may be missing or null; a member of the wrong type, or an
// integer member holding a fraction or a value beyond 64 bits, fails. Every failure throws a
// DecodingError naming the member, never quoting the data.
class JsonReader {
public:
    // Throws when `value` is not an object. `context` names it in failures ("modeSeconds").
    explicit JsonReader(const QJsonValue &value, QString context = {});

    QString string(const QString &key) const;
    std::optional<QString> optionalString(const QString &key) const;
    double number(const QString &key) const;
    std::optional<double> optionalNumber(const QString &key) const;
    std::int64_t integer(const QString &key) const;
    std::optional<std::int64_t> optionalInteger(const QString &key) const;
    bool boolean(const QString &key) const;
    std::optional<bool> optionalBoolean(const QString &key) const;
    QStringList stringArray(const QString &key) const;
    // A present, non-null member of any type (for nested wire types).
    QJsonValue value(const QString &key) const;
    std::optional<QJsonValue> optionalValue(const QString &key) const;

    // The name of a member for failure texts, inside this object's context.
    QString path(const QString &key) const;

    const QJsonObject &object() const { return m_object; }

private:
    QJsonObject m_object;
    QString m_context;
};

namespace WireJson {
// Parses a whole answer body as one JSON value of any kind (object, array, string, number, bool
// or null). Throws DecodingError when it is not exactly one JSON value.
QJsonValue parse(const QByteArray &body);
// A body that must be a JSON object.
QJsonObject parseObject(const QByteArray &body);
// Compact encoding; throws EncodingError when a number is not finite (it has no JSON form).
QByteArray encode(const QJsonObject &object);
} // namespace WireJson
