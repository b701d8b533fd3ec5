/*
 * Draws a symbol that swings along one axis between two offsets. The widget is given a fixed size
 * that fits the whole swing: the symbol plus twice the largest reach along the chosen axis. Each
 * paint takes the offset from offsetAt for m_elapsed and places the symbol around the centre of
 * the slack. While the widget is shown, a TimerSource tick adds 20 ms to m_elapsed. No tick starts
 * when animations are frozen, so the symbol then rests at `from`.
 */
#include "UI/Onboarding/BobbingSymbol.h"

#include "UI/Common/SymbolIcon.h"
#include "UI/Common/UiAnimation.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace {
constexpr std::chrono::milliseconds frame{20};
}

BobbingSymbol::BobbingSymbol(QString symbol, int pixelSize, QColor color, Axis axis, qreal from, qreal to,
                             std::chrono::milliseconds halfPeriod, std::shared_ptr<TimerSource> timers, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_pixelSize(pixelSize)
    , m_color(std::move(color))
    , m_axis(axis)
    , m_from(from)
    , m_to(to)
    , m_halfPeriod(halfPeriod)
    , m_timers(std::move(timers))
{
    // For example, from = −2.5 and to = 4 give a reach of 4, so a vertical 24-pixel symbol gets a
    // 24 × 32 widget.
    const int reach = int(std::ceil(std::max(std::abs(from), std::abs(to))));
    if (m_axis == Axis::vertical)
        setFixedSize(pixelSize, pixelSize + 2 * reach);
    else
        setFixedSize(pixelSize + 2 * reach, pixelSize);
}

BobbingSymbol::~BobbingSymbol() = default;

QSize BobbingSymbol::sizeHint() const
{
    // The size is fixed in the constructor, so the hint just repeats it.
    return size();
}

qreal BobbingSymbol::offsetAt(std::chrono::milliseconds elapsed, std::chrono::milliseconds halfPeriod, qreal from, qreal to)
{
    static const QEasingCurve curve(QEasingCurve::InOutQuad);
    // Clamping to at least 1 keeps the modulo below from dividing by zero for a zero or negative
    // half period.
    const qint64 half = std::max<qint64>(1, halfPeriod.count());
    const qint64 inCycle = elapsed.count() % (2 * half);
    // With a half period of 500 ms, 750 ms falls in the falling half: (1000 − 750) / 500 = 0.5
    // gives the eased midpoint between `from` and `to`.
    const qreal phase = inCycle < half ? qreal(inCycle) / half : qreal(2 * half - inCycle) / half;
    return from + (to - from) * curve.valueForProgress(phase);
}

qreal BobbingSymbol::currentOffset() const
{
    return offsetAt(m_elapsed, m_halfPeriod, m_from, m_to);
}

void BobbingSymbol::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // This skips starting the tick when one is already running, when there is no TimerSource, or
    // when animations are frozen.
    if (m_tick || !m_timers || UiAnimation::frozen())
        return;
    QPointer<BobbingSymbol> self(this);
    m_tick = m_timers->every(frame, [self] {
        if (!self)
            return;
        self->m_elapsed += frame;
        self->update();
    });
}

void BobbingSymbol::hideEvent(QHideEvent *event)
{
    // Releases the tick handle; m_elapsed is kept, so showing the widget again resumes the swing
    // where it stopped.
    m_tick.reset();
    QWidget::hideEvent(event);
}

void BobbingSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal offset = currentOffset();
    const qreal reachX = (width() - m_pixelSize) / 2.0;
    const qreal reachY = (height() - m_pixelSize) / 2.0;
    // The slack on each side equals the reach, so offset 0 centres the symbol and ±reach touches
    // an edge.
    const QPointF origin = m_axis == Axis::vertical ? QPointF(0, reachY + offset) : QPointF(reachX + offset, 0);
    painter.drawPixmap(origin, SymbolIcon::pixmap(m_symbol, m_pixelSize, m_color, 2));
}
