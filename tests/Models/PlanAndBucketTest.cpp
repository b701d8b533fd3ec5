/*
 * Checks how plan and quota bucket names are read from text. UserPlans has a lenient reading that
 * always yields a plan and an exact one that accepts only the raw lower-case names, while
 * QuotaBuckets reads only its exact raw names.
 */
#include "Models/QuotaBucket.h"
#include "Models/UserPlan.h"

#include <gtest/gtest.h>

namespace {

TEST(UserPlanReading, LenientAndExactReadings)
{
    struct Case {
        const char *text;
        UserPlan lenient;
        std::optional<UserPlan> exact;
    };
    // The lenient reading ignores case and maps basic to plus. Any other text, even pro with a
    // leading space, falls back to free. The exact reading accepts nothing but the three raw
    // values.
    const Case cases[] = {
        {"free", UserPlan::free, UserPlan::free},
        {"plus", UserPlan::plus, UserPlan::plus},
        {"pro", UserPlan::pro, UserPlan::pro},
        {"Basic", UserPlan::plus, std::nullopt},
        {"basic", UserPlan::plus, std::nullopt},
        {"PRO", UserPlan::pro, std::nullopt},
        {"Pro", UserPlan::pro, std::nullopt},
        {"Free", UserPlan::free, std::nullopt},
        {"enterprise", UserPlan::free, std::nullopt},
        {"", UserPlan::free, std::nullopt},
        {" pro", UserPlan::free, std::nullopt},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(UserPlans::fromLenient(text), c.lenient) << c.text;
        EXPECT_EQ(UserPlans::fromRawValue(text), c.exact) << c.text;
    }
    // Each plan's raw text reads back to the same plan.
    for (UserPlan plan : {UserPlan::free, UserPlan::plus, UserPlan::pro})
        EXPECT_EQ(UserPlans::fromRawValue(UserPlans::rawValue(plan)), plan);
}

TEST(QuotaBucketReading, RawTextsAreExact)
{
    EXPECT_EQ(QuotaBuckets::rawValue(QuotaBucket::voice), QStringLiteral("voice"));
    EXPECT_EQ(QuotaBuckets::rawValue(QuotaBucket::meeting), QStringLiteral("meeting"));
    EXPECT_EQ(QuotaBuckets::fromRawValue(QStringLiteral("voice")), QuotaBucket::voice);
    EXPECT_EQ(QuotaBuckets::fromRawValue(QStringLiteral("meeting")), QuotaBucket::meeting);
    // A difference in case or a trailing space is enough for the text to be refused.
    for (const char *other : {"Voice", "MEETING", "", "voice "})
        EXPECT_FALSE(QuotaBuckets::fromRawValue(QString::fromUtf8(other)).has_value()) << other;
}

} // namespace
