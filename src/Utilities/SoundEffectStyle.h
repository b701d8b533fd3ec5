#pragma once
#include <QString>

#include <array>
#include <optional>

// The styles of the start and stop cues. The raw value (stored in the user defaults) is the
// case name; the settings page lists the styles in the order of allSoundEffectStyles().
enum class SoundEffectStyle {
    auroraDefault,
    softTick,
    mechanicalKey,
    pop,
    airpodsStyle,
    confirmChime,
    bellPair,
    upUp,
    spatialAurora,
    stereoBell,
    marimbaTap,
    gentlePluck,
};

const std::array<SoundEffectStyle, 12> &allSoundEffectStyles();
QString rawValue(SoundEffectStyle style);
std::optional<SoundEffectStyle> soundEffectStyleFromRawValue(const QString &raw);
// A literal product text, the same in every language.
QString displayName(SoundEffectStyle style);
