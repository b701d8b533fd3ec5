/*
 * Paints a single-line plain-text label that cuts its text with an ellipsis to the contents width
 * rather than growing. Its minimum width is zero, so layouts may squeeze it. paintEvent draws the
 * shortened text itself, so text() keeps the full string.
 */
#include "UI/Common/ElidedLabel.h"

#include "UI/Common/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

ElidedLabel::ElidedLabel(const QFont &font, const QColor &color, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setFont(font);
    Theme::setTextColor(this, color);
    // Height stays at the hint; the width may grow or shrink with the row.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    // Repaints only when the mode actually changes.
    if (m_mode == mode)
        return;
    m_mode = mode;
    update();
}

QString ElidedLabel::paintedText() const
{
    const qreal room = contentsRect().width();
    const QFontMetricsF metrics(font());
    // Text that fits is drawn whole; only overflowing text is elided, at the side the mode picks.
    if (metrics.horizontalAdvance(text()) <= room)
        return text();
    return metrics.elidedText(text(), m_mode, room);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Any width down to nothing: the text is cut rather than the row widened.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    // The label's own alignment is kept, with the text held to one line.
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, paintedText());
}
