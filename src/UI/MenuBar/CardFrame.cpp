/*
 * Animates a card's border and scale toward what CardStyle's rules ask for, given the card's
 * selection and the hover state shared across cards. setSelected and setHoveringMode store the new
 * state and call animateToTarget. That takes the values drawn at this moment as the start and runs
 * a 0 to 1 animation. Each frame mixes the start values with a target that is computed again on
 * that frame. Pointer entry and exit only emit hoverChanged; `m_hovering` changes only when
 * setHoveringMode is called.
 */
#include "UI/MenuBar/CardFrame.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/ScaleFadeEffect.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Common/SurfaceStyle.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
// Mixes each RGBA channel linearly: t = 0 gives a and t = 1 gives b, so halfway from alpha 0 to
// alpha 1 gives 0.5.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
} // namespace

CardFrame::CardFrame(TranscriptionMode mode, QWidget *parent)
    : QAbstractButton(parent)
    , m_mode(mode)
    , m_animation(new QVariantAnimation(this))
    , m_scaleEffect(new ScaleFadeEffect(this))
{
    // A radio button named after its mode, the current mode's card checked; its one action, press,
    // chooses it (a toggle could switch the current mode off).
    KitAccessible::setRole(this, QAccessible::RadioButton);
    // The card shrinks as a whole: its labels, icon and menu with it.
    setGraphicsEffect(m_scaleEffect);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(TranscriptionModes::displayName(mode));
    setAccessibleDescription(TranscriptionModes::description(mode));
    // Drawn and start values both begin at the target, so the first paint shows the resting look.
    m_drawnBorder = targetBorder();
    m_fromBorder = m_drawnBorder;
    m_animation->setDuration(UiAnimation::duration(120));
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        // The target is taken again on each frame, so a change of separator colour during a run is
        // followed.
        const CardStyle::Border target = targetBorder();
        m_drawnBorder = {mix(m_fromBorder.color, target.color, t),
                         m_fromBorder.width + (target.width - m_fromBorder.width) * t};
        setDrawnScale(m_fromScale + (targetScale() - m_fromScale) * t);
        update();
    });
}

void CardFrame::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // The subclass hook runs before the animation starts, so the status symbol changes at once
    // while the border fades.
    selectionChanged();
    animateToTarget();
    // Only the checked flag is marked as changed, which tells assistive technology to read the
    // checked state again.
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void CardFrame::setHoveringMode(std::optional<TranscriptionMode> mode)
{
    if (m_hovering == mode)
        return;
    m_hovering = mode;
    animateToTarget();
}

CardStyle::Border CardFrame::targetBorder() const
{
    return CardStyle::border(m_mode, m_selected, m_hovering, SurfaceStyle::separator(this));
}

qreal CardFrame::targetScale() const
{
    return CardStyle::scale(m_mode, m_hovering);
}

void CardFrame::animateToTarget()
{
    // Stopping the animation and starting from the drawn values lets an interrupted change carry
    // on from what is on screen. For example, a border halfway from width 1.5 to 2 starts its next
    // run from 1.75.
    m_animation->stop();
    m_fromBorder = m_drawnBorder;
    m_fromScale = m_drawnScale;
    // A hidden card or frozen animations skip straight to the end values and repaint once.
    if (!isVisible() || UiAnimation::frozen()) {
        // Nothing to animate on screen: jump to the end state.
        m_drawnBorder = targetBorder();
        setDrawnScale(targetScale());
        update();
        return;
    }
    // The duration is read again at each start, so the next run picks up a new UiAnimation
    // setting.
    m_animation->setDuration(UiAnimation::duration(120));
    m_animation->start();
}

void CardFrame::setDrawnScale(qreal scale)
{
    m_drawnScale = scale;
    // Scaling goes through the graphics effect, so the card's child widgets shrink along with the
    // frame.
    m_scaleEffect->setScale(scale);
}

void CardFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shape is inset by half the pen width so the stroke stays inside the widget; a width-2
    // border is inset by 1.
    const qreal half = m_drawnBorder.width / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 10, 10);
    painter.fillPath(shape, SurfaceStyle::controlBackground(this));
    painter.setPen(QPen(m_drawnBorder.color, m_drawnBorder.width));
    painter.drawPath(shape);
    ButtonKeys::paintFocusRing(painter, this, QRectF(rect()).adjusted(2, 2, -2, -2), 8);
}

void CardFrame::keyPressEvent(QKeyEvent *event)
{
    // ButtonKeys handles Return; when it returns false, the key goes to the base button, which
    // handles Space.
    if (!ButtonKeys::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}

void CardFrame::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    Q_EMIT hoverChanged(m_mode);
}

void CardFrame::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    Q_EMIT hoverChanged(std::nullopt);
}

void CardFrame::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // Only an idle card is refreshed here, because a running animation already takes the new
    // target on its next frame.
    if (event->type() == QEvent::PaletteChange && m_animation->state() == QAbstractAnimation::Stopped) {
        m_drawnBorder = targetBorder();
        update();
    }
}
