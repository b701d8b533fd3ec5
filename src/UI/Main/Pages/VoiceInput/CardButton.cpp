#include "UI/Main/Pages/VoiceInput/CardButton.h"

#include "UI/Main/Pages/VoiceInput/VoiceInputStyle.h"

#include <QChildEvent>
#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

CardButton::CardButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 13));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
}

QSize CardButton::sizeHint() const
{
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
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, VoiceInputStyle::surfaceContainerLowest());
    if (hasFocus()) {
        painter.setPen(QPen(VoiceInputStyle::primary(), 2));
        painter.drawPath(path);
    }
}

void CardButton::childEvent(QChildEvent *event)
{
    // Labels and icons inside must not swallow the press (a child is polished before it shows).
    if (event->polished() && event->child()->isWidgetType())
        static_cast<QWidget *>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
    QAbstractButton::childEvent(event);
}
