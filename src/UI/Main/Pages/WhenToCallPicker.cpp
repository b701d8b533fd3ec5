#include "UI/Main/Pages/WhenToCallPicker.h"

#include <QDateTime>
#include <QTime>

std::optional<ReferenceDate> WhenToCallPicker::combine(ReferenceDate date, ReferenceDate time)
{
    const QDate day = date.toDateTime().toLocalTime().date();
    const QTime clock = time.toDateTime().toLocalTime().time();
    const QDateTime combined(day, QTime(clock.hour(), clock.minute(), 0), Qt::LocalTime);
    // Qt moves a local time inside a daylight-saving gap; such a time does not exist.
    if (!combined.isValid() || combined.date() != day || combined.time().hour() != clock.hour()
        || combined.time().minute() != clock.minute())
        return std::nullopt;
    return ReferenceDate::fromDateTime(combined);
}
