/*
 * A panel that paints one rounded rectangle from the `Look` given at construction. It also has a
 * static helper that makes fixed-size labels showing a symbol pixmap.
 */
#include "UI/Main/Pages/AIOutbound/TintedPanel.h"

#include "UI/Common/SymbolIcon.h"

#include <QLabel>
#include <QPainter>

TintedPanel::TintedPanel(Look look, QWidget *parent)
    : QWidget(parent)
    , m_look(look)
{
}

QLabel *TintedPanel::symbolLabel(const QString &symbol, int pixelSize, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(symbol);
    // Rendered at the parent's device pixel ratio (1.0 without a parent), while the label keeps
    // the logical size.
    label->setPixmap(SymbolIcon::pixmap(symbol, pixelSize, color, parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(pixelSize, pixelSize);
    return label;
}

void TintedPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline lies inside the shape.
    const qreal inset = m_look.outlineWidth / 2;
    const QRectF bounds = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setBrush(m_look.fill);
    QPen pen(m_look.outline);
    pen.setWidthF(m_look.outlineWidth);
    p.setPen(pen);
    p.drawRoundedRect(bounds, m_look.radius, m_look.radius);
}
