/*
 * Implements the bar height rule and its random factor.
 */
#include "UI/RecordingPanel/AudioBar.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

double AudioBar::nextHeight(float level, int index, int totalBars, double r)
{
    // The negated test also sends a NaN level to the resting height.
    if (!(level >= 0.02f))
        return restingHeight;
    const double centre = totalBars * 0.5;
    // The position factor is 1 in the middle and 0.5 at the ends. With 10 bars, index 0 gets 0.5,
    // so level 0.3 with r 1 gives 0.45.
    const double position = centre > 0 ? 1.0 - (std::abs(index - centre) / centre) * 0.5 : 1.0;
    const double h = double(level) * 3.0 * position * r;
    return std::clamp(h, restingHeight, 1.0);
}

double AudioBar::pixelHeight(double animatedHeight)
{
    return std::max(animatedHeight * fullHeight, 2.0);
}

double AudioBar::randomFactor()
{
    return 0.6 + QRandomGenerator::global()->generateDouble() * 0.8;
}
