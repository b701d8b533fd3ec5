/*
 * Draws a QLabel as a capsule: a rounded rect in the tint at 12 % alpha, with its ends fully
 * round, behind the label's own text in the tint.
 */
#include "UI/Main/Pages/TranslationCall/LanguageTag.h"

#include "UI/Common/Theme.h"

#include <QPainter>

LanguageTag::LanguageTag(const QString &name, const QColor &tint, QWidget *parent)
    : QLabel(name, parent)
    , m_tint(tint)
{
    setTextFormat(Qt::PlainText);
    setFont(Theme::labelSm());
    setContentsMargins(8, 3, 8, 3);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, tint);
    setPalette(palette);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LanguageTag::paintEvent(QPaintEvent *event)
{
    {
        // The scope ends this painter before QLabel::paintEvent opens its own painter on the same
        // widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::withAlpha(m_tint, 0.12));
        // A radius of half the height makes both ends semicircles.
        const qreal radius = height() / 2.0;
        p.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    QLabel::paintEvent(event);
}
