#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// Whole part of a double as a signed 64-bit integer, without the undefined behaviour of an
// out-of-range cast: values beyond the range saturate, +∞ and NaN read as "unlimited" (the maximum),
// −∞ as the minimum.
inline std::int64_t saturatingTruncate(double value)
{
    constexpr auto maxValue = std::numeric_limits<std::int64_t>::max();
    constexpr auto minValue = std::numeric_limits<std::int64_t>::min();
    if (std::isnan(value))
        return maxValue;
    // 2^63 is exactly representable; every double below it truncates into range.
    if (value >= 9223372036854775808.0)
        return maxValue;
    if (value < -9223372036854775808.0)
        return minValue;
    return static_cast<std::int64_t>(value);
}

// Whole seconds of a clock or a duration from outside: like saturatingTruncate, but NaN reads as 0
// (a clock that cannot be read shows nothing elapsed, never "unlimited").
inline std::int64_t wholeSeconds(double value)
{
    if (std::isnan(value))
        return 0;
    return saturatingTruncate(value);
}
