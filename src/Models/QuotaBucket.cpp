/*
 * Maps quota buckets to their server strings and back.
 */
#include "Models/QuotaBucket.h"

QString QuotaBuckets::rawValue(QuotaBucket bucket)
{
    switch (bucket) {
    case QuotaBucket::voice:
        return QStringLiteral("voice");
    case QuotaBucket::meeting:
        return QStringLiteral("meeting");
    }
    return QStringLiteral("voice");
}

// Reads back through rawValue, so an unknown or differently cased string, such as "Voice", gives
// nothing.
std::optional<QuotaBucket> QuotaBuckets::fromRawValue(const QString &raw)
{
    for (QuotaBucket bucket : {QuotaBucket::voice, QuotaBucket::meeting}) {
        if (raw == rawValue(bucket))
            return bucket;
    }
    return std::nullopt;
}
