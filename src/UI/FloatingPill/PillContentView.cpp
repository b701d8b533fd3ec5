#include "UI/FloatingPill/PillContentView.h"

#include "UI/Common/SymbolIcon.h"

#include <QMouseEvent>
#include <QPainter>

PillContentView::PillContentView(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(32, 32);
    setAccessibleName(QStringLiteral("Talwen"));
    setFocusPolicy(Qt::NoFocus);
}

void PillContentView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole view is drawn at 0.55 opacity over what the layers ask for.
    painter.setOpacity(0.55);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.35f));
    painter.drawEllipse(QRectF(rect()));
    // An 18 px image box at (7, 7) holding the 14 px symbol, centred.
    const QRect imageBox(7, 7, 18, 18);
    const int symbolSize = 14;
    const QPixmap mic = SymbolIcon::pixmap(QStringLiteral("mic.fill"), symbolSize, QColor::fromRgbF(1, 1, 1, 0.7f),
                                           devicePixelRatioF());
    painter.drawPixmap(imageBox.x() + (imageBox.width() - symbolSize) / 2,
                       imageBox.y() + (imageBox.height() - symbolSize) / 2, mic);
}

void PillContentView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (onMouseDown)
        onMouseDown();
}

void PillContentView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}
