/*
 * Paints a flat row of 16 small dashes in the colour at 40% of its alpha, centred in a fixed 100 ×
 * 30 widget.
 */
#include "UI/RecordingPanel/FlatLineView.h"

#include <QPainter>

FlatLineView::FlatLineView(QColor color, QWidget *parent)
    : QWidget(parent)
    , m_color(std::move(color))
{
    setFixedSize(100, 30);
}

void FlatLineView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void FlatLineView::paintEvent(QPaintEvent *)
{
    constexpr int dashes = 16;
    constexpr double dashWidth = 3, dashHeight = 2, spacing = 3;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = m_color;
    fill.setAlphaF(fill.alphaF() * 0.4f);
    painter.setBrush(fill);
    const double rowWidth = dashes * dashWidth + (dashes - 1) * spacing;
    // The row takes 16 × 3 + 15 × 3 = 93 px, so x starts at 3.5.
    double x = (width() - rowWidth) / 2;
    for (int i = 0; i < dashes; ++i) {
        painter.drawRoundedRect(QRectF(x, (height() - dashHeight) / 2, dashWidth, dashHeight), 1, 1);
        x += dashWidth + spacing;
    }
}
