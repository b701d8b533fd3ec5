/*
 * Parses the backend's voice and meeting quota buckets, each optional, and turns them into the
 * seconds-based model through QuotaUnits; a bucket absent from the JSON stays absent in the model.
 */
#include "Network/WireQuotaBalance.h"

#include "Models/JsonReader.h"
#include "Network/QuotaUnits.h"

namespace {

std::optional<WireQuotaBucket> optionalBucket(const JsonReader &r, const QString &key)
{
    // A missing key leaves the bucket nullopt; a present one is parsed with r.path(key) as its
    // context.
    const auto v = r.optionalValue(key);
    if (!v)
        return std::nullopt;
    return WireQuotaBucket::fromJson(*v, r.path(key));
}

std::optional<UserQuota::QuotaBalance::Bucket> convert(const std::optional<WireQuotaBucket> &wire)
{
    if (!wire)
        return std::nullopt;
    UserQuota::QuotaBalance::Bucket bucket;
    // The wire fields hold minutes despite their names; QuotaUnits turns them into seconds, the
    // limit through its own conversion so a negative limit keeps its unlimited meaning.
    bucket.usedSeconds = QuotaUnits::secondsFromMinutes(wire->usedSeconds);
    bucket.limitSeconds = QuotaUnits::limitSecondsFromMinutes(wire->limitSeconds);
    bucket.monthKey = wire->monthKey;
    return bucket;
}

} // namespace

WireQuotaBalance WireQuotaBalance::fromJson(const QJsonValue &json, const QString &context)
{
    const JsonReader r(json, context);
    WireQuotaBalance out;
    out.voice = optionalBucket(r, QStringLiteral("voice"));
    out.meeting = optionalBucket(r, QStringLiteral("meeting"));
    return out;
}

UserQuota::QuotaBalance WireQuotaBalance::toModel() const
{
    UserQuota::QuotaBalance balance;
    balance.voice = convert(voice);
    balance.meeting = convert(meeting);
    return balance;
}
