/*
 * Converts backend minutes to whole seconds in 64 bits, clamping at the type's ends.
 */
#include "Network/QuotaUnits.h"

#include <cmath>
#include <limits>

namespace QuotaUnits {

namespace {
constexpr double int64Bound = 9223372036854775808.0; // 2^63
constexpr auto maxInt = std::numeric_limits<std::int64_t>::max();
constexpr auto minInt = std::numeric_limits<std::int64_t>::min();
} // namespace

std::int64_t secondsFromMinutes(double minutes)
{
    if (std::isnan(minutes))
        return 0;
    // Truncation comes first: 0.99 minutes is 59.4 s, which gives 59. Infinities pass the checks
    // below and are clamped.
    const double seconds = std::trunc(minutes * 60.0);
    if (seconds >= int64Bound)
        return maxInt;
    if (seconds <= -int64Bound)
        return minInt;
    return static_cast<std::int64_t>(seconds);
}

std::int64_t limitSecondsFromMinutes(double minutes)
{
    // Positive infinity also counts as unlimited here, while secondsFromMinutes would give the
    // maximum.
    if (!std::isfinite(minutes) || minutes < 0)
        return -1;
    return secondsFromMinutes(minutes);
}

std::int64_t secondsFromWholeMinutes(std::int64_t minutes)
{
    std::int64_t seconds = 0;
    // The builtin reports overflow instead of wrapping, and the sign of minutes chooses the clamp.
    if (__builtin_mul_overflow(minutes, std::int64_t{60}, &seconds))
        return minutes < 0 ? minInt : maxInt;
    return seconds;
}

} // namespace QuotaUnits
