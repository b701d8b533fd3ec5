#include "Core/AudioConditioner.h"

#include <algorithm>
#include <cmath>

namespace {
float rmsOf(const float *samples, qsizetype count)
{
    float sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += samples[i] * samples[i];
    return std::sqrt(sum / float(count));
}
} // namespace

float AudioConditioner::nextGain(float gain, float rms)
{
    if (!(rms > 0.001f))
        return gain;
    const float desired = std::clamp(agcTargetRMS / rms, agcMinGain, agcMaxGain);
    const float step = desired > gain ? agcSmoothUp : agcSmoothDown;
    return desired * step + gain * (1.0f - step);
}

void AudioConditioner::process(float *samples, qsizetype count)
{
    if (!samples || count <= 0)
        return;

    for (qsizetype i = 0; i < count; ++i) {
        const float x = samples[i];
        const float y = hpfAlpha * (m_hpfPrevOutput + x - m_hpfPrevInput);
        m_hpfPrevInput = x;
        m_hpfPrevOutput = y;
        samples[i] = y;
    }

    // Silence keeps the gain where it was, so a pause does not pump it up to the maximum.
    const float rms = rmsOf(samples, count);
    m_agcGain = nextGain(m_agcGain, rms);
    for (qsizetype i = 0; i < count; ++i)
        samples[i] = std::clamp(samples[i] * m_agcGain, -1.0f, 1.0f);

    // One open/closed decision per buffer; the per-sample smoothing avoids clicks at the edges.
    const bool open = rmsOf(samples, count) > gateThreshold;
    const float target = open ? 1.0f : 0.0f;
    const float step = open ? attackSmooth : releaseSmooth;
    for (qsizetype i = 0; i < count; ++i) {
        m_gateGain = m_gateGain + (target - m_gateGain) * step;
        samples[i] *= m_gateGain;
    }
}

void AudioConditioner::resetForNextCapture()
{
    m_hpfPrevInput = 0;
    m_hpfPrevOutput = 0;
    m_gateGain = 0;
}
