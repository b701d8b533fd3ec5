/*
 * Decodes a login answer and derives from it the quota snapshot and the token pair. fromJson fails
 * through the reader on a missing or mistyped required member, while toUserQuota and toTokens
 * return nothing when their inputs are absent or malformed.
 */
#include "Network/AuthLoginResponse.h"

#include "Network/AuthDateParser.h"

#include "Models/JsonReader.h"

AuthLoginResponse AuthLoginResponse::fromJson(const QJsonValue &json)
{
    const JsonReader r(json);
    AuthLoginResponse out;
    out.userId = r.string(QStringLiteral("userId"));
    out.isNewUser = r.optionalBoolean(QStringLiteral("isNewUser"));
    out.primaryEmail = r.optionalString(QStringLiteral("primaryEmail"));
    out.displayName = r.optionalString(QStringLiteral("displayName"));
    // linkedIdentities is passed on as read; LinkedIdentity::listFromJson decides what an absent
    // or wrong value means, with the member name as context.
    out.linkedIdentities = LinkedIdentity::listFromJson(r.value(QStringLiteral("linkedIdentities")),
                                                        QStringLiteral("linkedIdentities"));
    out.accessToken = r.string(QStringLiteral("accessToken"));
    out.refreshToken = r.string(QStringLiteral("refreshToken"));
    // The expiries are kept as text here; toTokens parses them later.
    out.accessExpiresAt = r.string(QStringLiteral("accessExpiresAt"));
    out.refreshExpiresAt = r.string(QStringLiteral("refreshExpiresAt"));
    out.plan = r.optionalString(QStringLiteral("plan"));
    out.monthlySeconds = r.optionalNumber(QStringLiteral("monthlySeconds"));
    // modeSeconds is decoded only when present, so its absence leaves the optional empty rather
    // than failing.
    if (const auto v = r.optionalValue(QStringLiteral("modeSeconds")))
        out.modeSeconds = AuthModeSeconds::fromJson(*v, QStringLiteral("modeSeconds"));
    out.remainingSeconds = r.optionalNumber(QStringLiteral("remainingSeconds"));
    out.monthKey = r.optionalString(QStringLiteral("monthKey"));
    out.totalSeconds = r.optionalNumber(QStringLiteral("totalSeconds"));
    out.lastActiveAt = r.optionalString(QStringLiteral("lastActiveAt"));
    return out;
}

std::optional<UserQuota> AuthLoginResponse::toUserQuota() const
{
    if (!totalSeconds || !monthlySeconds || !monthKey || !modeSeconds)
        return std::nullopt;
    UserQuota quota;
    quota.totalSeconds = totalSeconds;
    quota.monthlySeconds = monthlySeconds;
    quota.modeSeconds = UserQuota::ModeSeconds{modeSeconds->direct, modeSeconds->translate, modeSeconds->polish};
    // remainingSeconds may be absent; it does not gate the snapshot.
    quota.paidRemainingSeconds = remainingSeconds;
    quota.plan = UserPlans::fromLenient(plan.value_or(QString()));
    quota.monthKey = *monthKey;
    // Always true for a snapshot built from a login answer.
    quota.registered = true;
    return quota;
}

std::optional<AuthTokens> AuthLoginResponse::toTokens() const
{
    // Example: "2026-03-01T08:15:30Z" has no fraction, fails the exact form and yields no tokens.
    const std::optional<QDateTime> accessExpires = AuthDateParser::parse(accessExpiresAt);
    if (!accessExpires)
        return std::nullopt;
    const std::optional<QDateTime> refreshExpires = AuthDateParser::parse(refreshExpiresAt);
    if (!refreshExpires)
        return std::nullopt;
    return AuthTokens{accessToken, refreshToken, *accessExpires, *refreshExpires};
}
