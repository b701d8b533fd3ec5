#pragma once
#include <QColor>
#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointF>

// A soft drop shadow under a rounded card, drawn outside the widget's bounds (like the original
// design's shadows, which take no layout space). The blurred shape is rendered once per card size
// and reused, so repaints cost one pixmap blit.
class CardShadowEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    CardShadowEffect(qreal cornerRadius, QColor color, qreal blurRadius, QPointF offset, QObject *parent = nullptr);

    QRectF boundingRectFor(const QRectF &rect) const override;

    // The blurred rounded rectangle for a card of `size`, with `blurRadius` of margin on each side.
    static QImage blurredShape(QSize size, qreal cornerRadius, const QColor &color, qreal blurRadius);

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_cornerRadius;
    QColor m_color;
    qreal m_blurRadius;
    QPointF m_offset;
    QSize m_cachedFor;
    QPixmap m_cached;
};
