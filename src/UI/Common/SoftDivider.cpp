/*
 * A one-pixel-high strip that stretches across its layout's width, ignores the mouse and fills
 * itself with one colour.
 */
#include "UI/Common/SoftDivider.h"

#include <QPainter>

SoftDivider::SoftDivider(QColor color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SoftDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
}
