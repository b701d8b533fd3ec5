#pragma once
#include "Models/TranscriptionMode.h"

#include <QColor>
#include <QFont>

class QWidget;

// Colours and fonts of the menu-bar panel, the pill and the recording overlay. The system colours
// of the original design (window background, separator, control background, label colours) come
// from the widget's palette so that a dark desktop theme is followed.
namespace SurfaceStyle {

QColor talwenGreen();
// The colour of a dictation mode (polish lime, direct green, translate teal).
QColor modeColor(TranscriptionMode mode);
QColor orange();
QColor red();
QColor gray();

QColor windowBackground(const QWidget *widget);
QColor controlBackground(const QWidget *widget);
QColor separator(const QWidget *widget);
QColor primaryText(const QWidget *widget);
QColor secondaryText(const QWidget *widget);

QColor withAlpha(QColor color, qreal alpha);
// `hue` (its alpha laid over `background`) as a text on `background`: itself where it reads, or
// on a background darker than it; else the darker shade of it that does (Contrast::textShade at
// Contrast::textMinimum of the hue).
QColor textShade(const QColor &hue, const QColor &background);

// The system font at a size in pixels (one point of the design is one pixel here).
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace SurfaceStyle
