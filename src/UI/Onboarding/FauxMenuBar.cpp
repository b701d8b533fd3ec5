/*
 * Paints a rounded strip that imitates the right end of a desktop panel. Working leftwards from
 * the right edge it draws the time, the date, three generic status icons, and the given mode's
 * symbol inside a green frame. The moment shown is the one passed to the constructor and never
 * changes. setMode repaints only on a real change. sizeHint adds up the same widths that
 * paintEvent uses, so the content fits exactly.
 */
#include "UI/Onboarding/FauxMenuBar.h"

#include "UI/Common/SymbolIcon.h"
#include "UI/Onboarding/OnboardingStyle.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

namespace {
constexpr int barHeight = 26;
constexpr int spacing = 10;
constexpr int iconSize = 12;
} // namespace

FauxMenuBar::FauxMenuBar(TranscriptionMode mode, QDateTime now, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_now(std::move(now))
{
    setObjectName(QStringLiteral("fauxMenuBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString FauxMenuBar::dateText(const QDateTime &moment)
{
    // A fixed Chinese locale makes the weekday and month text independent of the system language;
    // the locale is built once and then reused.
    static const QLocale chinese(QLocale::Chinese, QLocale::China);
    return chinese.toString(moment, QStringLiteral("ddd M月d日"));
}

QString FauxMenuBar::timeText(const QDateTime &moment)
{
    // QDateTime::toString with "HH" gives 24-hour time whatever the locale.
    return moment.toString(QStringLiteral("HH:mm"));
}

void FauxMenuBar::setMode(TranscriptionMode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    update();
}

QSize FauxMenuBar::sizeHint() const
{
    const QFontMetrics metrics(OnboardingStyle::font(11));
    const int texts = metrics.horizontalAdvance(dateText(m_now)) + metrics.horizontalAdvance(timeText(m_now));
    // The widths add up as 8 left margin + 22 mode frame + 3 × (10 + 12) icons + 10 gaps before
    // the date and before the frame + the text widths + 8 right margin. This mirrors paintEvent's
    // steps from the right.
    return {8 + 22 + 3 * (spacing + iconSize) + 2 * spacing + texts + 8, barHeight};
}

QSize FauxMenuBar::minimumSizeHint() const
{
    // The minimum equals the preferred size, so layouts cannot squeeze the drawn items past the
    // left edge.
    return sizeHint();
}

void FauxMenuBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = OnboardingStyle::primaryText(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OnboardingStyle::withAlpha(OnboardingStyle::secondaryText(this), 0.12 / 0.55));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);

    // Laid out from the right, as the panel's items sit at its trailing end.
    const QFont timeFont = OnboardingStyle::font(11);
    const QFontMetrics metrics(timeFont);
    painter.setFont(timeFont);
    painter.setPen(primary);
    qreal x = width() - 8;
    const QString time = timeText(m_now);
    x -= metrics.horizontalAdvance(time);
    painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(time), barHeight), Qt::AlignVCenter, time);
    x -= spacing;
    const QString date = dateText(m_now);
    x -= metrics.horizontalAdvance(date);
    painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(date), barHeight), Qt::AlignVCenter, date);
    for (const char *symbol : {"switch.2", "magnifyingglass", "wifi"}) {
        x -= spacing + iconSize;
        painter.drawPixmap(QPointF(x, (barHeight - iconSize) / 2.0),
                           SymbolIcon::pixmap(QString::fromLatin1(symbol), iconSize, primary, 2));
    }
    // Our icon, outlined in the accent.
    x -= spacing + 22;
    // The 22 × 18 frame is centred in the 26-pixel bar at y = 4. Its 1.5-pixel pen is inset by
    // 0.75 so the stroke stays inside the frame.
    const QRectF frame(x, (barHeight - 18) / 2.0, 22, 18);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(OnboardingStyle::talwenGreen(), 1.5));
    painter.drawRoundedRect(frame.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    painter.drawPixmap(QPointF(frame.center().x() - iconSize / 2.0, frame.center().y() - iconSize / 2.0),
                       SymbolIcon::pixmap(OnboardingStyle::modeSymbol(m_mode), iconSize, primary, 2));
}
