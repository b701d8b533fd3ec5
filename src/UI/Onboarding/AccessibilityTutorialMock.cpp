/*
 * Paints a fixed-size, rounded imitation of a chooser window with a title bar and three rows
 * separated by one-pixel lines. Only the middle row is drawn as ours: its switch follows
 * toggleProgress and a hand beside it moves by pointerOffset, while the other two names are
 * smudged. Both values come from m_elapsed alone. A TimerSource tick adds 20 ms to m_elapsed while
 * the widget is shown, and showAt sets it directly. Hiding the widget drops the tick but keeps
 * m_elapsed, so a later show continues from that moment instead of replaying the switch.
 */
#include "UI/Onboarding/AccessibilityTutorialMock.h"

#include "UI/Common/SymbolIcon.h"
#include "UI/Onboarding/OnboardingStyle.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace {
constexpr int titleBarHeight = 21;
constexpr int rowHeight = 28;
constexpr int rowCount = 3;

qreal easeInOut(qreal t)
{
    static const QEasingCurve curve(QEasingCurve::InOutQuad);
    return curve.valueForProgress(std::clamp<qreal>(t, 0, 1));
}
} // namespace

AccessibilityTutorialMock::AccessibilityTutorialMock(std::shared_ptr<TimerSource> timers, QWidget *parent)
    : QWidget(parent)
    , m_timers(std::move(timers))
{
    setObjectName(QStringLiteral("accessibilityMock"));
    setFixedSize(sizeHint());
}

AccessibilityTutorialMock::~AccessibilityTutorialMock() = default;

QSize AccessibilityTutorialMock::sizeHint() const
{
    // 280 by 21 + 3 × 28 + 2 separator lines = 107 pixels, the same height paintEvent fills row by
    // row.
    return {fixedWidth, titleBarHeight + rowCount * rowHeight + (rowCount - 1)};
}

qreal AccessibilityTutorialMock::toggleProgress(std::chrono::milliseconds elapsed)
{
    // For example, 1050 ms gives (1050 − 800) / 500 = 0.5, which eases to 0.5; from 1300 ms on,
    // easeInOut clamps the value to 1.
    if (elapsed <= toggleDelay)
        return 0;
    return easeInOut(qreal((elapsed - toggleDelay).count()) / qreal(toggleDuration.count()));
}

qreal AccessibilityTutorialMock::pointerOffset(std::chrono::milliseconds elapsed)
{
    const qint64 half = bounceHalfPeriod.count();
    // The cycle lasts 1000 ms: the phase rises from 0 to 1 over the first 500 ms and falls back
    // over the next 500 ms. At 250 ms the phase is 0.5 and the offset is 2 − 4 × 0.5 = 0; at 500
    // ms it is −2.
    const qint64 inCycle = elapsed.count() % (2 * half);
    const qreal phase = inCycle < half ? qreal(inCycle) / half : qreal(2 * half - inCycle) / half;
    return 2.0 - 4.0 * easeInOut(phase);
}

void AccessibilityTutorialMock::showAt(std::chrono::milliseconds elapsed)
{
    m_elapsed = elapsed;
    update();
}

void AccessibilityTutorialMock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The m_tick check stops a second show from starting a second tick. Without a TimerSource the
    // mock stays still at m_elapsed, which is how showAt pictures are made.
    if (m_tick || !m_timers)
        return;
    // The switch plays once per mock; the hand keeps bobbing while the mock is on screen.
    QPointer<AccessibilityTutorialMock> self(this);
    m_tick = m_timers->every(frame, [self] {
        // The QPointer lets a tick that fires after the widget is destroyed do nothing.
        if (!self)
            return;
        self->m_elapsed += frame;
        self->update();
    });
}

void AccessibilityTutorialMock::hideEvent(QHideEvent *event)
{
    // Releases the tick handle, which makes isAnimating false; m_elapsed is kept.
    m_tick.reset();
    QWidget::hideEvent(event);
}

void AccessibilityTutorialMock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bounds are inset by half a pixel so the one-pixel outline stroke falls on pixel centres.
    // The clip keeps the fills inside the rounded corners.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(bounds, 8, 8);
    painter.setClipPath(outline);
    painter.fillRect(rect(), palette().color(QPalette::Base));

    // Title bar: neutral dots (no desktop's own window buttons), the title, a fixed space.
    const QColor secondary = OnboardingStyle::secondaryText(this);
    painter.fillRect(QRectF(0, 0, width(), titleBarHeight), OnboardingStyle::withAlpha(secondary, 0.08));
    for (int i = 0; i < 3; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(OnboardingStyle::withAlpha(QColor(142, 142, 147), 0.6));
        painter.drawEllipse(QRectF(8 + i * 11, (titleBarHeight - 7) / 2.0, 7, 7));
    }
    painter.setFont(OnboardingStyle::font(9, QFont::Medium));
    painter.setPen(secondary);
    // The title area starts after the three dots at 8 + 3 × 11 = 41 and leaves 28 + 8 pixels free
    // on the right.
    painter.drawText(QRectF(8 + 3 * 11, 0, width() - 8 - 3 * 11 - 28 - 8, titleBarHeight), Qt::AlignCenter,
                     QStringLiteral("选择会话"));

    const qreal toggle = currentToggleProgress();
    const qreal pointer = pointerOffset(m_elapsed);
    const QStringList names = {QStringLiteral("Wayland 会话"), QStringLiteral("X11（Xorg）会话"), QStringLiteral("其他会话")};
    // Rows start under the title bar. A separator line goes before rows 1 and 2, so y ends at 21 +
    // 84 + 2 = 107.
    qreal y = titleBarHeight;
    for (int i = 0; i < rowCount; ++i) {
        if (i > 0) {
            painter.fillRect(QRectF(0, y, width(), 1), OnboardingStyle::withAlpha(secondary, 0.2));
            y += 1;
        }
        // Only row index 1 receives the toggle value; the other rows always get 0, so their
        // switches stay off.
        const bool ours = i == 1;
        paintRow(painter, QRectF(0, y, width(), rowHeight), names[i], ours, ours ? toggle : 0.0, pointer);
        y += rowHeight;
    }

    // Clipping is turned off first so the outline stroke is not cut in half by its own clip path.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(OnboardingStyle::withAlpha(QColor(142, 142, 147), 0.3), 1));
    painter.drawPath(outline);
}

