#include "UI/Common/UiAnimation.h"

#include <QVariantAnimation>

namespace {
bool g_frozen = false;
}

bool UiAnimation::frozen()
{
    return g_frozen;
}

void UiAnimation::setFrozen(bool frozen)
{
    g_frozen = frozen;
}

int UiAnimation::duration(int milliseconds)
{
    return g_frozen ? 0 : milliseconds;
}

void UiAnimation::run(QVariantAnimation *animation, const QVariant &from, const QVariant &to, int milliseconds,
                      QEasingCurve curve)
{
    animation->stop();
    animation->setEasingCurve(curve);
    animation->setStartValue(from);
    animation->setEndValue(to);
    const int length = duration(milliseconds);
    animation->setDuration(qMax(length, 1));
    if (length > 0) {
        animation->start();
        // Qt reports the start value only when it differs from the last value reported: listeners
        // take their start state now, not at the first tick.
        Q_EMIT animation->valueChanged(animation->currentValue());
        return;
    }
    // Set to its end, a stopped animation reports its end value only when that differs from the last
    // one it reported: say it once more, as listeners may have moved their start since.
    animation->setCurrentTime(animation->duration());
    Q_EMIT animation->valueChanged(animation->endValue());
    Q_EMIT animation->finished();
}
