/*
 * Draws a widget as a rounded rectangle of one fill colour, with an optional shadow effect, and
 * builds the page's standard card from it. The fill is the only thing painted, so child widgets
 * sit directly on it.
 */
#include "UI/Main/Pages/VoiceInput/RoundedSurface.h"

#include "UI/Common/CardShadowEffect.h"
#include "UI/Common/Theme.h"

#include <QPainter>
#include <QPainterPath>

RoundedSurface::RoundedSurface(QColor fill, qreal radius, QWidget *parent)
    : QWidget(parent), m_fill(std::move(fill)), m_radius(radius)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void RoundedSurface::setShadow(const QColor &colour, qreal blur, qreal dy)
{
    // Each call replaces the widget's graphics effect with a new one that follows the same corner
    // radius as the fill.
    setGraphicsEffect(new CardShadowEffect(m_radius, colour, blur, QPointF(0, dy), this));
}

void RoundedSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    // The path covers the whole widget rect, so the corners outside the radius stay unpainted.
    painter.fillPath(path, m_fill);
}

RoundedSurface *makeStandardCard(QWidget *parent)
{
    auto *card = new RoundedSurface(Theme::surfaceContainerLowest(), 12, parent);
    card->setShadow(QColor(0, 0, 0, 13), 8, 2);
    return card;
}
