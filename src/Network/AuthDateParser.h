#pragma once
#include <QDateTime>
#include <QString>

#include <optional>

// The one date form of the account tokens: internet date and time in UTC with exactly three
// fractional digits, "2026-03-01T08:15:30.250Z". Texts of any other shape (no fraction, an
// offset instead of "Z") do not parse.
namespace AuthDateParser {

std::optional<QDateTime> parse(const QString &text);
// The same form for storing; the instant is written in UTC with millisecond precision.
QString format(const QDateTime &date);

} // namespace AuthDateParser
