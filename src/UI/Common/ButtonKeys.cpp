#include "UI/Common/ButtonKeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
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

bool ButtonKeys::openOnKey(QAbstractButton *button, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down)
        return pressOnReturn(button, event);
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::AltModifier))
        return false;
    event->accept();
    if (!event->isAutoRepeat())
        button->click();
    return true;
}

void ButtonKeys::popupAtChoice(QMenu *menu, QPoint globalPos, QAction *current)
{
    menu->popup(globalPos);
    for (QAction *action : menu->actions()) {
        if (current ? action == current : action->isCheckable() && action->isChecked()) {
            menu->setActiveAction(action);
            break;
        }
    }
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
