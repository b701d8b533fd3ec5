/*
 * Paints a filled capsule behind an ordinary plain-text label. The fill is drawn first, then
 * QLabel draws the text over it.
 */
#include "UI/Main/Pages/VoiceInput/CapsuleLabel.h"

#include <QPainter>
#include <QPainterPath>

CapsuleLabel::CapsuleLabel(const QString &text, QColor fill, QWidget *parent)
    : QLabel(text, parent), m_fill(std::move(fill))
{
    setTextFormat(Qt::PlainText);
    setContentsMargins(8, 3, 8, 3);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleLabel::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A radius of half the height makes both ends fully round; a label 22 pixels high gets
        // 11-pixel ends.
        const qreal radius = height() / 2.0;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(path, m_fill);
    }
    QLabel::paintEvent(event);
}
