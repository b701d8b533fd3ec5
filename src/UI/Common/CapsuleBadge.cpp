/*
 * Paints a capsule fill behind an ordinary plain-text label. The fill goes down first, then QLabel
 * draws the centred text over it, inset by the padding held as contents margins.
 */
#include "UI/Common/CapsuleBadge.h"

#include "UI/Common/Theme.h"

#include <QPainter>

CapsuleBadge::CapsuleBadge(const QString &text, const QFont &font, QColor fill, QColor textColor, QMargins padding,
                           QWidget *parent)
    : QLabel(parent)
    , m_fill(fill)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    setContentsMargins(padding);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Theme::setTextColor(this, textColor);
}

void CapsuleBadge::paintEvent(QPaintEvent *event)
{
    {
        // Scoped so this painter ends before QLabel::paintEvent opens its own on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        const QRectF box(rect());
        // A radius of half the height makes both ends semicircles; a 20 px tall badge gets radius
        // 10.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
    QLabel::paintEvent(event);
}
