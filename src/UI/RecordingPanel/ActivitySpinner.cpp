/*
 * Draws a 12-spoke spinner. An 80 ms timer advances the index of the leading spoke, and each spoke
 * behind it is drawn fainter. The timer runs only while the widget is shown.
 */
#include "UI/RecordingPanel/ActivitySpinner.h"

#include <QPainter>
#include <QTimer>

namespace {
constexpr int spokes = 12;
}

ActivitySpinner::ActivitySpinner(QColor color, QWidget *parent)
    : QWidget(parent)
    , m_color(std::move(color))
    , m_timer(new QTimer(this))
{
    setFixedSize(16, 16);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The index wraps through 0 to 11.
        m_step = (m_step + 1) % spokes;
        update();
    });
}

void ActivitySpinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ActivitySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const double radius = qMin(width(), height()) / 2.0;
    for (int i = 0; i < spokes; ++i) {
        QColor c = m_color;
        // The leading spoke is solid; the ones behind it fade out.
        const int age = (m_step - i + spokes) % spokes;
        c.setAlphaF(float(1.0 - age * 0.07));
        painter.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Each spoke runs from 45% to 90% of the radius, then the painter turns 30° for the next
        // one.
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.rotate(360.0 / spokes);
    }
}

void ActivitySpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The timer starts on show and stops on hide, so a hidden spinner does no repaints.
    m_timer->start();
}

void ActivitySpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}
