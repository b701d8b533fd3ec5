/*
 * Maps each palette case to its stored string and accent colour. The reverse lookup tries the
 * cases in allBubblePalettes order through rawValue, so the stored strings are defined in one
 * place only.
 */
#include "Models/BubblePalette.h"

QString rawValue(BubblePalette palette)
{
    switch (palette) {
    case BubblePalette::green: return QStringLiteral("green");
    case BubblePalette::blue: return QStringLiteral("blue");
    case BubblePalette::orange: return QStringLiteral("orange");
    case BubblePalette::purple: return QStringLiteral("purple");
    case BubblePalette::teal: return QStringLiteral("teal");
    case BubblePalette::rose: return QStringLiteral("rose");
    }
    // Reached only for a value outside the six cases, which then reads as green.
    return QStringLiteral("green");
}

std::optional<BubblePalette> bubblePaletteFromRaw(const QString &raw)
{
    for (BubblePalette palette : allBubblePalettes) {
        // The comparison is exact, so "Green" or " green" matches no case and the result is
        // absent.
        if (rawValue(palette) == raw)
            return palette;
    }
    return std::nullopt;
}

QColor accent(BubblePalette palette)
{
    switch (palette) {
    case BubblePalette::green: return QColor::fromRgbF(0.10f, 0.55f, 0.25f);
    case BubblePalette::blue: return QColor::fromRgbF(0.10f, 0.35f, 0.78f);
    case BubblePalette::orange: return QColor::fromRgbF(0.78f, 0.48f, 0.02f);
    case BubblePalette::purple: return QColor::fromRgbF(0.42f, 0.25f, 0.78f);
    case BubblePalette::teal: return QColor::fromRgbF(0.05f, 0.50f, 0.50f);
    case BubblePalette::rose: return QColor::fromRgbF(0.78f, 0.20f, 0.36f);
    }
    // As in rawValue, a value outside the cases falls back to green's colour.
    return QColor::fromRgbF(0.10f, 0.55f, 0.25f);
}
