/*
 * Paints the waiting row and drives its dot animation through an injected TimerSource, so tests
 * can advance ticks without a real clock. showEvent starts a repeating tick that advances m_phase
 * and repaints; hideEvent drops the tick's handle; paintEvent reads only m_phase and the widget
 * height.
 */
#include "UI/Main/Pages/Chat/TypingIndicator.h"

#include "UI/Common/Theme.h"
#include "UI/Main/Pages/Chat/ChatViewPainting.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kAvatar = 28;
constexpr int kSpacing = 8;
constexpr int kDot = 6;
constexpr int kDotSpacing = 4;
constexpr int kPadX = 12;
constexpr int kPadY = 10;
// Three dots of 6, two gaps of 4 and padding of 12 each side give a 50 × 26 pill; with the
// 28-pixel avatar and 8 of spacing the hint is 86 × 28.
constexpr int kPillWidth = 3 * kDot + 2 * kDotSpacing + 2 * kPadX;
constexpr int kPillHeight = kDot + 2 * kPadY;
} // namespace

TypingIndicator::TypingIndicator(std::shared_ptr<TimerSource> timers, QWidget *parent)
    : QWidget(parent)
    , m_timers(timers ? std::move(timers) : TimerSource::qt())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("typing"));
}

TypingIndicator::~TypingIndicator() = default;

QSize TypingIndicator::sizeHint() const { return {kAvatar + kSpacing + kPillWidth, qMax(kAvatar, kPillHeight)}; }

void TypingIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_phase = 0;
    m_ticker = m_timers->every(kTick, [this] {
        m_phase = (m_phase + 1) % 3;
        update();
    });
}

void TypingIndicator::hideEvent(QHideEvent *event)
{
    m_ticker.reset();
    QWidget::hideEvent(event);
}

void TypingIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int rowHeight = height();
    ChatViewPainting::drawAssistantAvatar(painter, QRect(0, (rowHeight - kAvatar) / 2, kAvatar, kAvatar), devicePixelRatioF());

    const QRectF pill(kAvatar + kSpacing, (rowHeight - kPillHeight) / 2.0, kPillWidth, kPillHeight);
    QPainterPath shape;
    shape.addRoundedRect(pill, 14, 14);
    painter.fillPath(shape, Theme::surfaceContainer());
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(Theme::withAlpha(Theme::outline(), i == m_phase ? 1.0 : 0.3));
        // Dot i starts at pill left + 12 + 10·i, that is 12, 22 and 32 pixels into the pill; the
        // bright one is opaque, the others at 30%.
        painter.drawEllipse(QRectF(pill.left() + kPadX + i * (kDot + kDotSpacing), pill.top() + kPadY, kDot, kDot));
    }
}
