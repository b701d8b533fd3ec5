#pragma once
#include <QDateTime>

// A moment as the stored call tasks write it: seconds since 2001-01-01 00:00:00 UTC, with
// fraction. Kept as that number, so a stored date reads back and writes out unchanged.
class ReferenceDate {
public:
    constexpr ReferenceDate() = default;
    static constexpr ReferenceDate fromSecondsSinceReferenceDate(double seconds) { return ReferenceDate(seconds); }
    static ReferenceDate fromDateTime(const QDateTime &moment);
    static ReferenceDate now();

    constexpr double secondsSinceReferenceDate() const { return m_seconds; }
    QDateTime toDateTime() const; // milliseconds precision

    // Seconds from `earlier` to this moment (negative when `earlier` is later).
    constexpr double secondsSince(ReferenceDate earlier) const { return m_seconds - earlier.m_seconds; }
    constexpr ReferenceDate addingSeconds(double seconds) const { return ReferenceDate(m_seconds + seconds); }

    constexpr bool operator==(const ReferenceDate &) const = default;
    constexpr auto operator<=>(const ReferenceDate &) const = default;

    // 2001-01-01 00:00:00 UTC in milliseconds since the Unix epoch.
    static constexpr qint64 kReferenceEpochMs = 978307200000;

private:
    constexpr explicit ReferenceDate(double seconds) : m_seconds(seconds) {}
    double m_seconds = 0;
};
