/*
 * Maps each style to its stored raw text and its display name through one table, kStyles, which
 * every lookup scans from the top. The table's row order is the order allSoundEffectStyles
 * reports. rawValue and displayName go through infoFor. soundEffectStyleFromRawValue compares the
 * text exactly, case included, and gives nothing when no row matches.
 */
#include "Utilities/SoundEffectStyle.h"

namespace {
struct StyleInfo {
    SoundEffectStyle style;
    const char *raw;
    const char *name;
};

constexpr StyleInfo kStyles[] = {
    {SoundEffectStyle::auroraDefault, "auroraDefault", "Talwen Aurora"},
    {SoundEffectStyle::softTick, "softTick", "Soft Tick"},
    {SoundEffectStyle::mechanicalKey, "mechanicalKey", "Mechanical Key"},
    {SoundEffectStyle::pop, "pop", "Pop"},
    {SoundEffectStyle::airpodsStyle, "airpodsStyle", "AirPods Style"},
    {SoundEffectStyle::confirmChime, "confirmChime", "Confirm Chime"},
    {SoundEffectStyle::bellPair, "bellPair", "Bell Pair"},
    {SoundEffectStyle::upUp, "upUp", "Up-Up"},
    {SoundEffectStyle::spatialAurora, "spatialAurora", "Spatial Aurora"},
    {SoundEffectStyle::stereoBell, "stereoBell", "Stereo Bell"},
    {SoundEffectStyle::marimbaTap, "marimbaTap", "Marimba Tap"},
    {SoundEffectStyle::gentlePluck, "gentlePluck", "Gentle Pluck"},
};

const StyleInfo &infoFor(SoundEffectStyle style)
{
    for (const StyleInfo &info : kStyles) {
        if (info.style == style)
            return info;
    }
    // A style with no row falls back to the first row, so rawValue and displayName always return
    // some text.
    return kStyles[0];
}
} // namespace

const std::array<SoundEffectStyle, 12> &allSoundEffectStyles()
{
    // Filled once, on the first call, from the first 12 table rows in order, so the table must
    // hold at least 12 rows.
    static const std::array<SoundEffectStyle, 12> styles = [] {
        std::array<SoundEffectStyle, 12> all{};
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = kStyles[i].style;
        return all;
    }();
    return styles;
}

QString rawValue(SoundEffectStyle style)
{
    return QString::fromLatin1(infoFor(style).raw);
}

std::optional<SoundEffectStyle> soundEffectStyleFromRawValue(const QString &raw)
{
    for (const StyleInfo &info : kStyles) {
        if (raw == QLatin1String(info.raw))
            return info.style;
    }
    return std::nullopt;
}

QString displayName(SoundEffectStyle style)
{
    return QString::fromUtf8(infoFor(style).name);
}
