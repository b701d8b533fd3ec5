#include "UI/Common/ScaleFadeEffect.h"

#include <QPainter>

ScaleFadeEffect::ScaleFadeEffect(QObject *parent)
    : QGraphicsEffect(parent)
{
}

void ScaleFadeEffect::setScale(qreal scale)
{
    if (qFuzzyCompare(m_scale, scale))
        return;
    m_scale = scale;
    update();
}

void ScaleFadeEffect::setOpacity(qreal opacity)
{
    opacity = qBound<qreal>(0, opacity, 1);
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = opacity;
    update();
}

void ScaleFadeEffect::draw(QPainter *painter)
{
    if (m_opacity <= 0)
        return;
    // Always from a device pixmap, as Qt's own effects draw their source: drawSource() puts a
    // widget that is not at its parent's origin at twice its offset under QWidget::render(), so
    // a picture of the window would show it where the window never does.
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (picture.isNull())
        return;
    const QPointF centre = sourceBoundingRect(Qt::DeviceCoordinates).center();
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->setOpacity(painter->opacity() * m_opacity);
    if (!qFuzzyCompare(m_scale, 1)) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(centre);
        painter->scale(m_scale, m_scale);
        painter->translate(-centre);
    }
    painter->drawPixmap(offset, picture);
    painter->restore();
}
