/*
 * Paints a strip 1 px high that expands sideways, filled with the separator colour, leaving
 * m_inset pixels blank at each end.
 */
#include "UI/Common/HairLine.h"

#include "UI/Common/SurfaceStyle.h"

#include <QPainter>

HairLine::HairLine(int inset, QWidget *parent)
    : QWidget(parent)
    , m_inset(inset)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HairLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect().adjusted(m_inset, 0, -m_inset, 0), SurfaceStyle::separator(this));
}
