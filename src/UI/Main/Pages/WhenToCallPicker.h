#pragma once
#include "Models/ReferenceDate.h"

#include <optional>

// The when-to-call input of the proposed-call card: a date and a time of day whose combination is
// the time of the call. This part holds its rules; it needs no instance.
class WhenToCallPicker {
public:
    // A card without a time starts this far ahead of the moment it is first shown.
    static constexpr double kDefaultLeadSeconds = 300;

    // The moment made of the day of `date` and the hour and minute of `time` in the user's
    // calendar and time zone, with seconds zero. Absent when the zone has no such local time
    // (a daylight-saving gap).
    static std::optional<ReferenceDate> combine(ReferenceDate date, ReferenceDate time);
};
