#pragma once
// Readable meeting events in test failures.
#include "Models/MeetingStreamEvent.h"

#include <ostream>

inline void PrintTo(const MeetingStreamEvent &e, std::ostream *os) { *os << e.describe().toStdString(); }
