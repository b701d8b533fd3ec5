/*
 * Fixed colours and fonts for the voice input page. Each colour is built as a new value on every
 * call. Fonts start from the application font so its family follows it, and only the pixel size
 * and weight are changed.
 */
#include "UI/Main/Pages/VoiceInput/VoiceInputStyle.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace VoiceInputStyle {

QColor background() { return QColor(0xF3, 0xFC, 0xEF); }
QColor surfaceContainerLowest() { return Qt::white; }
QColor surfaceContainerHigh() { return QColor(0xE2, 0xEB, 0xDE); }
QColor onSurface() { return QColor(0x16, 0x1D, 0x16); }
QColor onSurfaceMuted() { return QColor(0x6D, 0x7B, 0x6C); }
QColor outlineVariant() { return QColor(0xBC, 0xCB, 0xB9); }
QColor primary() { return QColor(0x00, 0x6E, 0x2F); }
QColor primaryContainer() { return QColor(0x22, 0xC5, 0x5E); }

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont bodySm() { return font(13); }
QFont h3() { return font(20, QFont::DemiBold); }

// Only the alpha changes; the red, green and blue of the input stay as they are.
QColor withAlpha(const QColor &colour, qreal alpha)
{
    QColor c = colour;
    c.setAlphaF(float(alpha));
    return c;
}

// Sets the same colour for window text, text and button text, so labels, text fields and buttons
// using this palette all draw in it. The palette is copied, changed and set back on the widget.
void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    widget->setPalette(p);
}

} // namespace VoiceInputStyle
