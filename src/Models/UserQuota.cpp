/*
 * Computes how many dictation seconds a quota snapshot leaves, and stores the snapshot as JSON.
 * remainingSeconds picks one source in a fixed order: the anonymous allowance for unregistered
 * users, then the voice bucket of the quota balance, then the paid remainder for non-free plans,
 * and last the free per-mode allowance minus that mode's usage. toJson and fromJson mirror each
 * other member by member. The nested modeSeconds and quotaBalance objects are checked by their own
 * readers, and their failure fails the whole snapshot.
 */
#include "Models/UserQuota.h"

#include "Models/JsonObjectReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Seconds allowed to an unregistered user when the snapshot carries no anonLimit.
constexpr double anonymousAllowance = 180;

// Remaining seconds are never negative; NaN counts as nothing left and an infinity as unlimited.
double clampRemaining(double seconds)
{
    // NaN compares false with 0, so without the isnan test it would reach std::min and come back
    // as NaN. For example, 120 stays 120, −5 gives 0 and +infinity gives unlimited.
    if (std::isnan(seconds) || seconds <= 0)
        return 0;
    return std::min(seconds, UserQuota::unlimited);
}

// limit − used on 64-bit integers, saturated instead of overflowing.
std::int64_t saturatingDifference(std::int64_t limit, std::int64_t used)
{
    std::int64_t difference = 0;
    // Subtraction can overflow only when used has the opposite sign of limit. A negative used
    // means the true result is too large (max), and a positive one means it is too small (min).
    // For example, limit = max with used = −1 saturates to max.
    if (__builtin_sub_overflow(limit, used, &difference))
        return used < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return difference;
}

// Seconds already used in one mode; no modeSeconds counts as nothing used.
double usedIn(const std::optional<UserQuota::ModeSeconds> &modeSeconds, TranscriptionMode mode)
{
    if (!modeSeconds)
        return 0;
    switch (mode) {
    case TranscriptionMode::polish:
        return modeSeconds->polish;
    case TranscriptionMode::direct:
        return modeSeconds->direct;
    case TranscriptionMode::translate:
        return modeSeconds->translate;
    }
    return 0;
}

void putDouble(QJsonObject &json, const char *key, const std::optional<double> &value)
{
    if (value)
        json.insert(QLatin1StringView(key), JsonObjectReader::finite(*value));
}

void putInteger(QJsonObject &json, const char *key, const std::optional<std::int64_t> &value)
{
    if (value)
        json.insert(QLatin1StringView(key), qint64(*value));
}

QJsonObject bucketToJson(const UserQuota::QuotaBalance::Bucket &bucket)
{
    return {{QStringLiteral("usedSeconds"), qint64(bucket.usedSeconds)},
            {QStringLiteral("limitSeconds"), qint64(bucket.limitSeconds)},
            {QStringLiteral("monthKey"), bucket.monthKey}};
}

// Returns nothing both for an absent bucket and for a malformed one. Only the malformed case marks
// the outer reader failed, which is how the caller tells the two apart.
std::optional<UserQuota::QuotaBalance::Bucket> bucketFromJson(JsonObjectReader &outer, const char *key)
{
    const auto object = outer.optionalObject(key);
    if (!object)
        return std::nullopt;
    JsonObjectReader reader(*object);
    UserQuota::QuotaBalance::Bucket bucket;
    bucket.usedSeconds = reader.requiredInteger("usedSeconds");
    bucket.limitSeconds = reader.requiredInteger("limitSeconds");
    bucket.monthKey = reader.requiredString("monthKey");
    if (!reader.ok()) {
        outer.fail();
        return std::nullopt;
    }
    return bucket;
}

} // namespace

double UserQuota::freeAllowance(TranscriptionMode mode)
{
    switch (mode) {
    case TranscriptionMode::polish:
        return 600;
    case TranscriptionMode::direct:
        return 3600;
    case TranscriptionMode::translate:
        return 300;
    }
    return 0;
}

double UserQuota::remainingSeconds(TranscriptionMode mode) const
{
    // An unregistered user gets anonLimit, or 180 without it, minus totalSeconds. For example, a
    // limit of 180 with 200 used clamps to 0.
    if (!registered)
        return clampRemaining(anonLimit.value_or(anonymousAllowance) - totalSeconds.value_or(0));

    // The voice bucket decides for every dictation mode.
    if (quotaBalance && quotaBalance->voice) {
        const QuotaBalance::Bucket &voice = *quotaBalance->voice;
        // A negative limit, the −1 marker, means unlimited regardless of usage.
        if (voice.limitSeconds < 0)
            return unlimited;
        // Saturation keeps extreme server values from overflowing. Usage beyond the limit gives a
        // negative difference, which is reported as 0. For example, limit 3600 with 600 used gives
        // 3000.
        const std::int64_t left = saturatingDifference(voice.limitSeconds, voice.usedSeconds);
        return left > 0 ? double(left) : 0;
    }

    // Paid plans without a voice bucket rely on paidRemainingSeconds; without it, nothing is left.
    if (plan != UserPlan::free)
        return clampRemaining(paidRemainingSeconds.value_or(0));

    // Free plan: the mode's monthly allowance minus its usage, e.g. polish 600 − 450 used = 150.
    return clampRemaining(freeAllowance(mode) - usedIn(modeSeconds, mode));
}

