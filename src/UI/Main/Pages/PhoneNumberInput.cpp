/*
 * Holds the fixed dialling-code data and works out the default code for the user's region.
 * currentRegion asks a replaceable region source first and falls back to the system locale.
 * localeDefaultCode maps that region through regionDialCodes, with "US" and "+1" as fallbacks.
 * Both tables are built once on first use and shared afterwards.
 */
#include "UI/Main/Pages/PhoneNumberInput.h"

#include <QLocale>

namespace {

// Function-local static holding the region override, built on first use. While it is an empty
// function, nothing overrides the locale.
PhoneNumberInput::RegionSource &regionSource()
{
    static PhoneNumberInput::RegionSource source;
    return source;
}

} // namespace

const QList<PhoneNumberInput::DialCode> &PhoneNumberInput::codes()
{
    // Built once on the first call; its order here is the menu order.
    static const QList<DialCode> table{
        {QStringLiteral("+66"), QStringLiteral("🇹🇭"), QStringLiteral("Thailand")},
        {QStringLiteral("+62"), QStringLiteral("🇮🇩"), QStringLiteral("Indonesia")},
        {QStringLiteral("+84"), QStringLiteral("🇻🇳"), QStringLiteral("Vietnam")},
        {QStringLiteral("+60"), QStringLiteral("🇲🇾"), QStringLiteral("Malaysia")},
        {QStringLiteral("+63"), QStringLiteral("🇵🇭"), QStringLiteral("Philippines")},
        {QStringLiteral("+1"), QStringLiteral("🇺🇸"), QStringLiteral("USA / Canada")},
        {QStringLiteral("+86"), QStringLiteral("🇨🇳"), QStringLiteral("China")},
        {QStringLiteral("+44"), QStringLiteral("🇬🇧"), QStringLiteral("UK")},
        {QStringLiteral("+81"), QStringLiteral("🇯🇵"), QStringLiteral("Japan")},
        {QStringLiteral("+82"), QStringLiteral("🇰🇷"), QStringLiteral("Korea")},
    };
    return table;
}

const std::map<QString, QString> &PhoneNumberInput::regionDialCodes()
{
    static const std::map<QString, QString> map{
        {QStringLiteral("TH"), QStringLiteral("+66")}, {QStringLiteral("ID"), QStringLiteral("+62")},
        {QStringLiteral("VN"), QStringLiteral("+84")}, {QStringLiteral("MY"), QStringLiteral("+60")},
        {QStringLiteral("PH"), QStringLiteral("+63")}, {QStringLiteral("CN"), QStringLiteral("+86")},
        {QStringLiteral("JP"), QStringLiteral("+81")}, {QStringLiteral("KR"), QStringLiteral("+82")},
        {QStringLiteral("GB"), QStringLiteral("+44")}, {QStringLiteral("US"), QStringLiteral("+1")},
        {QStringLiteral("CA"), QStringLiteral("+1")},
    };
    return map;
}

// Passing an empty function turns the override off, and currentRegion reads the system locale
// again.
void PhoneNumberInput::setRegionSourceForTesting(RegionSource source) { regionSource() = std::move(source); }

QString PhoneNumberInput::currentRegion()
{
    // A non-empty source wins over the locale, and its answer is returned unchanged, even when
    // empty.
    if (const RegionSource &source = regionSource())
        return source();
    const QLocale::Territory territory = QLocale::system().territory();
    // AnyTerritory means the locale names no region, so an empty string is returned rather than a
    // code.
    if (territory == QLocale::AnyTerritory)
        return QString();
    return QLocale::territoryToCode(territory);
}

QString PhoneNumberInput::localeDefaultCode()
{
    QString region = currentRegion();
    // Example: a locale with no territory gives "", which becomes "US" and then "+1".
    if (region.isEmpty())
        region = QStringLiteral("US");
    const auto &map = regionDialCodes();
    const auto found = map.find(region);
    // A region missing from the map, such as "DE", also falls back to "+1".
    return found == map.end() ? QStringLiteral("+1") : found->second;
}
