#include "UI/Main/Pages/AIOutbound/RelativeFormatter.h"

#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"
#include "Utilities/NumericConversions.h"

#include <array>
#include <cmath>
#include <utility>

namespace {

// Seconds per unit. A month and a year are their Gregorian averages, so that "12 mo." turns into
// "1 yr." where a reader expects it and no calendar is needed for a rough distance.
constexpr std::array<std::pair<RelativeFormatter::Unit, double>, 7> kUnits{{
    {RelativeFormatter::Unit::yr, 31556952.0},
    {RelativeFormatter::Unit::mo, 2629746.0},
    {RelativeFormatter::Unit::wk, 604800.0},
    {RelativeFormatter::Unit::day, 86400.0},
    {RelativeFormatter::Unit::hr, 3600.0},
    {RelativeFormatter::Unit::min, 60.0},
    {RelativeFormatter::Unit::sec, 1.0},
}};

} // namespace

RelativeFormatter::RelativeFormatter(Lookup lookup)
    : m_lookup(std::move(lookup))
{
}

RelativeFormatter::Split RelativeFormatter::split(double deltaSeconds)
{
    // A clock that cannot be read counts as "now".
    if (!std::isfinite(deltaSeconds))
        deltaSeconds = std::isnan(deltaSeconds) ? 0 : deltaSeconds;
    Split result;
    result.future = deltaSeconds > 0;
    const double size = std::fabs(deltaSeconds);
    for (const auto &[unit, seconds] : kUnits) {
        const qint64 value = wholeSeconds(size / seconds);
        if (value >= 1 || unit == Unit::sec) {
            result.unit = unit;
            result.value = value;
            return result;
        }
    }
    return result;
}

QString RelativeFormatter::unitKey(Unit unit)
{
    switch (unit) {
    case Unit::sec: return QStringLiteral("sec");
    case Unit::min: return QStringLiteral("min");
    case Unit::hr: return QStringLiteral("hr");
    case Unit::day: return QStringLiteral("day");
    case Unit::wk: return QStringLiteral("wk");
    case Unit::mo: return QStringLiteral("mo");
    case Unit::yr: return QStringLiteral("yr");
    }
    return QStringLiteral("sec");
}

QString RelativeFormatter::key(const Split &split)
{
    return QStringLiteral("relative.") + (split.future ? QStringLiteral("future.") : QStringLiteral("past."))
        + unitKey(split.unit);
}

QString RelativeFormatter::localizedString(ReferenceDate date, ReferenceDate now) const
{
    const Split parts = split(date.secondsSince(now));
    const QString base = key(parts);
    // One unit has an entry of its own in every table ("1 day ago", not "1 days ago"); a table
    // without it falls back to the plural form.
    QString format;
    if (parts.value == 1) {
        const QString oneKey = base + QStringLiteral(".one");
        const QString one = m_lookup(oneKey);
        if (one != oneKey)
            format = one;
    }
    if (format.isEmpty())
        format = m_lookup(base);
    return fillFormat(format, {QString::number(parts.value)});
}

const RelativeFormatter &relativeFormatter()
{
    static const RelativeFormatter formatter([](const QString &key) { return L(key); });
    return formatter;
}
