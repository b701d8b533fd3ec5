#pragma once
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

// A free-form JSON value of a call plan (the known facts of a strategy). Every value keeps its own
// JSON kind, so an integer 1 and a floating-point 1.0 are different values.
class JSONValue {
public:
    struct Null {
        bool operator==(const Null &) const = default;
    };
    using Array = std::vector<JSONValue>;
    using Object = std::map<QString, JSONValue>;
    enum class Kind { Bool, Int, Double, String, Array, Object, Null };

    JSONValue() : m_value(Null{}) {}
    static JSONValue fromBool(bool value) { return JSONValue(Storage(value)); }
    static JSONValue fromInt(std::int64_t value) { return JSONValue(Storage(value)); }
    static JSONValue fromDouble(double value) { return JSONValue(Storage(value)); }
    static JSONValue fromString(QString value) { return JSONValue(Storage(std::move(value))); }
    static JSONValue fromArray(Array value) { return JSONValue(Storage(std::move(value))); }
    static JSONValue fromObject(Object value) { return JSONValue(Storage(std::move(value))); }
    static JSONValue null() { return JSONValue(); }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    std::optional<bool> boolValue() const;
    std::optional<std::int64_t> intValue() const;
    std::optional<double> doubleValue() const;
    std::optional<QString> stringValue() const;
    const Array *arrayValue() const { return std::get_if<Array>(&m_value); }
    const Object *objectValue() const { return std::get_if<Object>(&m_value); }

    bool operator==(const JSONValue &other) const { return m_value == other.m_value; }

    // Null, then Boolean, integer, floating point, text, array and object are tried in this
    // order; absent for a value that fits none (an undefined QJsonValue).
    static std::optional<JSONValue> fromJson(const QJsonValue &json);
    QJsonValue toJson() const;

private:
    // The alternatives are in the order of Kind.
    using Storage = std::variant<bool, std::int64_t, double, QString, Array, Object, Null>;
    explicit JSONValue(Storage value) : m_value(std::move(value)) {}

    Storage m_value;
};
