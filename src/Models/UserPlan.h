#pragma once
#include <QString>

#include <optional>

// The user's subscription plan.
enum class UserPlan { free, plus, pro };

namespace UserPlans {
QString rawValue(UserPlan plan); // "free", "plus", "pro"
// Exact, case-sensitive reading; any other text gives no plan and the caller decides.
std::optional<UserPlan> fromRawValue(const QString &raw);
// The lenient reading of backend plan texts: lower-cased; "basic" → plus; unknown or empty → free.
UserPlan fromLenient(const QString &text);
} // namespace UserPlans
