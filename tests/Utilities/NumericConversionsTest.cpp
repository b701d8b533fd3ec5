// Conversions of doubles from outside into whole numbers never hit an out-of-range cast.
#include "Utilities/NumericConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
constexpr double inf = std::numeric_limits<double>::infinity();
// NaN compares unequal to itself, so only the expected outputs are compared, never the input.
const double nan = std::nan("");

TEST(NumericConversions, QuotaTruncationReadsNaNAsUnlimitedButClocksReadItAsZero)
{
    struct Row {
        double value;
        std::int64_t saturating;
        std::int64_t seconds;
    };
    // Truncation goes toward zero, so -59.9 gives -59. Out-of-range values and infinities clamp to
    // the int64 bounds; 9223372036854775808.0 is 2^63, one above the int64 maximum, and still
    // clamps. NaN is the one row where the two differ: int64 max for the saturating form, zero for
    // seconds.
    const Row rows[] = {
        {0.0, 0, 0},       {59.9, 59, 59},           {-59.9, -59, -59},
        {1e300, int64Max, int64Max}, {-1e300, int64Min, int64Min},
        {inf, int64Max, int64Max},   {-inf, int64Min, int64Min},
        {nan, int64Max, 0},          {9223372036854775808.0, int64Max, int64Max},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(saturatingTruncate(row.value), row.saturating) << row.value;
        EXPECT_EQ(wholeSeconds(row.value), row.seconds) << row.value;
    }
}

} // namespace
