#pragma once
#include <QColor>
#include <QFont>

class QWidget;

// The colours and fonts of the voice input page and the phone sheet.
namespace VoiceInputStyle {

QColor background();
QColor surfaceContainerLowest();
QColor surfaceContainerHigh();
QColor onSurface();
QColor onSurfaceMuted();
QColor outlineVariant();
QColor primary();
QColor primaryContainer();

// The application font at `pixelSize` pixels.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont bodySm();
QFont h3();

// A colour with another opacity.
QColor withAlpha(const QColor &colour, qreal alpha);
void setTextColour(QWidget *widget, const QColor &colour);

} // namespace VoiceInputStyle
