#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One sign-in method of the account.
struct LinkedIdentity {
    QString provider; // "apple", "google", "phone" or any other text
    QString identifier;
    std::optional<QString> displayValue;
    std::optional<QString> verifiedAt; // not interpreted

    bool operator==(const LinkedIdentity &) const = default;

    static LinkedIdentity fromJson(const QJsonValue &json, const QString &context = {});
    // A JSON array of identities; throws DecodingError when it is not one.
    static QList<LinkedIdentity> listFromJson(const QJsonValue &json, const QString &context);
    QJsonObject toJson() const;
};