void AccessibilityTutorialMock::paintRow(QPainter &painter, const QRectF &rect, const QString &name, bool isOurs,
                                         qreal toggle, qreal pointer)
{
    const QColor green = OnboardingStyle::talwenGreen();
    const QColor secondary = OnboardingStyle::secondaryText(this);
    if (isOurs)
        painter.fillRect(rect, OnboardingStyle::withAlpha(green, 0.06));

    // Icon.
    const QRectF icon(rect.left() + 10, rect.center().y() - 8, 16, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isOurs ? OnboardingStyle::withAlpha(green, 0.2) : OnboardingStyle::withAlpha(QColor(142, 142, 147), 0.18));
    painter.drawRoundedRect(icon, 4, 4);
    if (isOurs)
        painter.drawPixmap(QRectF(icon.center().x() - 4, icon.center().y() - 4, 8, 8).toRect(),
                           SymbolIcon::pixmap(QStringLiteral("mic.fill"), 8, green, 4));

    // Pointer (only ours is visible; the others keep its width) and switch, from the right.
    const qreal pointerWidth = 11;
    // The pointer's slot is reserved in every row, but only our row shifts it by the offset and
    // draws it. The track therefore sits at the same x in all rows.
    const QRectF pointerRect(rect.right() - 10 - pointerWidth + (isOurs ? pointer : 0), rect.center().y() - 5.5,
                             pointerWidth, pointerWidth);
    if (isOurs)
        painter.drawPixmap(pointerRect.toRect(), SymbolIcon::pixmap(QStringLiteral("hand.point.left.fill"), 11, green, 4));
    const QRectF track(rect.right() - 10 - pointerWidth - 8 - 26, rect.center().y() - 7, 26, 14);
    QColor trackColour = OnboardingStyle::withAlpha(secondary, 0.3);
    if (toggle > 0) {
        const QColor on = green;
        // Each channel moves linearly from the faint track colour to green, and alpha moves toward
        // 1. At toggle 0.5 the colour is halfway between the two.
        trackColour = QColor::fromRgbF(trackColour.redF() + (on.redF() - trackColour.redF()) * toggle,
                                       trackColour.greenF() + (on.greenF() - trackColour.greenF()) * toggle,
                                       trackColour.blueF() + (on.blueF() - trackColour.blueF()) * toggle,
                                       trackColour.alphaF() + (1.0 - trackColour.alphaF()) * toggle);
    }
    painter.setBrush(trackColour);
    painter.drawRoundedRect(track, 7, 7);
    // The knob travels 26 − 3 − 11 = 12 pixels, from 1.5 px inside the left end at 0 to 1.5 px
    // inside the right end at 1.
    const qreal knobX = track.left() + 1.5 + (track.width() - 3 - 11) * toggle;
    // A translucent black disc 0.3 px lower, drawn under the white knob, acts as its shadow.
    painter.setBrush(QColor(0, 0, 0, 84));
    painter.drawEllipse(QRectF(knobX, track.top() + 1.5 + 0.3, 11, 11));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(knobX, track.top() + 1.5, 11, 11));

    // Name: ours readable and bold, the others faint and blurred.
    const QRectF nameRect(icon.right() + 8, rect.top(), track.left() - 8 - icon.right() - 8, rect.height());
    painter.setFont(OnboardingStyle::font(11, isOurs ? QFont::DemiBold : QFont::Normal));
    if (isOurs) {
        painter.setPen(OnboardingStyle::primaryText(this));
        painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, name);
        return;
    }
    // A blur of radius 2: the text drawn faintly at small offsets around its place.
    const QColor faint = OnboardingStyle::withAlpha(secondary, 0.6 / 4);
    painter.setPen(faint);
    for (const QPointF offset : {QPointF(0, 0), QPointF(-1.5, 0), QPointF(1.5, 0), QPointF(0, -1.5), QPointF(0, 1.5),
                                 QPointF(-1, -1), QPointF(1, 1), QPointF(-1, 1), QPointF(1, -1)})
        painter.drawText(nameRect.translated(offset), Qt::AlignVCenter | Qt::AlignLeft, name);
}
