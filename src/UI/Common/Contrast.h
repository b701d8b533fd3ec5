#pragma once
#include <QColor>

// How well a text colour stands out from what it is drawn on, as the WCAG measure it (relative
// luminance, contrast ratio from 1 to 21), and the shade of a hue that is readable on a background.
//
//   const QColor fill = Contrast::over(Theme::withAlpha(colour, 0.12), Theme::surfaceContainerLowest());
//   painter.setPen(Contrast::textShade(colour, fill, 4.5));
namespace Contrast {

// The relative luminance of an opaque sRGB colour, 0 (black) to 1 (white).
qreal relativeLuminance(const QColor &colour);
// The contrast ratio of two opaque colours, 1 to 21, the same either way round.
qreal ratio(const QColor &a, const QColor &b);
// `top` painted over the opaque `bottom`: the opaque colour that shows.
QColor over(const QColor &top, const QColor &bottom);
// `hue` itself when it reaches `minimum` against `background`; otherwise the same hue and
// saturation made darker, just enough to reach it (black at worst). Only for a background lighter
// than the text.
QColor textShade(const QColor &hue, const QColor &background, qreal minimum);
// The contrast a text in a shade of `hue` is given: 4.5:1, or for yellows and ambers, whose shades
// at 4.5:1 read as olive or brown rather than as the hue, enough to show 3:1 as drawn (3.5:1).
qreal textMinimum(const QColor &hue);
// The shade of `hue`, as it shows over the opaque `background`, that reads as text there: its
// `textMinimum`.
QColor textShade(const QColor &hue, const QColor &background);

} // namespace Contrast
