#pragma once
#include <QString>

#include <optional>

// The two quota buckets of the server.
enum class QuotaBucket { voice, meeting };

namespace QuotaBuckets {
QString rawValue(QuotaBucket bucket); // "voice", "meeting"
std::optional<QuotaBucket> fromRawValue(const QString &raw); // exact reading
} // namespace QuotaBuckets
