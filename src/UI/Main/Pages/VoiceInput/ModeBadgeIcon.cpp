/*
 * Paints a mode's round badge as a fixed square widget whose face is a circle of the tint at 16%
 * opacity, with either a symbol pixmap or the letters centred on it in the full tint. The symbol
 * wins whenever it is non-empty, and the letters are drawn only when it is empty.
 */
#include "UI/Main/Pages/VoiceInput/ModeBadgeIcon.h"

#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"

#include <QPainter>

ModeBadgeIcon::ModeBadgeIcon(QString symbol, QString letters, QColor tint, QWidget *parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_letters(std::move(letters)), m_tint(std::move(tint))
{
    setFixedSize(diameter, diameter);
}

void ModeBadgeIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::withAlpha(m_tint, 0.16));
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    if (!m_symbol.isEmpty()) {
        constexpr int glyph = 17;
        const qreal dpr = devicePixelRatioF();
        QPixmap pixmap = SymbolIcon::pixmap(m_symbol, glyph, m_tint, dpr);
        // Marking the pixmap with the screen's ratio makes drawPixmap lay it out in logical pixels
        // rather than device pixels.
        pixmap.setDevicePixelRatio(dpr);
        // This centres the glyph. With a diameter of 40 and a glyph of 17, the pixmap's top-left
        // corner sits at 11.5 on both axes.
        const qreal at = (diameter - glyph) / 2.0;
        painter.drawPixmap(QPointF(at, at), pixmap);
    } else {
        painter.setPen(m_tint);
        painter.setFont(Theme::font(13, QFont::Bold));
        painter.drawText(QRectF(0, 0, diameter, diameter), Qt::AlignCenter, m_letters);
    }
}
