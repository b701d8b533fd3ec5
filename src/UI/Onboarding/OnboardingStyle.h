#pragma once
#include "Models/TranscriptionMode.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// What every onboarding view shares: the accent, the mode pictures and small label helpers.
namespace OnboardingStyle {

QColor talwenGreen();
QColor orange();
QColor modeColor(TranscriptionMode mode);
QString modeSymbol(TranscriptionMode mode);
// The mode's name and description as the tutorial writes them (the same in every language).
QString modeName(TranscriptionMode mode);
QString modeDescription(TranscriptionMode mode);

QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
QColor secondaryText(const QWidget *widget);
QColor primaryText(const QWidget *widget);
// `hue` as a text on the window of `widget` (with `fill` laid over it): the shade of it that reads
// there, the hue itself where it does.
QColor textShade(const QColor &hue, const QWidget *widget, const QColor &fill = QColor(Qt::transparent));

// A plain-text label (never guessed as rich text), wrapping and centred unless told otherwise.
QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr,
              Qt::Alignment alignment = Qt::AlignHCenter, bool wrap = true);
// Wraps `label` at `width` and fixes its height to what its text needs there, so that layouts that
// measure it at another width (or by its size hint) still give it every line.
void wrapAt(QLabel *label, int width);
// The same at the width of the label's text on one line, at most `maxWidth`: call it again after
// the text or font changed.
void fitWrapped(QLabel *label, int maxWidth);
// A symbol drawn into a label at `pixelSize`.
QLabel *symbol(const QString &name, int pixelSize, const QColor &color, QWidget *parent = nullptr);

} // namespace OnboardingStyle

namespace OnboardingStyle {
QColor withAlpha(QColor color, qreal alpha);
}
