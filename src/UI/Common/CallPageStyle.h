#pragma once
#include <QColor>
#include <QFont>

// The palette and font scale of the call pages (the translated-call page, its form fields and the
// top app bar), until the window's shared theme takes their place. Values are the design's tokens.
namespace CallPageStyle {

inline QColor rgb(int r, int g, int b) { return QColor(r, g, b); }
inline QColor background() { return rgb(0xF3, 0xFC, 0xEF); }
inline QColor surfaceContainerLowest() { return Qt::white; }
inline QColor surfaceContainerLow() { return rgb(0xED, 0xF6, 0xEA); }
inline QColor surfaceContainerHigh() { return rgb(0xE2, 0xEB, 0xDE); }
inline QColor onSurface() { return rgb(0x16, 0x1D, 0x16); }
inline QColor onSurfaceVariant() { return rgb(0x3D, 0x4A, 0x3D); }
inline QColor outline() { return rgb(0x6D, 0x7B, 0x6C); }
inline QColor outlineVariant() { return rgb(0xBC, 0xCB, 0xB9); }
inline QColor primary() { return rgb(0x00, 0x6E, 0x2F); }
inline QColor primaryContainer() { return rgb(0x22, 0xC5, 0x5E); }
inline QColor onPrimary() { return Qt::white; }
inline QColor secondary() { return rgb(0x00, 0x58, 0xBE); }
inline QColor error() { return rgb(0xBA, 0x1A, 0x1A); }
inline QColor errorContainer() { return rgb(0xFF, 0xDA, 0xD6); }
inline QColor inputBackground() { return rgb(0xF3, 0xF4, 0xF6); }

inline QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// The system font at a size in pixels (one design point is one pixel).
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false);
inline QFont h2() { return font(24, QFont::DemiBold); }
inline QFont h3() { return font(20, QFont::DemiBold); }
inline QFont bodyLg() { return font(16); }
inline QFont bodyMd() { return font(14); }
inline QFont bodySm() { return font(13); }
inline QFont labelMd() { return font(12, QFont::Medium); }
inline QFont labelSm() { return font(11, QFont::DemiBold); }

} // namespace CallPageStyle
