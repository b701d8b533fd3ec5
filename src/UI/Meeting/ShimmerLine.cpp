/*
 * Draws a placeholder of two rounded bars whose fill opacity a QVariantAnimation sweeps from 0.35
 * to 0.65 and back, for as long as the widget is shown. The constructor wires the animation to set
 * `m_opacity` and repaint on each value, and to turn round and restart each time a run finishes.
 * showEvent starts the pulse from 0.35 going forward, and hideEvent stops it. When UiAnimation
 * gives a zero duration, the bars stay at 0.65 with no animation. paintEvent splits the width
 * between the two bars in a 240:100 ratio, up to their full sizes.
 */
#include "UI/Meeting/ShimmerLine.h"

#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {
constexpr int barHeight = 10;
constexpr int gap = 6;
constexpr int firstMax = 240;
constexpr int secondMax = 100;
} // namespace

ShimmerLine::ShimmerLine(QWidget *parent)
    : QWidget(parent)
    , m_pulse(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("shimmerLine"));
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pulse->setStartValue(0.35);
    m_pulse->setEndValue(0.65);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toReal();
        update();
    });
    // Auto-reverse: each run ends by turning round.
    connect(m_pulse, &QVariantAnimation::finished, this, [this] {
        // Flipping the direction and starting again is what makes the pulse loop; without it the
        // opacity would stop at the end value after one run.
        m_pulse->setDirection(m_pulse->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                  : QAbstractAnimation::Forward);
        m_pulse->start();
    });
}

QSize ShimmerLine::sizeHint() const
{
    return QSize(firstMax + gap + secondMax, barHeight);
}

void ShimmerLine::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A zero result from UiAnimation::duration means animations are switched off, so the pulse is
    // never started.
    const int duration = UiAnimation::duration(900);
    if (duration == 0) {
        // Frozen (pictures, tests): the pulse at its end.
        m_opacity = 0.65;
        update();
        return;
    }
    m_opacity = 0.35;
    // The direction is reset because the last showing may have stopped mid-way through a backward
    // run; each showing must start by rising from 0.35.
    m_pulse->setDirection(QAbstractAnimation::Forward);
    m_pulse->setDuration(duration);
    m_pulse->start();
}

void ShimmerLine::hideEvent(QHideEvent *event)
{
    m_pulse->stop();
    QWidget::hideEvent(event);
}

void ShimmerLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::withAlpha(Theme::onSurfaceMuted(), m_opacity));
    // Both bars shrink together when the row is narrower than their widest.
    const int available = std::max(0, width() - gap);
    // Width is split by ratio, then each bar is capped at its maximum. At width 200: available
    // 194, first = 194*240/340 = 136, second = min(100, 58) = 58. At width 400: first = min(240,
    // 278) = 240, second = min(100, 154) = 100.
    const int first = std::min(firstMax, available * firstMax / (firstMax + secondMax));
    const int second = std::min(secondMax, available - first);
    painter.drawRoundedRect(QRectF(0, 0, first, barHeight), 3, 3);
    painter.drawRoundedRect(QRectF(first + gap, 0, second, barHeight), 3, 3);
}
