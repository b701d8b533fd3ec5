#include "UI/Common/ButtonKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>

bool ButtonKeys::pressOnReturn(QAbstractButton *button, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    event->accept();
    if (!event->isAutoRepeat())
        button->click();
    return true;
}

void ButtonKeys::paintFocusRing(QPainter &painter, const QWidget *widget, const QRectF &shape, qreal radius)
{
    if (!widget->hasFocus())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(widget->palette().color(QPalette::Highlight), 2));
    painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}
