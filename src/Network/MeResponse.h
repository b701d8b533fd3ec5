#pragma once
#include "Models/UserPlan.h"
#include "Models/UserQuota.h"
#include "Network/AuthModeSeconds.h"
#include "Network/LinkedIdentity.h"
#include "Network/WireBonusMinutes.h"
#include "Network/WireQuotaBalance.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The answer of GET auth/me: the signed-in user's profile and quota.
struct MeResponse {
    QString userId;
    std::optional<QString> primaryEmail;
    std::optional<QString> displayName;
    QString plan;
    double monthlySeconds = 0;
    AuthModeSeconds modeSeconds;
    std::optional<double> remainingSeconds;
    QString monthKey;
    double totalSeconds = 0;
    std::optional<QString> lastActiveAt;
    QList<LinkedIdentity> linkedIdentities;
    std::optional<WireQuotaBalance> quotaBalance;
    std::optional<bool> fairUseWarningTriggered;
    std::optional<QString> planMigrationFrom;
    std::optional<WireBonusMinutes> bonusMinutes;
    std::optional<std::int64_t> inviteRewardBonusMinutes;

    static MeResponse fromJson(const QJsonValue &json);

    // The plan text read leniently ("basic" is plus; unknown texts are free).
    UserPlan planFromMe() const;
    // The quota snapshot of the profile, in seconds.
    UserQuota toUserQuota() const;
};
