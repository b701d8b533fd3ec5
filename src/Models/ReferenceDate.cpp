/*
 * Converts between reference-date seconds and Qt date-times or the system clock.
 */
#include "Models/ReferenceDate.h"

#include <chrono>
#include <cmath>

ReferenceDate ReferenceDate::fromDateTime(const QDateTime &moment)
{
    return ReferenceDate(double(moment.toMSecsSinceEpoch() - kReferenceEpochMs) / 1000.0);
}

ReferenceDate ReferenceDate::now()
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Counts in microseconds so that the seconds keep a sub-millisecond fraction.
    return ReferenceDate(double(sinceEpoch - kReferenceEpochMs * 1000) / 1e6);
}

QDateTime ReferenceDate::toDateTime() const
{
    // Rounds to the nearest millisecond: 12.3456 seconds becomes 12345.6 and then 12346
    // milliseconds past the reference epoch.
    return QDateTime::fromMSecsSinceEpoch(kReferenceEpochMs + qint64(std::llround(m_seconds * 1000.0)), Qt::UTC);
}
