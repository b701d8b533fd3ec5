#pragma once
#include <QDateTime>
#include <QString>

#include <optional>

// ISO 8601 internet date-times in UTC: "2025-03-01T09:30:05Z", or with milliseconds
// "2025-03-01T09:30:05.123Z". A time outside the years 1 to 9999 is written as the nearest one
// within them, so that whatever is written can be read back.
QString formatInternetDate(const QDateTime &time);
QString formatInternetDateWithMilliseconds(const QDateTime &time);

// Reads "YYYY-MM-DDTHH:MM:SS", optional fractional seconds, then "Z" or a numeric offset
// ("+08:00" or "+0800"). Anything else, or an impossible date, is absent. The result is in UTC.
std::optional<QDateTime> parseInternetDate(const QString &text);
