/*
 * Turns a plan and an optional quota into the plain UsageRows::Content that the usage sheet shows.
 * `content` fills the plan badge, the not-loaded text and both call-to-action titles in every
 * case. Only when a quota with a balance is present does it add a voice section and then a meeting
 * section, each built by `bucketSection`. Every text goes through `look`, so a given lookup
 * replaces L everywhere. Minute values come from `minutesText`, which floors seconds to whole
 * minutes, and the remaining time comes from `remainingSeconds`, which clamps at zero.
 */
#include "UI/Main/Pages/Settings/UsageRows.h"

#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include <limits>

namespace {

// Uses the given lookup when it holds a function, and the application's L otherwise.
QString look(const UsageRows::Lookup &lookup, const char *key)
{
    const QString name = QString::fromLatin1(key);
    return lookup ? lookup(name) : L(name);
}

using Bucket = UserQuota::QuotaBalance::Bucket;

UsageRows::Section bucketSection(const char *iconName, const char *titleKey, const std::optional<Bucket> &bucket,
                                 bool isVoice, const UserQuota &quota, const UsageRows::Lookup &lookup)
{
    UsageRows::Section section;
    section.iconName = QString::fromLatin1(iconName);
    section.title = look(lookup, titleKey);
    section.bucketLoaded = bucket.has_value();
    if (!bucket)
        return section;
    // The fair-use sign needs all three conditions: the voice bucket, an unlimited (negative)
    // limit and a triggered warning. A missing warning flag counts as not triggered.
    section.fairUseSign = isVoice && bucket->limitSeconds < 0 && quota.fairUseWarningTriggered.value_or(false);

    const auto minutes = [&](std::int64_t seconds) { return UsageRows::minutesText(seconds, lookup); };
    section.stats << UsageRows::Stat{look(lookup, "usage.details.used"), minutes(bucket->usedSeconds)};
    // A negative limit means unlimited, which gives two rows (used, total) instead of three.
    // Example: limit 600 and used 150 give used 2, total 10 and remaining 7 whole minutes.
    if (bucket->limitSeconds < 0) {
        section.stats << UsageRows::Stat{look(lookup, "usage.details.total"), look(lookup, "usage.details.unlimited")};
    } else {
        section.stats << UsageRows::Stat{look(lookup, "usage.details.total"), minutes(bucket->limitSeconds)};
        section.stats << UsageRows::Stat{look(lookup, "usage.details.remaining"),
                                         minutes(UsageRows::remainingSeconds(bucket->limitSeconds, bucket->usedSeconds))};
    }
    // Reward and bonus rows are muted (the third Stat field is true) and appear only for a
    // positive amount. Voice gets the invite reward and meeting gets the bonus.
    if (isVoice && quota.inviteRewardSeconds.value_or(0) > 0)
        section.stats << UsageRows::Stat{look(lookup, "usage.details.invite_reward"), minutes(*quota.inviteRewardSeconds), true};
    if (!isVoice && quota.bonusMeetingSeconds.value_or(0) > 0) {
        section.stats << UsageRows::Stat{look(lookup, "usage.details.bonus"),
                                         minutes(*quota.bonusMeetingSeconds) + QStringLiteral(" \u00B7 ")
                                             + look(lookup, "topup.note.never_expires"),
                                         true};
    }
    return section;
}

} // namespace

QString UsageRows::planBadgeKey(UserPlan plan)
{
    switch (plan) {
    case UserPlan::free:
        return QStringLiteral("plan.free");
    case UserPlan::plus:
        return QStringLiteral("plan.basic");
    case UserPlan::pro:
        return QStringLiteral("plan.pro");
    }
    // This is reached only for a value outside the three enumerators, and it falls back to the
    // free badge.
    return QStringLiteral("plan.free");
}

std::int64_t UsageRows::wholeMinutes(std::int64_t seconds)
{
    // Integer division floors, so 119 seconds is 1 minute, and zero or negative time is 0.
    return seconds > 0 ? seconds / 60 : 0;
}

std::int64_t UsageRows::remainingSeconds(std::int64_t limitSeconds, std::int64_t usedSeconds)
{
    std::int64_t left = 0;
    // A negative used time from the backend raises the difference past the limit: saturate.
    if (__builtin_sub_overflow(limitSeconds, usedSeconds, &left))
        return usedSeconds < 0 ? std::numeric_limits<std::int64_t>::max() : 0;
    // Without overflow, a used time above the limit gives 0 rather than a negative count.
    return left > 0 ? left : 0;
}

QString UsageRows::minutesText(std::int64_t seconds, const Lookup &lookup)
{
    return fillFormat(look(lookup, "usage.details.minutes_format"), {QString::number(wholeMinutes(seconds))});
}

UsageRows::Content UsageRows::content(UserPlan plan, const std::optional<UserQuota> &quota, const Lookup &lookup)
{
    Content result;
    const QString badgeKey = planBadgeKey(plan);
    result.planBadge = lookup ? lookup(badgeKey) : L(badgeKey);
    result.notLoadedText = look(lookup, "quota.bucket.not_loaded");
    // Pro is the only plan without the upgrade button and the only one whose top-up button is
    // filled.
    result.showsUpgrade = plan != UserPlan::pro;
    result.topUpFilled = plan == UserPlan::pro;
    result.upgradeTitle = look(lookup, "usage.details.cta.upgrade");
    result.topUpTitle = look(lookup, "usage.details.cta.buy_topup");
    // A quota without a balance is treated like no quota. loaded stays false and sections stay
    // empty, while the badge and button fields are already set.
    if (!quota || !quota->quotaBalance)
        return result;
    result.loaded = true;
    // Voice is always first and meeting second. A section is added even when its bucket is
    // missing, with bucketLoaded false and no stats.
    result.sections << bucketSection("keyboard", "quota.voice.title", quota->quotaBalance->voice, true, *quota, lookup);
    result.sections << bucketSection("captions.bubble", "quota.meeting.title", quota->quotaBalance->meeting, false, *quota,
                                     lookup);
    return result;
}
