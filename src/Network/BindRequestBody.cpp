/*
 * Builds auth/bind bodies through two factories and writes them as JSON, leaving out members that
 * hold no value.
 */
#include "Network/BindRequestBody.h"

BindRequestBody BindRequestBody::identityToken(const QString &provider, const QString &idToken)
{
    return {provider, idToken, std::nullopt, std::nullopt};
}

BindRequestBody BindRequestBody::phoneNumber(const QString &phone, const QString &smsCode)
{
    // The phone factory fixes the provider text to "phone" and leaves idToken absent.
    return {QStringLiteral("phone"), std::nullopt, phone, smsCode};
}

QJsonObject BindRequestBody::toJson() const
{
    QJsonObject o{{QStringLiteral("provider"), provider}};
    // Only nullopt is dropped: an empty string that is present is still written.
    if (idToken)
        o.insert(QStringLiteral("idToken"), *idToken);
    if (phone)
        o.insert(QStringLiteral("phone"), *phone);
    if (smsCode)
        o.insert(QStringLiteral("smsCode"), *smsCode);
    return o;
}
