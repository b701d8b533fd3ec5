/*
 * Paints a fixed 42 by 42 key cap whose fill, border and label colours blend from palette colours
 * toward a green accent as m_lit goes from 0 to 1. setActive animates m_lit over 100 ms, and each
 * animation step repaints. paintedTitle reports the label with the same rectangle and font that
 * the paint uses.
 */
#include "UI/Common/KeyCap.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
const QColor accentGreen = QColor::fromRgbF(0.133f, 0.773f, 0.369f);

// Blends each channel linearly, alpha included: t 0 gives a, t 1 gives b, and t 0.5 gives the
// midpoint.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}
} // namespace

KeyCap::KeyCap(QString label, QWidget *parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_animation(new QVariantAnimation(this))
{
    // Painted only: the key's name is what a screen reader reads.
    setAccessibleName(m_label);
    setFixedSize(42, 42);
    m_animation->setDuration(100);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_lit = v.toReal();
        update();
    });
}

void KeyCap::setActive(bool active)
{
    // No change means no restart, so a running fade is not cut short.
    if (m_active == active)
        return;
    m_active = active;
    m_animation->stop();
    // Starts from the current m_lit, not from 0 or 1, so a release in the middle of a fade
    // reverses from where the cap is, with no jump.
    m_animation->setStartValue(m_lit);
    m_animation->setEndValue(active ? 1.0 : 0.0);
    m_animation->start();
}

QFont KeyCap::labelFont() const
{
    QFont font = this->font();
    font.setPixelSize(18);
    font.setWeight(QFont::DemiBold);
    return font;
}

PaintedTitle::Painted KeyCap::paintedTitle() const
{
    return {m_label, m_label, QRectF(rect()), labelFont()};
}

void KeyCap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const QColor primary = palette().color(QPalette::WindowText);
    QPainterPath shape;
    // The half-pixel inset keeps the 1-pixel antialiased border inside the widget, so its edges
    // are not clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(shape, mix(withAlpha(secondary, 0.12), accentGreen, m_lit));
    p.setPen(QPen(mix(withAlpha(secondary, 0.3), accentGreen, m_lit), 1));
    p.drawPath(shape);
    p.setFont(labelFont());
    // The label goes from the window text colour to white as the cap lights, so it stays readable
    // on green.
    p.setPen(mix(primary, Qt::white, m_lit));
    p.drawText(rect(), Qt::AlignCenter, m_label);
}
