#include "UI/Common/Contrast.h"

#include <algorithm>
#include <cmath>

namespace {
qreal linear(qreal channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
} // namespace

qreal Contrast::relativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

qreal Contrast::ratio(const QColor &a, const QColor &b)
{
    const qreal la = relativeLuminance(a);
    const qreal lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Contrast::over(const QColor &top, const QColor &bottom)
{
    const qreal alpha = top.alphaF();
    const auto mix = [alpha](qreal t, qreal b) { return t * alpha + b * (1 - alpha); };
    const QColor t = top.toRgb();
    const QColor b = bottom.toRgb();
    return QColor::fromRgbF(mix(t.redF(), b.redF()), mix(t.greenF(), b.greenF()), mix(t.blueF(), b.blueF()));
}

QColor Contrast::textShade(const QColor &hue, const QColor &background, qreal minimum)
{
    QColor opaque = hue;
    opaque.setAlpha(255);
    if (ratio(opaque, background) >= minimum)
        return opaque;
    const QColor shade = opaque.toHsl();
    const qreal h = shade.hslHueF();
    const qreal s = shade.hslSaturationF();
    // Lightness falls in small steps so the shade stays as light (as close to the hue) as it can.
    for (qreal l = shade.lightnessF(); l > 0; l -= 0.005) {
        const QColor candidate = QColor::fromHslF(h, s, l).toRgb();
        if (ratio(candidate, background) >= minimum)
            return candidate;
    }
    return QColor(Qt::black);
}

qreal Contrast::textMinimum(const QColor &hue)
{
    const int degrees = hue.toHsl().hslHue();
    // 3:1 is what a yellow or amber text must show as drawn; its smoothed strokes draw lighter than
    // the colour itself, so the colour is asked for a little more.
    return degrees >= 40 && degrees <= 75 ? 3.5 : 4.5;
}

QColor Contrast::textShade(const QColor &hue, const QColor &background)
{
    return textShade(over(hue, background), background, textMinimum(hue));
}
