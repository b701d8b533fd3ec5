/*
 * Paints the level history as rounded bars and eases from one history to the next. `setLevels`
 * takes the heights drawn at that moment as the start and the new bar heights as the target, then
 * runs a 0 to 1 animation. `drawnHeights` interpolates with that progress, and `paintEvent` reads
 * the result. The same call updates the accessible level value and tries to announce it.
 * `announceLevel` limits the rate of announcements with an elapsed-time clock and a single-shot
 * timer that later retries the pending value.
 */
#include "UI/Onboarding/MicLevelBars.h"

#include "UI/Common/KitAccessible.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Onboarding/MicTestStepModel.h"
#include "UI/Onboarding/OnboardingStyle.h"
#include "Utilities/L10n.h"

#include <QAccessible>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

MicLevelBars::MicLevelBars(int count, QWidget *parent)
    : QWidget(parent)
    , m_easing(new QVariantAnimation(this))
    , m_announceLater(new QTimer(this))
{
    setObjectName(QStringLiteral("micLevelBars"));
    KitAccessible::setLevel(this, 0);
    setAccessibleName(L("mic.test.level"));
    m_announceLater->setSingleShot(true);
    // A coarse timer may fire early: the gap between two announcements is a floor.
    m_announceLater->setTimerType(Qt::PreciseTimer);
    connect(m_announceLater, &QTimer::timeout, this, &MicLevelBars::announceLevel);
    // The width is count capsules of 6 plus count−1 gaps of 5; for 36 bars that is 216 + 175 =
    // 391.
    setFixedSize(count * 6 + (count - 1) * 5, 110);
    m_easing->setObjectName(QStringLiteral("micLevelEasing"));
    connect(m_easing, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
}

void MicLevelBars::setLevels(const QList<float> &levels)
{
    QList<qreal> target;
    target.reserve(levels.size());
    for (const float level : levels)
        target << MicTestStepModel::barHeight(level);
    // Starting from the heights drawn now, rather than the last target, keeps a history that
    // arrives mid-easing from making the bars jump.
    m_from = drawnHeights();
    // A bar that was not there grows from the resting height.
    while (m_from.size() < target.size())
        m_from << MicTestStepModel::barHeight(0);
    m_to = target;
    m_progress = 0;
    UiAnimation::run(m_easing, 0.0, 1.0, easeMilliseconds, QEasingCurve::OutQuad);
    // The newest level is rounded to a percent and clamped, so 0.456 gives 46; an empty list gives
    // 0.
    m_percent = levels.isEmpty() ? 0 : std::clamp(int(std::lround(levels.constLast() * 100.0f)), 0, 100);
    KitAccessible::setLevel(this, m_percent);
    announceLevel();
}

void MicLevelBars::announceLevel()
{
    // Returns when there is nothing new to say or a delayed announcement is already pending; that
    // timer calls back here and uses the percent current at that moment.
    if (m_percent == m_announced || m_announceLater->isActive())
        return;
    // Before the first announcement the clock is invalid; counting that as a full interval lets
    // the first change go out at once.
    const qint64 since = m_sinceAnnounced.isValid() ? m_sinceAnnounced.elapsed() : announceMilliseconds;
    if (since < announceMilliseconds) {
        // For example, 100 ms after the last announcement the timer is set for 150 ms.
        m_announceLater->start(int(announceMilliseconds - since));
        return;
    }
    m_announced = m_percent;
    m_sinceAnnounced.start();
    QAccessibleValueChangeEvent changed(this, m_percent);
    QAccessible::updateAccessibility(&changed);
    Q_EMIT levelAnnounced(m_percent);
}

QList<qreal> MicLevelBars::drawnHeights() const
{
    QList<qreal> heights;
    heights.reserve(m_to.size());
    for (qsizetype i = 0; i < m_to.size(); ++i) {
        // A bar with no start height is drawn at its target.
        const qreal from = i < m_from.size() ? m_from.at(i) : m_to.at(i);
        heights << from + (m_to.at(i) - from) * m_progress;
    }
    return heights;
}

void MicLevelBars::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OnboardingStyle::talwenGreen());
    qreal x = 0;
    for (const qreal height : drawnHeights()) {
        painter.drawRoundedRect(QRectF(x, (this->height() - height) / 2, 6, height), 3, 3);
        // Each bar advances 11 pixels: 6 of capsule plus 5 of gap.
        x += 11;
    }
}
