/*
 * Converts subscription plans between the enum and their raw texts. A strict reading serves stored
 * values and a lenient one serves backend texts.
 */
#include "Models/UserPlan.h"

QString UserPlans::rawValue(UserPlan plan)
{
    switch (plan) {
    case UserPlan::free:
        return QStringLiteral("free");
    case UserPlan::plus:
        return QStringLiteral("plus");
    case UserPlan::pro:
        return QStringLiteral("pro");
    }
    return QStringLiteral("free");
}

std::optional<UserPlan> UserPlans::fromRawValue(const QString &raw)
{
    for (UserPlan plan : {UserPlan::free, UserPlan::plus, UserPlan::pro}) {
        if (raw == rawValue(plan))
            return plan;
    }
    return std::nullopt;
}

UserPlan UserPlans::fromLenient(const QString &text)
{
    const QString lower = text.toLower();
    // "basic" is the backend's older name of the plus plan.
    if (lower == QLatin1String("basic"))
        return UserPlan::plus;
    // After lower-casing, "PRO" gives pro, while "gold" or an empty text finds no match and falls
    // back to free.
    return fromRawValue(lower).value_or(UserPlan::free);
}