QJsonObject UserQuota::toJson() const
{
    QJsonObject json;
    putDouble(json, "totalSeconds", totalSeconds);
    putDouble(json, "monthlySeconds", monthlySeconds);
    if (modeSeconds) {
        json.insert(QStringLiteral("modeSeconds"),
                    QJsonObject{{QStringLiteral("direct"), JsonObjectReader::finite(modeSeconds->direct)},
                                {QStringLiteral("translate"), JsonObjectReader::finite(modeSeconds->translate)},
                                {QStringLiteral("polish"), JsonObjectReader::finite(modeSeconds->polish)}});
    }
    putDouble(json, "paidRemainingSeconds", paidRemainingSeconds);
    json.insert(QStringLiteral("plan"), UserPlans::rawValue(plan));
    json.insert(QStringLiteral("monthKey"), monthKey);
    json.insert(QStringLiteral("registered"), registered);
    putDouble(json, "anonLimit", anonLimit);
    if (quotaBalance) {
        QJsonObject balance;
        if (quotaBalance->voice)
            balance.insert(QStringLiteral("voice"), bucketToJson(*quotaBalance->voice));
        if (quotaBalance->meeting)
            balance.insert(QStringLiteral("meeting"), bucketToJson(*quotaBalance->meeting));
        // An empty balance object is still written when both buckets are unset, so the optional
        // reads back as present on a round trip.
        json.insert(QStringLiteral("quotaBalance"), balance);
    }
    if (fairUseWarningTriggered)
        json.insert(QStringLiteral("fairUseWarningTriggered"), *fairUseWarningTriggered);
    if (planMigratedFrom)
        json.insert(QStringLiteral("planMigratedFrom"), *planMigratedFrom);
    putInteger(json, "bonusVoiceSeconds", bonusVoiceSeconds);
    putInteger(json, "bonusMeetingSeconds", bonusMeetingSeconds);
    putInteger(json, "inviteRewardSeconds", inviteRewardSeconds);
    return json;
}

std::optional<UserQuota> UserQuota::fromJson(const QJsonObject &json)
{
    JsonObjectReader reader(json);
    UserQuota quota;
    quota.totalSeconds = reader.optionalDouble("totalSeconds");
    quota.monthlySeconds = reader.optionalDouble("monthlySeconds");
    // A present modeSeconds object must hold all three numbers; a failure there returns nothing at
    // once.
    if (const auto object = reader.optionalObject("modeSeconds")) {
        JsonObjectReader inner(*object);
        ModeSeconds seconds;
        seconds.direct = inner.requiredDouble("direct");
        seconds.translate = inner.requiredDouble("translate");
        seconds.polish = inner.requiredDouble("polish");
        if (!inner.ok())
            return std::nullopt;
        quota.modeSeconds = seconds;
    }
    quota.paidRemainingSeconds = reader.optionalDouble("paidRemainingSeconds");
    // The plan text is read leniently: an unknown plan becomes free rather than losing the snapshot.
    quota.plan = UserPlans::fromLenient(reader.requiredString("plan"));
    quota.monthKey = reader.requiredString("monthKey");
    quota.registered = reader.requiredBool("registered");
    quota.anonLimit = reader.optionalDouble("anonLimit");
    if (const auto object = reader.optionalObject("quotaBalance")) {
        JsonObjectReader inner(*object);
        QuotaBalance balance;
        balance.voice = bucketFromJson(inner, "voice");
        balance.meeting = bucketFromJson(inner, "meeting");
        // The inner reader fails only through bucketFromJson, for a present but malformed bucket;
        // absent buckets leave it ok.
        if (!inner.ok())
            return std::nullopt;
        quota.quotaBalance = balance;
    }
    quota.fairUseWarningTriggered = reader.optionalBool("fairUseWarningTriggered");
    quota.planMigratedFrom = reader.optionalString("planMigratedFrom");
    quota.bonusVoiceSeconds = reader.optionalInteger("bonusVoiceSeconds");
    quota.bonusMeetingSeconds = reader.optionalInteger("bonusMeetingSeconds");
    quota.inviteRewardSeconds = reader.optionalInteger("inviteRewardSeconds");
    if (!reader.ok())
        return std::nullopt;
    return quota;
}
