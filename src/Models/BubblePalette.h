#pragma once
#include <QColor>
#include <QString>

#include <array>
#include <optional>

// The colour of a speaker's avatar and bubble accent. New speakers take the cases in this order.
enum class BubblePalette { green, blue, orange, purple, teal, rose };

inline constexpr std::array<BubblePalette, 6> allBubblePalettes{
    BubblePalette::green, BubblePalette::blue, BubblePalette::orange,
    BubblePalette::purple, BubblePalette::teal, BubblePalette::rose};

QString rawValue(BubblePalette palette);
// Exact, case-sensitive match of a raw string; absent when it names no case.
std::optional<BubblePalette> bubblePaletteFromRaw(const QString &raw);
// Opaque sRGB accent colour of the case.
QColor accent(BubblePalette palette);
