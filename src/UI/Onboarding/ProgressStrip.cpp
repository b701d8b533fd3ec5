/*
 * Paints the onboarding progress as numbered circles with labels under them, joined by bars.
 * OnboardingSteps maps each logical step index and the current step to completed, current or
 * upcoming. pillWidth() measures each label in the font its state uses, so sizeHint() and
 * paintEvent() agree on the layout, and paintEvent() shares any extra width among the connectors.
 * setCurrentStep() renews the accessible name and the geometry, because the bold current label can
 * change the widths.
 */
#include "UI/Onboarding/ProgressStrip.h"

#include "UI/Common/SymbolIcon.h"
#include "UI/Onboarding/OnboardingStyle.h"

#include <QFontMetrics>
#include <QPainter>

using OnboardingSteps::PillState;

namespace {
// What the strip says to a screen reader: the current step's label and its place, "Hotkeys 4/8";
// the steps before it are done, the ones after it to come.
QString progressText(OnboardingStep current)
{
    // If no index is in the current state, the strip reports an empty name.
    for (int i = 0; i < OnboardingSteps::logicalStepCount; ++i) {
        if (OnboardingSteps::pillState(i, current) == PillState::current)
            return QStringLiteral("%1 %2/%3").arg(OnboardingSteps::pillLabel(i)).arg(i + 1).arg(OnboardingSteps::logicalStepCount);
    }
    return {};
}

QFont labelFont(PillState state)
{
    // Only the current pill's label is bold, so a pill's width depends on its state.
    return OnboardingStyle::font(12, state == PillState::current ? QFont::DemiBold : QFont::Normal);
}
} // namespace

ProgressStrip::ProgressStrip(OnboardingStep current, QWidget *parent)
    : QWidget(parent)
    , m_current(current)
{
    setObjectName(QStringLiteral("progressStrip"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(progressText(m_current));
}

void ProgressStrip::setCurrentStep(OnboardingStep step)
{
    // Setting the same step again skips the relayout and repaint.
    if (m_current == step)
        return;
    m_current = step;
    setAccessibleName(progressText(m_current));
    // The label fonts change with the step, so the size hint may change too.
    updateGeometry();
    update();
}

int ProgressStrip::pillWidth(int logicalStep) const
{
    const QFontMetrics metrics(labelFont(state(logicalStep, m_current)));
    // The wider of the 28 px circle and the label. A 20 px label gives 28, a 50 px label gives 50.
    return std::max(pillSize, metrics.horizontalAdvance(OnboardingSteps::pillLabel(logicalStep)));
}

QSize ProgressStrip::sizeHint() const
{
    int width = 0;
    for (int i = 0; i < OnboardingSteps::logicalStepCount; ++i)
        width += pillWidth(i) + (i + 1 < OnboardingSteps::logicalStepCount ? 2 * spacing + 12 : 0);
    // The height uses the bold metrics, the tallest label font: 28 for the circle, plus 6, plus
    // one line.
    const QFontMetrics metrics(OnboardingStyle::font(12, QFont::DemiBold));
    return {width, pillSize + spacing + metrics.height()};
}

QSize ProgressStrip::minimumSizeHint() const
{
    // The strip never asks for less room than its full layout.
    return sizeHint();
}

void ProgressStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor green = OnboardingStyle::talwenGreen();
    const QColor secondary = OnboardingStyle::secondaryText(this);
    // A fully opaque copy of the secondary colour, so the translucent tints below start from a
    // solid colour.
    const QColor secondaryOpaque = [&] {
        QColor c = secondary;
        c.setAlphaF(1);
        return c;
    }();

    // The connectors share the width left between the pills.
    int pillsWidth = 0;
    for (int i = 0; i < OnboardingSteps::logicalStepCount; ++i)
        pillsWidth += pillWidth(i);
    const int connectors = OnboardingSteps::logicalStepCount - 1;
    // For example, 600 px wide with 8 pills of 40 px and 7 connectors gives (600 − 320 − 84) / 7 =
    // 28 px per connector. A too-narrow strip clamps the connectors to 0.
    const qreal connectorWidth = std::max<qreal>(0, (width() - pillsWidth - connectors * 2 * spacing) / qreal(connectors));

    qreal x = 0;
    for (int i = 0; i < OnboardingSteps::logicalStepCount; ++i) {
        const PillState pill = state(i, m_current);
        const int w = pillWidth(i);
        // The circle is centred in the pill's width, which may be wider than the circle.
        const QRectF circle(x + (w - pillSize) / 2.0, 0, pillSize, pillSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pill == PillState::upcoming ? OnboardingStyle::withAlpha(secondaryOpaque, 0.18) : green);
        painter.drawEllipse(circle);
        if (pill == PillState::completed) {
            const QPixmap tick = SymbolIcon::pixmap(QStringLiteral("checkmark"), 14, Qt::white, 2);
            // The 14 px tick is offset by half its size to centre it in the circle.
            painter.drawPixmap(QPointF(circle.center().x() - 7, circle.center().y() - 7), tick);
        } else {
            painter.setFont(OnboardingStyle::font(13, QFont::Bold));
            painter.setPen(pill == PillState::current ? QColor(Qt::white) : OnboardingStyle::withAlpha(secondaryOpaque, 0.8));
            painter.drawText(circle, Qt::AlignCenter, QString::number(i + 1));
        }
        painter.setFont(labelFont(pill));
        painter.setPen(pill == PillState::upcoming ? secondary : OnboardingStyle::primaryText(this));
        // The label gets the space under the circle, centred in the pill's width.
        painter.drawText(QRectF(x, pillSize + spacing, w, height() - pillSize - spacing), Qt::AlignHCenter | Qt::AlignTop,
                         OnboardingSteps::pillLabel(i));
        x += w;
        if (i + 1 < OnboardingSteps::logicalStepCount) {
            x += spacing;
            painter.setPen(Qt::NoPen);
            // A connector turns green only after a completed pill.
            painter.setBrush(pill == PillState::completed ? green : OnboardingStyle::withAlpha(secondaryOpaque, 0.25));
            painter.drawRect(QRectF(x, pillSize / 2.0 - 1, connectorWidth, 2));
            x += connectorWidth + spacing;
        }
    }
}
