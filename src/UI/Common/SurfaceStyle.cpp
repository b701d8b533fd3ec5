/*
 * Supplies the colours and fonts of the panel, pill and overlay: fixed mode and status colours,
 * plus text and background colours read from a widget's palette so they follow the desktop theme.
 * textShade picks a readable text colour for a hue by way of Contrast.
 */
#include "UI/Common/SurfaceStyle.h"

#include "UI/Common/Contrast.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace {
QPalette paletteOf(const QWidget *widget)
{
    // A null widget reads the application palette, so callers without a widget still get theme
    // colours.
    return widget ? widget->palette() : QApplication::palette();
}
} // namespace

QColor SurfaceStyle::talwenGreen()
{
    return QColor::fromRgbF(0.133f, 0.773f, 0.369f);
}

QColor SurfaceStyle::modeColor(TranscriptionMode mode)
{
    switch (mode) {
    case TranscriptionMode::polish:
        return QColor::fromRgbF(0.64f, 0.90f, 0.21f);
    case TranscriptionMode::direct:
        return QColor::fromRgbF(0.29f, 0.87f, 0.50f);
    case TranscriptionMode::translate:
        return QColor::fromRgbF(0.18f, 0.83f, 0.75f);
    }
    // Reached only for a value outside the listed modes; such a value gets the brand green.
    return talwenGreen();
}

QColor SurfaceStyle::orange()
{
    return QColor(255, 149, 0);
}

QColor SurfaceStyle::red()
{
    return QColor(255, 59, 48);
}

QColor SurfaceStyle::gray()
{
    return QColor(142, 142, 147);
}

QColor SurfaceStyle::windowBackground(const QWidget *widget)
{
    return paletteOf(widget).color(QPalette::Window);
}

QColor SurfaceStyle::controlBackground(const QWidget *widget)
{
    return paletteOf(widget).color(QPalette::Base);
}

QColor SurfaceStyle::separator(const QWidget *widget)
{
    return withAlpha(paletteOf(widget).color(QPalette::WindowText), 0.12);
}

QColor SurfaceStyle::primaryText(const QWidget *widget)
{
    return paletteOf(widget).color(QPalette::WindowText);
}

QColor SurfaceStyle::secondaryText(const QWidget *widget)
{
    return withAlpha(paletteOf(widget).color(QPalette::WindowText), 0.55);
}

QColor SurfaceStyle::withAlpha(QColor color, qreal alpha)
{
    // Scales the existing alpha rather than replacing it: a colour at alpha 0.5 given 0.12 ends at
    // 0.06.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QFont SurfaceStyle::font(int pixelSize, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QColor SurfaceStyle::textShade(const QColor &hue, const QColor &background)
{
    // Made opaque so the contrast check treats the background as a solid colour, whatever alpha
    // the caller's background had.
    QColor opaqueBackground = background;
    opaqueBackground.setAlpha(255);
    const QColor shown = Contrast::over(hue, opaqueBackground);
    // On a dark desktop theme the text is the lighter one: a darker shade would read worse.
    if (Contrast::relativeLuminance(opaqueBackground) <= Contrast::relativeLuminance(shown))
        return hue;
    return Contrast::textShade(hue, opaqueBackground);
}
