#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

// The non-throwing face of JsonReader for the model types: a required member that is missing or of
// the wrong kind, or an optional member present (not null) with the wrong kind, marks the whole read
// as failed; callers check ok() once at the end. The rules themselves are JsonReader's.
class JsonObjectReader {
public:
    explicit JsonObjectReader(QJsonObject object) : m_object(std::move(object)) {}

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }

    QString requiredString(const char *key);
    double requiredDouble(const char *key);
    bool requiredBool(const char *key);
    std::int64_t requiredInteger(const char *key);
    QJsonObject requiredObject(const char *key);

    std::optional<QString> optionalString(const char *key);
    std::optional<double> optionalDouble(const char *key);
    std::optional<bool> optionalBool(const char *key);
    std::optional<std::int64_t> optionalInteger(const char *key);
    std::optional<QJsonObject> optionalObject(const char *key);

    // A whole number that fits a signed 64-bit integer, or nothing.
    static std::optional<std::int64_t> wholeNumber(const QJsonValue &value);
    // JSON has no infinities or NaN: infinities become the greatest finite value of their sign and
    // NaN becomes 0, so a written number is never turned into null.
    static double finite(double value);

private:
    // Runs one JsonReader read; a decoding failure marks the read as failed and gives `fallback`.
    template <typename Read, typename T>
    T attempt(Read read, T fallback);

    QJsonObject m_object;
    bool m_ok = true;
};
