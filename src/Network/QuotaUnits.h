#pragma once
#include <cstdint>

// The backend counts quota in minutes; the application in whole seconds. The conversions saturate
// instead of overflowing: a value whose seconds do not fit 64 bits becomes the nearest limit.
namespace QuotaUnits {

// minutes × 60, truncated toward zero; not-a-number gives 0.
std::int64_t secondsFromMinutes(double minutes);
// A bucket limit: −1 (unlimited) for a negative or non-finite value, else as above.
std::int64_t limitSecondsFromMinutes(double minutes);
// Whole minutes × 60.
std::int64_t secondsFromWholeMinutes(std::int64_t minutes);

} // namespace QuotaUnits
