/*
 * Turns the auth/me JSON into a MeResponse, and from that into the app's UserQuota model. fromJson
 * reads each member through JsonReader and hands nested members (mode seconds, linked identities,
 * quota balance, bonus minutes) to their own fromJson. toUserQuota copies those values across,
 * converting minute counts to seconds and the plan text to a UserPlan.
 */
#include "Network/MeResponse.h"

#include "Models/JsonReader.h"
#include "Network/QuotaUnits.h"

MeResponse MeResponse::fromJson(const QJsonValue &json)
{
    const JsonReader r(json);
    MeResponse out;
    out.userId = r.string(QStringLiteral("userId"));
    out.primaryEmail = r.optionalString(QStringLiteral("primaryEmail"));
    out.displayName = r.optionalString(QStringLiteral("displayName"));
    out.plan = r.string(QStringLiteral("plan"));
    out.monthlySeconds = r.number(QStringLiteral("monthlySeconds"));
    out.modeSeconds = AuthModeSeconds::fromJson(r.value(QStringLiteral("modeSeconds")), QStringLiteral("modeSeconds"));
    out.remainingSeconds = r.optionalNumber(QStringLiteral("remainingSeconds"));
    out.monthKey = r.string(QStringLiteral("monthKey"));
    out.totalSeconds = r.number(QStringLiteral("totalSeconds"));
    out.lastActiveAt = r.optionalString(QStringLiteral("lastActiveAt"));
    out.linkedIdentities = LinkedIdentity::listFromJson(r.value(QStringLiteral("linkedIdentities")),
                                                        QStringLiteral("linkedIdentities"));
    // quotaBalance and bonusMinutes are decoded only when the member is there, so an absent one
    // leaves the optional empty and never reaches the nested decoder.
    if (const auto v = r.optionalValue(QStringLiteral("quotaBalance")))
        out.quotaBalance = WireQuotaBalance::fromJson(*v, QStringLiteral("quotaBalance"));
    out.fairUseWarningTriggered = r.optionalBoolean(QStringLiteral("fairUseWarningTriggered"));
    out.planMigrationFrom = r.optionalString(QStringLiteral("planMigrationFrom"));
    if (const auto v = r.optionalValue(QStringLiteral("bonusMinutes")))
        out.bonusMinutes = WireBonusMinutes::fromJson(*v, QStringLiteral("bonusMinutes"));
    out.inviteRewardBonusMinutes = r.optionalInteger(QStringLiteral("inviteRewardBonusMinutes"));
    return out;
}

UserPlan MeResponse::planFromMe() const { return UserPlans::fromLenient(plan); }

// remainingSeconds lands in paidRemainingSeconds, and registered is set to true for every quota
// built from a profile.
UserQuota MeResponse::toUserQuota() const
{
    UserQuota quota;
    quota.totalSeconds = totalSeconds;
    quota.monthlySeconds = monthlySeconds;
    quota.modeSeconds = UserQuota::ModeSeconds{modeSeconds.direct, modeSeconds.translate, modeSeconds.polish};
    quota.paidRemainingSeconds = remainingSeconds;
    quota.plan = planFromMe();
    quota.monthKey = monthKey;
    quota.registered = true;
    if (quotaBalance)
        quota.quotaBalance = quotaBalance->toModel();
    quota.fairUseWarningTriggered = fairUseWarningTriggered;
    quota.planMigratedFrom = planMigrationFrom;
    // Each bonus kind is converted on its own. A bonusMinutes object that lacks voice or meeting
    // leaves that quota field as the default UserQuota has it.
    if (bonusMinutes && bonusMinutes->voice)
        quota.bonusVoiceSeconds = QuotaUnits::secondsFromWholeMinutes(*bonusMinutes->voice);
    if (bonusMinutes && bonusMinutes->meeting)
        quota.bonusMeetingSeconds = QuotaUnits::secondsFromWholeMinutes(*bonusMinutes->meeting);
    if (inviteRewardBonusMinutes)
        quota.inviteRewardSeconds = QuotaUnits::secondsFromWholeMinutes(*inviteRewardBonusMinutes);
    return quota;
}
