#include "UI/Main/Pages/VoiceInput/RoundedSurface.h"

#include "UI/Main/Pages/VoiceInput/VoiceInputStyle.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

RoundedSurface::RoundedSurface(QColor fill, qreal radius, QWidget *parent)
    : QWidget(parent), m_fill(std::move(fill)), m_radius(radius)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void RoundedSurface::setShadow(const QColor &colour, qreal blur, qreal dy)
{
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(colour);
    shadow->setBlurRadius(blur * 2); // Qt's radius is the whole blur, the design's is its half
    shadow->setOffset(0, dy);
    setGraphicsEffect(shadow);
}

void RoundedSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(path, m_fill);
}

RoundedSurface *makeStandardCard(QWidget *parent)
{
    auto *card = new RoundedSurface(VoiceInputStyle::surfaceContainerLowest(), 12, parent);
    card->setShadow(QColor(0, 0, 0, 13), 8, 2);
    return card;
}
