/*
 * A checkable row that lays out the caller's widgets and paints a rounded fill behind them. Child
 * widgets pass the mouse through to the row. Entering and leaving animate m_hoverLevel between 0
 * and 1, and paintEvent scales the hover opacity by it unless the row is checked, in which case
 * the selected opacity applies. Return presses the row through ButtonKeys, and a focus ring is
 * drawn over the fill.
 */
#include "UI/Common/HoverRow.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

HoverRow::HoverRow(QWidget *parent)
    : QAbstractButton(parent)
    , m_row(new QHBoxLayout(this))
    , m_fill(Theme::surfaceContainer())
    , m_hoverAnimation(new QVariantAnimation(this))
{
    setCheckable(true);
    // A row opens or shows something; its checked state is the current one, read as "selected".
    KitAccessible::setRole(this, QAccessible::Button);
    // Clicks take the focus too, so that it never stays behind (ring and all) on a row the
    // pointer has left for another.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    m_row->setContentsMargins(10, 8, 10, 8);
    m_row->setSpacing(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_hoverAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hoverLevel = value.toReal();
        update();
    });
}

void HoverRow::addWidget(QWidget *widget, int stretch, Qt::Alignment alignment)
{
    // Children ignore the mouse, so clicks and hover reach the row itself.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->addWidget(widget, stretch, alignment);
}

void HoverRow::setSelected(bool selected)
{
    setChecked(selected);
    update();
}

void HoverRow::setFillColor(const QColor &color)
{
    m_fill = color;
    update();
}

void HoverRow::setOpacities(qreal selected, qreal hover)
{
    m_selectedOpacity = selected;
    m_hoverOpacity = hover;
    update();
}

void HoverRow::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

QSize HoverRow::sizeHint() const
{
    // Both size hints come only from the inner layout, including its 10/8 px margins.
    return m_row->sizeHint();
}

QSize HoverRow::minimumSizeHint() const
{
    return m_row->minimumSize();
}

void HoverRow::keyPressEvent(QKeyEvent *event)
{
    // Keys that ButtonKeys does not take go to the button's own key handling.
    if (!ButtonKeys::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}

void HoverRow::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void HoverRow::leaveEvent(QEvent *event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

bool HoverRow::showsFocusRing() const
{
    return ButtonKeys::showsFocusRing(this);
}

void HoverRow::setHovering(bool hovering)
{
    // Repeated enter or leave events with the same state are ignored, so hoveringChanged fires
    // once per change.
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_hoverAnimation->stop();
    const int duration = UiAnimation::duration(100);
    // When the duration comes back as 0, the level jumps straight to its end value without
    // animating.
    if (duration == 0) {
        m_hoverLevel = hovering ? 1 : 0;
        update();
    } else {
        m_hoverAnimation->setDuration(duration);
        // Starts from the current level, so reversing mid-fade carries on from there: leaving at
        // 0.4 fades from 0.4 to 0.
        m_hoverAnimation->setStartValue(m_hoverLevel);
        m_hoverAnimation->setEndValue(hovering ? 1.0 : 0.0);
        m_hoverAnimation->start();
    }
    Q_EMIT hoveringChanged(hovering);
}

void HoverRow::paintEvent(QPaintEvent *)
{
    // Checked wins over hover. For example, a hover opacity of 0.5 at level 0.4 gives a fill alpha
    // of 0.2, while a checked row uses the selected opacity whatever the hover.
    const qreal opacity = isChecked() ? m_selectedOpacity : m_hoverOpacity * m_hoverLevel;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (opacity > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withAlpha(m_fill, opacity));
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    ButtonKeys::paintFocusRing(painter, this, QRectF(rect()), m_radius);
}
