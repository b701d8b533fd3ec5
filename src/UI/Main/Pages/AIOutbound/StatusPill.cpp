/*
 * Paints a task's status capsule by hand: a tinted rounded rect, a solid dot, an optional pulsing
 * ring and the label. The label, colour and presence of a ring are fixed at construction from
 * TaskListModel::pill, so a pill never changes its status. setPulse owns a looping
 * QVariantAnimation whose value drives m_phase, and each paint reads that phase to grow and fade
 * the ring. sizeHint and paintedTitle use the same padding constants, so the label's room matches
 * the width the pill asked for.
 */
#include "UI/Main/Pages/AIOutbound/StatusPill.h"

#include "UI/Common/Contrast.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/Pages/AIOutbound/TaskListModel.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kDot = 5;
constexpr int kGap = 4;
constexpr int kPadX = 6;
constexpr int kPadY = 2;
constexpr qreal kTracking = 0.4;
} // namespace

StatusPill::StatusPill(OutboundTask::Status status, bool pulse, bool connected, QWidget *parent)
    : QWidget(parent)
    , m_status(status)
    , m_connected(connected)
{
    const TaskListModel::Pill spec = TaskListModel::pill(status, connected);
    m_label = spec.label;
    m_color = spec.color;
    m_ring = spec.ring;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_label);
    // m_pulse starts false, so passing false here returns at once and creates no animation.
    setPulse(pulse);
}

QFont StatusPill::labelFont() const
{
    QFont font = Theme::font(9, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kTracking);
    return font;
}

void StatusPill::setPulse(bool pulse)
{
    if (pulse == m_pulse)
        return;
    m_pulse = pulse;
    // A pill without a ring records the flag but never animates.
    if (!m_ring)
        return;
    if (!m_pulse) {
        // Deleting the animation stops it. Resetting the phase to 0 and repainting then leaves the
        // ring at rest rather than stopped partway through a pulse.
        delete m_animation;
        m_animation = nullptr;
        m_phase = 0;
        update();
        return;
    }
    // Frozen pictures show the ring at rest, where it can be seen.
    if (UiAnimation::frozen())
        return;
    // This is reached only on a change from off to on, and the off branch deletes any earlier
    // animation, so at most one animation exists at a time.
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1000);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setLoopCount(-1); // repeats without reversing
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toReal();
        update();
    });
    m_animation->start();
}

QSize StatusPill::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    // For example, padding 6 + dot 5 + gap 4 + a 40-pixel label + padding 6 gives a width of 61.
    const int width = kPadX + kDot + kGap + metrics.horizontalAdvance(m_label) + kPadX;
    const int height = std::max(kDot, metrics.height()) + 2 * kPadY;
    return {width, height};
}

PaintedTitle::Painted StatusPill::paintedTitle() const
{
    // The room starts 15 pixels in, after the padding, dot and gap, and runs to the right edge, so
    // it includes the right padding.
    const QRectF room(kPadX + kDot + kGap, 0, width() - (kPadX + kDot + kGap), height());
    return {m_label, m_label, room, labelFont()};
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::withAlpha(m_color, 0.12));
    // A corner radius of half the height makes both ends fully round.
    p.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);

    const QRectF dot(kPadX, (height() - kDot) / 2.0, kDot, kDot);
    p.setBrush(m_color);
    p.drawEllipse(dot);
    if (m_ring) {
        // Phase 0 gives scale 1 and opacity 0.6, phase 0.5 gives 1.6 and 0.3, and phase 1 gives
        // 2.2 and 0, so the ring vanishes as it reaches its widest.
        const qreal scale = 1.0 + 1.2 * m_phase;
        const qreal opacity = 0.6 * (1.0 - m_phase);
        p.setBrush(Qt::NoBrush);
        // The pen alpha is half the opacity, so the stroke of a ring at rest is the status colour
        // at 30%.
        QPen pen(Theme::withAlpha(m_color, 0.5 * opacity));
        pen.setWidthF(4 * scale);
        p.setPen(pen);
        const QPointF centre = dot.center();
        const qreal radius = kDot / 2.0 * scale;
        p.drawEllipse(centre, radius, radius);
    }

    // The pill keeps its hue; its small label takes a shade of it dark enough to read on the
    // pill's tint (a light hue such as the amber of "uncertain" needs it).
    const QColor tint = Contrast::over(Theme::withAlpha(m_color, 0.12), Theme::surfaceContainerLowest());
    p.setPen(Contrast::textShade(m_color, tint));
    p.setFont(labelFont());
    p.drawText(paintedTitle().room, Qt::AlignVCenter | Qt::AlignLeft, m_label);
}
