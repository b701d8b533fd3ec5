#pragma once
#include "Models/HotkeySpec.h"
#include "Models/TranscriptionMode.h"
#include "Models/UserPlan.h"
#include "Models/UserQuota.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// What the voice input page shows, derived from the application state apart from any widget.
namespace VoiceInputPresentation {

// Every dictated minute is counted as five minutes saved against typing.
inline constexpr double savedFactor = 5.0;

struct Figures {
    std::int64_t usedMinutes = 0;
    std::int64_t savedMinutes = 0;
    bool operator==(const Figures &) const = default;
};
// Whole minutes of a total in seconds: the factor applies before the seconds are truncated, and
// totals that are not finite or lie beyond 64 bits saturate instead of failing.
Figures figures(double totalSeconds);
// The quota's total, or 0 without a quota or without a total.
Figures figures(const std::optional<UserQuota> &quota);
// Plain decimal digits, a minus sign when negative, no grouping.
QString figureText(std::int64_t minutes);

// The entry to the usage details: only for a registered account's quota.
bool showsUsageCard(const std::optional<UserQuota> &quota);
// The plan line's key: "plan.free", "plan.basic" (plus) or "plan.pro".
QString planKey(UserPlan plan);

struct ModeBlock {
    TranscriptionMode mode;
    QString name;         // a fixed English word, not looked up
    QColor tint;
    QString symbol;       // the icon's symbol; empty when the icon is letters
    QString letters;      // the icon's letters ("EN"); empty when the icon is a symbol
    QString blurbKey;
    QString demoSourceKey;
    QString demoOutputKey; // empty for direct, whose output is the typing demo
};
// The three blocks, in the order polish, direct, translate.
const std::array<ModeBlock, 3> &modeBlocks();
const ModeBlock &modeBlock(TranscriptionMode mode);

// The default badge stands on polish, whatever the current mode.
bool showsDefaultBadge(TranscriptionMode block);
// The active badge stands on the current mode's block, unless that mode is polish.
bool showsActiveBadge(TranscriptionMode block, TranscriptionMode current);

// The sentence the direct mode's example types.
QString directDemoTarget();
// The glyph after the typed part while the sentence is incomplete.
QString demoCursor();

struct HotkeyRowTexts {
    bool hasChord = false; // the chord line shows the chord's own name (else the unset text)
    QString chordLine;
    QString buttonText;
    bool operator==(const HotkeyRowTexts &) const = default;
};
// The chord line and the edit button of a hotkey row, looked up.
HotkeyRowTexts hotkeyRowTexts(const HotkeySpec &spec, bool isOptional);
// The edit button's name for a screen reader: both rows' buttons show the same word, so the name
// says which hotkey it sets or changes ("Change dictation hotkey").
QString hotkeyButtonName(HotkeyRole role, bool hasChord);

} // namespace VoiceInputPresentation
