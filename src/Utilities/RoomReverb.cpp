/*
 * Each comb reads its oldest sample, passes it through a one-pole lowpass, and writes the input
 * plus that filtered value times the feedback back into its ring buffer. The eight comb outputs
 * are summed, and the sum runs through the four all-pass stages in series. Both channels are fed
 * the same mono input, so they differ only by their delay lengths.
 */
#include "Utilities/RoomReverb.h"

#include <algorithm>

namespace {
// Mutually prime delay lengths in samples at 44.1 kHz (about 25–37 ms for the combs), so that the
// echoes of the combs do not pile up on common multiples.
constexpr int kCombDelays[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllpassDelays[] = {556, 441, 341, 225};
constexpr int kStereoSpread = 23;
constexpr double kInputGain = 0.015; // eight combs summed with feedback near 1 gain a lot
constexpr double kAllpassFeedback = 0.5;
} // namespace

double RoomReverb::Comb::process(double input, double feedback, double damp1, double damp2)
{
    const double output = buffer[index];
    // damp1 and damp2 sum to 1. Low frequencies therefore recirculate at the full feedback gain,
    // while high ones lose more on every pass.
    filterStore = output * damp2 + filterStore * damp1;
    buffer[index] = input + filterStore * feedback;
    index = (index + 1) % buffer.size();
    return output;
}

double RoomReverb::Allpass::process(double input)
{
    const double delayed = buffer[index];
    buffer[index] = input + delayed * kAllpassFeedback;
    index = (index + 1) % buffer.size();
    return delayed - input;
}

double RoomReverb::Channel::process(double input, double feedback, double damp1, double damp2)
{
    double sum = 0;
    for (Comb &comb : combs)
        sum += comb.process(input, feedback, damp1, damp2);
    for (Allpass &allpass : allpasses)
        sum = allpass.process(sum);
    return sum;
}

RoomReverb::RoomReverb(Settings settings)
{
    const double room = std::clamp(settings.roomSize, 0.0, 1.0);
    const double damping = std::clamp(settings.damping, 0.0, 1.0);
    const double wetMix = std::clamp(settings.wetMix, 0.0, 1.0);
    // roomSize 0…1 maps to feedback 0.7…0.98, and damping maps to damp1 0…0.4. For example,
    // roomSize 0.5 gives feedback 0.84, and damping 0.5 gives damp1 0.2 and damp2 0.8.
    m_feedback = 0.7 + 0.28 * room;
    m_damp1 = 0.4 * damping;
    m_damp2 = 1.0 - m_damp1;
    m_wet = wetMix;
    m_dry = 1.0 - wetMix;

    auto build = [](Channel &channel, int spread) {
        for (int delay : kCombDelays)
            channel.combs.push_back(Comb{std::vector<double>(size_t(delay + spread), 0.0)});
        for (int delay : kAllpassDelays)
            channel.allpasses.push_back(Allpass{std::vector<double>(size_t(delay + spread), 0.0)});
    };
    build(m_left, 0);
    // The right channel's buffers are 23 samples longer, which decorrelates it from the left.
    build(m_right, kStereoSpread);
}

void RoomReverb::process(double inLeft, double inRight, double &outLeft, double &outRight)
{
    const double input = (inLeft + inRight) * kInputGain;
    const double wetLeft = m_left.process(input, m_feedback, m_damp1, m_damp2);
    const double wetRight = m_right.process(input, m_feedback, m_damp1, m_damp2);
    outLeft = wetLeft * m_wet + inLeft * m_dry;
    outRight = wetRight * m_wet + inRight * m_dry;
}
