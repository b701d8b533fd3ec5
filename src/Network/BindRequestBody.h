#pragma once
#include <QJsonObject>
#include <QString>

#include <optional>

// The body of auth/bind: an identity token for Apple or Google, or a phone number with its text
// code. Both are sent as given, neither normalised nor checked.
struct BindRequestBody {
    QString provider;
    std::optional<QString> idToken;
    std::optional<QString> phone;
    std::optional<QString> smsCode;

    static BindRequestBody identityToken(const QString &provider, const QString &idToken);
    static BindRequestBody phoneNumber(const QString &phone, const QString &smsCode);

    // Absent members are left out.
    QJsonObject toJson() const;
};
