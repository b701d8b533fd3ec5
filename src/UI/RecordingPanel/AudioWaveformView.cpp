/*
 * Keeps three height vectors: m_from, m_target and m_drawn. setLevel() starts from the heights
 * drawn now, picks new targets by the AudioBar rule, and runs an 80 ms eased animation whose value
 * sets m_drawn between the two. paintEvent() draws m_drawn as a centred row of rounded bars.
 */
#include "UI/RecordingPanel/AudioWaveformView.h"

#include "UI/RecordingPanel/AudioBar.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
constexpr double barSpacing = 2;
}

AudioWaveformView::AudioWaveformView(int barCount, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_color(std::move(color))
    , m_from(std::size_t(std::max(barCount, 0)), AudioBar::restingHeight)
    , m_target(m_from)
    , m_drawn(m_from)
    , m_random(&AudioBar::randomFactor)
    , m_animation(new QVariantAnimation(this))
{
    setFixedSize(180, 40);
    m_animation->setDuration(80);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toReal();
        for (std::size_t i = 0; i < m_drawn.size(); ++i)
            m_drawn[i] = m_from[i] + (m_target[i] - m_from[i]) * t;
        update();
    });
}

void AudioWaveformView::setLevel(float level)
{
    if (level == m_level)
        return;
    m_level = level;
    m_animation->stop();
    // Starting from the heights drawn now keeps an interrupted animation from jumping.
    m_from = m_drawn;
    const int total = barCount();
    for (int i = 0; i < total; ++i)
        m_target[std::size_t(i)] = AudioBar::nextHeight(level, i, total, m_random());
    if (isVisible()) {
        m_animation->start();
    } else {
        m_drawn = m_target;
        update();
    }
}

void AudioWaveformView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void AudioWaveformView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    const int total = barCount();
    const double rowWidth = total * AudioBar::width + std::max(total - 1, 0) * barSpacing;
    // The row is centred. For example, 30 bars take 30 × 3 + 29 × 2 = 148 px, so x starts at 16 in
    // 180 px.
    double x = (width() - rowWidth) / 2;
    for (int i = 0; i < total; ++i) {
        const double h = AudioBar::pixelHeight(m_drawn[std::size_t(i)]);
        painter.drawRoundedRect(QRectF(x, (height() - h) / 2, AudioBar::width, h), 1.5, 1.5);
        x += AudioBar::width + barSpacing;
    }
}
