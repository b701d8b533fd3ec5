#pragma once
#include "Network/AuthTokens.h"
#include "Models/UserQuota.h"
#include "Network/AuthModeSeconds.h"
#include "Network/LinkedIdentity.h"

#include <QList>
#include <QString>

#include <optional>

// The answer of verify-login and login-sms.
struct AuthLoginResponse {
    QString userId;
    std::optional<bool> isNewUser;
    std::optional<QString> primaryEmail;
    std::optional<QString> displayName;
    QList<LinkedIdentity> linkedIdentities;
    QString accessToken;
    QString refreshToken;
    QString accessExpiresAt;
    QString refreshExpiresAt;
    std::optional<QString> plan;
    std::optional<double> monthlySeconds;
    std::optional<AuthModeSeconds> modeSeconds;
    std::optional<double> remainingSeconds;
    std::optional<QString> monthKey;
    std::optional<double> totalSeconds;
    std::optional<QString> lastActiveAt;

    static AuthLoginResponse fromJson(const QJsonValue &json);

    // The quota snapshot of a login, or nothing unless the answer carries "totalSeconds",
    // "monthlySeconds", "monthKey" and "modeSeconds".
    std::optional<UserQuota> toUserQuota() const;

    // The token pair of the answer, or nothing when either expiry text is not in the exact date
    // form of the tokens.
    std::optional<AuthTokens> toTokens() const;
};
