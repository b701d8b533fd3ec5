#pragma once
#include <QJsonObject>
#include <QString>

#include <optional>

// Body and answer of POST "/session": who asks, in which plan and mode, and the temporary
// recognition key the backend hands out. The key is a credential: never log or show it.
namespace SessionEndpoint {

struct Request {
    QString userId;
    QString plan; // "free", "plus" or "pro"
    QString mode; // "polish", "direct" or "translate"
    std::optional<QString> email;
    std::optional<QString> name;

    bool operator==(const Request &) const = default;
    // Absent e-mail and name are left out of the object.
    QJsonObject toJson() const;
};

struct Response {
    QString key;

    // Nothing when "key" is missing or not a string; other members are ignored.
    static std::optional<Response> fromJson(const QJsonObject &json);
};

} // namespace SessionEndpoint
