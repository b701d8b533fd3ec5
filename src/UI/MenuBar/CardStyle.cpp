/*
 * Holds the rules for how a card looks, and these functions keep no state. They give the border
 * from selection and hover, the scale from hover, whether quota text means the quota is exhausted,
 * and the short and long names of a target language.
 */
#include "UI/MenuBar/CardStyle.h"

#include "Models/Language.h"
#include "UI/Common/SurfaceStyle.h"
#include "Utilities/L10n.h"

CardStyle::Border CardStyle::border(TranscriptionMode card, bool isSelected,
                                    std::optional<TranscriptionMode> hoveringMode, const QColor &separatorColor)
{
    // Hover wins over selection. The hovered card gets green at width 2. A selected card gets its
    // mode colour at width 2 only while no other card is hovered. Anything else gets the separator
    // at 1.5. So with A selected and the pointer over B, A shows the separator and B shows green.
    const bool hovered = hoveringMode == card;
    const bool anotherIsHovering = hoveringMode.has_value() && *hoveringMode != card;
    if (hovered)
        return {SurfaceStyle::talwenGreen(), 2};
    if (isSelected && !anotherIsHovering)
        return {SurfaceStyle::modeColor(card), 2};
    return {separatorColor, 1.5};
}

qreal CardStyle::scale(TranscriptionMode card, std::optional<TranscriptionMode> hoveringMode)
{
    return hoveringMode == card ? 0.98 : 1.0;
}

bool CardStyle::isExhaustedText(const QString &remainingText)
{
    // Exhaustion is spotted by comparing with the localized upgrade string, so the caller must
    // pass that exact text.
    return remainingText == L("quota.upgrade");
}

QString CardStyle::selectedShortName(const QString &targetLanguage)
{
    for (const Language &language : Language::supportedTargets()) {
        if (language.code == targetLanguage)
            return language.shortLabel;
    }
    // A code that is not among the supported targets falls back to "EN"; languageName returns an
    // empty string in the same case.
    return QStringLiteral("EN");
}

QString CardStyle::languageName(const QString &targetLanguage)
{
    for (const Language &language : Language::supportedTargets())
        if (language.code == targetLanguage)
            return language.name;
    return QString();
}

QString CardStyle::languageMenuLabel(const QString &targetLanguage)
{
    return QStringLiteral("\u2192 ") + selectedShortName(targetLanguage);
}

QString CardStyle::statusSymbol(bool isSelected)
{
    return isSelected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
}
