#include "Utilities/InternetDate.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// A date read with a zone offset can land outside the four-digit years in UTC ("9999-12-31T23:00
// -05:00" is in the year 10000); written as it is, the reader would refuse it on every load.
QDateTime withinFourDigitYears(const QDateTime &time)
{
    static const QDateTime earliest(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    static const QDateTime latest(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    const QDateTime utc = time.toUTC();
    if (!utc.isValid())
        return utc;
    return std::clamp(utc, earliest, latest);
}

} // namespace

QString formatInternetDate(const QDateTime &time)
{
    return withinFourDigitYears(time).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

QString formatInternetDateWithMilliseconds(const QDateTime &time)
{
    return withinFourDigitYears(time).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

std::optional<QDateTime> parseInternetDate(const QString &text)
{
    // The shape is checked first: Qt's own ISO reader also takes dates without a zone (local
    // time) and other variants that would silently shift the time.
    static const QRegularExpression shape(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,9}))?(Z|([+-])(\\d{2}):?(\\d{2}))$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    int millis = 0;
    if (const QString fraction = m.captured(7); !fraction.isEmpty())
        millis = (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime clock(hour, minute, second, millis);
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;

    int offsetSeconds = 0;
    if (m.captured(8) != QLatin1String("Z")) {
        const int hours = m.captured(10).toInt(), minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    QDateTime result(date, clock, Qt::UTC);
    result = result.addSecs(-offsetSeconds);
    if (!result.isValid())
        return std::nullopt;
    return result;
}
