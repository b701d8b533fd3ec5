/*
 * A checkable button drawn as a rounded track with a white knob that sits at the right when
 * checked, tinted with the primary colour unless setTint changes it.
 */
#include "UI/Common/ToggleSwitch.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/Theme.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent), m_tint(Theme::primary())
{
    KitAccessible::install();
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so a click does not leave the focus ring on it.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
}

void ToggleSwitch::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

QSize ToggleSwitch::sizeHint() const
{
    return QSize(38, 22);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QRectF track(0.5, 0.5, width() - 1, height() - 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? m_tint : Theme::withAlpha(Theme::outline(), 0.35));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // With the 22 px height the track is 21 high, so the knob is 17 across, at x 2.5 when off and
    // 18.5 when on.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawEllipse(QRectF(x, track.top() + 2.6, knob, knob));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    ButtonKeys::paintFocusRing(painter, this, track, track.height() / 2);
}

void ToggleSwitch::keyPressEvent(QKeyEvent *event)
{
    // Return is handled by ButtonKeys; other keys, such as Space, go to the base button.
    if (!ButtonKeys::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}
