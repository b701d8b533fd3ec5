#pragma once
#include "Models/TranscriptionMode.h"

#include <QColor>
#include <QString>

#include <optional>

// What the mode and translate cards derive from their inputs, apart from any widget.
namespace CardStyle {

struct Border {
    QColor color;
    qreal width = 1.5;
    bool operator==(const Border &) const = default;
};

// Only the card under the pointer carries a coloured border; with the pointer off every card the
// selected one shows its mode colour.
Border border(TranscriptionMode card, bool isSelected, std::optional<TranscriptionMode> hoveringMode,
              const QColor &separatorColor);

// 0.98 while the pointer is over the card, else 1.
qreal scale(TranscriptionMode card, std::optional<TranscriptionMode> hoveringMode);

// A remaining text saying nothing is left (the "quota.upgrade" text) is orange; any other is secondary.
bool isExhaustedText(const QString &remainingText);

// The short label of the target language, "EN" when the code is not a supported target.
QString selectedShortName(const QString &targetLanguage);
// The full name of the target language for assistive technology; empty when not a supported target.
QString languageName(const QString &targetLanguage);
// The translate menu's label: an arrow, a space and the short label.
QString languageMenuLabel(const QString &targetLanguage);

// "checkmark.circle.fill" when selected, else "circle".
QString statusSymbol(bool isSelected);

} // namespace CardStyle
