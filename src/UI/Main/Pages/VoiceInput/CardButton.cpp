/*
 * Makes a whole card one focusable button. It paints the card surface under a shadow effect, takes
 * its size from whatever layout it holds, and makes each child widget ignore the mouse so that the
 * card itself gets the click.
 */
#include "UI/Main/Pages/VoiceInput/CardButton.h"

#include "UI/Common/CardShadowEffect.h"
#include "UI/Common/Theme.h"
#include "UI/Common/ButtonKeys.h"

#include <QChildEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

CardButton::CardButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setGraphicsEffect(new CardShadowEffect(radius, QColor(0, 0, 0, 13), 8, QPointF(0, 2), this));
}

QSize CardButton::sizeHint() const
{
    // Without a layout, the card falls back to a 200 by 72 default.
    return layout() ? layout()->sizeHint() : QSize(200, 72);
}

QSize CardButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize();
}

void CardButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, Theme::surfaceContainerLowest());
    // The focus ring follows the same rounded path as the fill.
    if (ButtonKeys::showsFocusRing(this))
        ButtonKeys::drawFocusRing(painter, path);
}

void CardButton::childEvent(QChildEvent *event)
{
    // Labels and icons inside must not swallow the press (a child is polished before it shows).
    if (event->polished() && event->child()->isWidgetType())
        static_cast<QWidget *>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
    QAbstractButton::childEvent(event);
}
