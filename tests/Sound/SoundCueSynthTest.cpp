/*
 * Checks the sound-cue synthesiser at 44100 samples per second: each style's start and stop cue
 * lengths and channel counts, the aurora fade and the error tone against closed-form bounds, the
 * envelope curve, noise bursts, biquad gains measured on sines, mixing, panning, fading,
 * interleaving, duration conversion and the offline reverb. The helpers peakOf, allFinite and
 * gainAt compute the measures the tests compare. Expected lengths are durations times 44100; for
 * example 35280 frames is 0.8 s and 1764 frames is 40 ms.
 */
#include "Utilities/SoundCueSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

using namespace SoundCueSynth;

namespace {

// The largest absolute sample; 0 for an empty buffer.
double peakOf(const Samples &samples)
{
    double peak = 0;
    for (float s : samples)
        peak = std::max(peak, double(std::fabs(s)));
    return peak;
}

bool allFinite(const Samples &samples)
{
    for (float s : samples) {
        if (!std::isfinite(s))
            return false;
    }
    return true;
}

TEST(SoundCueSynth, EveryCueHasItsLengthAndChannels)
{
    struct Case {
        SoundEffectStyle style;
        bool isStart;
        int frames;
        int channels;
    };
    const Case cases[] = {
        {SoundEffectStyle::auroraDefault, true, 35280, 1},  {SoundEffectStyle::auroraDefault, false, 35280, 1},
        {SoundEffectStyle::softTick, true, 1764, 1},        {SoundEffectStyle::softTick, false, 1764, 1},
        {SoundEffectStyle::mechanicalKey, true, 1764, 1},   {SoundEffectStyle::mechanicalKey, false, 1323, 1},
        {SoundEffectStyle::pop, true, 2205, 1},             {SoundEffectStyle::pop, false, 2205, 1},
        {SoundEffectStyle::airpodsStyle, true, 12789, 1},   {SoundEffectStyle::airpodsStyle, false, 11025, 1},
        {SoundEffectStyle::confirmChime, true, 11025, 1},   {SoundEffectStyle::confirmChime, false, 11025, 1},
        {SoundEffectStyle::bellPair, true, 19845, 1},       {SoundEffectStyle::bellPair, false, 19845, 1},
        {SoundEffectStyle::upUp, true, 7056, 1},            {SoundEffectStyle::upUp, false, 7056, 1},
        {SoundEffectStyle::spatialAurora, true, 33957, 2},  {SoundEffectStyle::spatialAurora, false, 33957, 2},
        {SoundEffectStyle::stereoBell, true, 90405, 2},     {SoundEffectStyle::stereoBell, false, 90405, 2},
        {SoundEffectStyle::marimbaTap, true, 13230, 1},     {SoundEffectStyle::marimbaTap, false, 13230, 1},
        {SoundEffectStyle::gentlePluck, true, 19845, 1},    {SoundEffectStyle::gentlePluck, false, 19845, 1},
    };
    // Two rows per style: a style added without both its rows fails here before any row is
    // checked.
    ASSERT_EQ(std::size(cases), allSoundEffectStyles().size() * 2);
    for (const Case &c : cases) {
        const std::string label = rawValue(c.style).toStdString() + (c.isStart ? " start" : " stop");
        const Cue cue = renderCue(c.style, c.isStart);
        EXPECT_EQ(cue.channels, c.channels) << label;
        EXPECT_EQ(cue.frames(), c.frames) << label;
        // Stereo samples are interleaved, so a stereo cue holds frames times two values.
        EXPECT_EQ(cue.samples.size(), size_t(c.frames * c.channels)) << label;
        EXPECT_TRUE(allFinite(cue.samples)) << label;
        const double peak = peakOf(cue.samples);
        // Every cue must be audible, with a peak above 0.01, and stay below full scale.
        EXPECT_GT(peak, 0.01) << label;
        EXPECT_LT(peak, 1.0) << label;
    }

    const Cue error = renderErrorTone();
    EXPECT_EQ(error.channels, 1);
    // The error tone is 22050 frames, 0.5 s, mono.
    EXPECT_EQ(error.frames(), 22050);
}

TEST(SoundCueSynth, StartAndStopVariantsDiffer)
{
    for (SoundEffectStyle style : allSoundEffectStyles()) {
        if (style == SoundEffectStyle::mechanicalKey)
            continue; // random either way
        EXPECT_NE(renderCue(style, true).samples, renderCue(style, false).samples) << rawValue(style).toStdString();
    }
}

TEST(SoundCueSynth, AuroraEndsInTenSilentSamplesAfterItsFade)
{
    for (bool isStart : {true, false}) {
        // The second argument is the volume: 0.18 for start and 0.14 for stop, the same values the
        // bound below uses.
        const Samples cue = createAurora(isStart, isStart ? 0.18 : 0.14);
        const size_t n = cue.size();
        ASSERT_EQ(n, 35280u);
        for (size_t i = n - 10; i < n; ++i)
            EXPECT_EQ(cue[i], 0.0f) << i;
        EXPECT_NE(cue[n - 11], 0.0f);
        // Inside the 500-sample fade no sample exceeds the four notes' summed envelope times
        // the fade factor (N - i) / 500.
        const double vol = isStart ? 0.18 : 0.14;
        // Four notes 1764 samples (40 ms) apart, each at 0.3 times the volume and decaying as
        // e^(-5t), taken at the fade's first sample, n - 500, where each decay is largest within
        // the fade. For the start cue the first note adds 0.054 * e^(-5 * 34780 / 44100), about
        // 0.00105.
        double notesLevel = 0;
        for (int note = 0; note < 4; ++note)
            notesLevel += vol * 0.3 * std::exp(-5.0 * double(n - 500 - 1764 * note) / 44100.0);
        for (size_t i = n - 500; i < n - 10; ++i)
            EXPECT_LE(std::fabs(cue[i]), notesLevel * double(n - i) / 500.0 + 1e-7) << i;
        // Just before the fade the cue is still at a level the fade visibly reduces.
        EXPECT_GT(peakOf(Samples(cue.end() - 900, cue.end() - 500)), notesLevel / 4);
    }
}

TEST(SoundCueSynth, ErrorToneRampsUpLinearlyOverItsFirstTenMilliseconds)
{
    const Samples tone = createErrorTone();
    ASSERT_EQ(tone.size(), 22050u);
    EXPECT_EQ(tone[0], 0.0f);
    // Dividing out the two sweeps and the exponential decay leaves the attack ramp n / 441.
    int checked = 0;
    // Samples 1 to 440 cover the first 10 ms; the two sweeps start at 440 and 415 Hz and fall by
    // 70 and 66 Hz over 0.5 s.
    for (int n = 1; n < 441; ++n) {
        const double t = n / 44100.0;
        const double carriers = std::sin(2 * std::numbers::pi * (440 - 70 * t / 0.5) * t)
                              + std::sin(2 * std::numbers::pi * (415 - 66 * t / 0.5) * t);
        const double scale = 0.12 * std::exp(-4 * t) * carriers;
        // Near the carriers' zero crossings the ratio is ill-conditioned, so those samples are
        // skipped; more than 300 of the 440 must still be checked.
        if (std::fabs(scale) < 0.02)
            continue;
        EXPECT_NEAR(tone[size_t(n)] / scale, n / 441.0, 1e-4) << n;
        ++checked;
    }
    EXPECT_GT(checked, 300);
    // After the ramp the level only decays: no sample beyond 0.24 * e^(-4t).
    for (int n = 441; n < 22050; n += 7)
        EXPECT_LE(std::fabs(tone[size_t(n)]), 0.24 * std::exp(-4.0 * n / 44100.0) + 1e-6) << n;
    // The last 300 samples fade to nothing.
    EXPECT_LE(std::fabs(tone.back()), 0.24 * std::exp(-2.0) / 300.0 + 1e-6);
}

TEST(SoundCueSynth, EnvelopeRisesToItsPeakAndSettlesAtTheFloor)
{
    // The checks pin an exponential curve: from the 0.0001 floor to the peak over the attack (10
    // ms), halfway in log terms at 5 ms, sqrt(0.0001 * 0.2), about 0.0045; back to the floor over
    // the fourth argument (0.1 s), halfway at 60 ms; and at the floor from then on.
    EXPECT_NEAR(envelope(0, 0.2, 0.01, 0.1), 0.0001, 1e-12);
    EXPECT_NEAR(envelope(0.005, 0.2, 0.01, 0.1), 0.0001 * std::sqrt(0.2 / 0.0001), 1e-9);
    EXPECT_NEAR(envelope(0.01, 0.2, 0.01, 0.1), 0.2, 1e-12);
    EXPECT_NEAR(envelope(0.06, 0.2, 0.01, 0.1), 0.2 * std::sqrt(0.0001 / 0.2), 1e-9);
    EXPECT_NEAR(envelope(5.0, 0.2, 0.01, 0.1), 0.0001, 1e-12);
    // A peak below the floor is raised to it.
    EXPECT_NEAR(envelope(0.01, 0.0, 0.01, 0.1), 0.0001, 1e-12);

    // The soft tick's stop variant starts at exactly 0 and peaks near 0.13 about 2 ms in.
    const Samples tone = renderToneMono(330, 0.04, 0.13, 0.002);
    // 0.04 s is 1764 samples.
    ASSERT_EQ(tone.size(), 1764u);
    EXPECT_EQ(tone[0], 0.0f);
    EXPECT_NEAR(peakOf(tone), 0.13, 0.01);
    EXPECT_EQ(createSoftTick(false).front(), 0.0f);
    // The envelope never reaches 0: the last sample is about 0.0001 in amplitude at most.
    EXPECT_LE(std::fabs(tone.back()), 0.000101);
}

TEST(SoundCueSynth, NoiseBurstsAreFreshEveryTime)
{
    const Samples a = createMechanicalKey(true);
    const Samples b = createMechanicalKey(true);
    EXPECT_EQ(a.size(), 1764u);
    EXPECT_EQ(createMechanicalKey(false).size(), 1323u);
    // Two renders of the same variant must differ: the noise is drawn afresh on each call.
    EXPECT_NE(a, b);
    // A duration under one sample renders nothing: 0.00001 s is 0.441 samples.
    EXPECT_TRUE(renderNoiseBurstMono(0.00001, 0.4, 0.001, 3000.0, 4.0).empty());
    const Samples raw = renderNoiseBurstMono(0.04, 0.4, 0.001, std::nullopt, 4.0);
    // With no filter the raw burst stays within its 0.4 peak.
    EXPECT_LE(peakOf(raw), 0.4 + 1e-6);
}

// The steady-state gain of a filter on a long sine, measured over its second half.
double gainAt(double frequency, const std::function<void(Samples &)> &filter)
{
    // One second of sine, of which only the second half is measured, after the filter's start-up
    // transient.
    Samples sine(44100);
    for (size_t n = 0; n < sine.size(); ++n)
        sine[n] = float(std::sin(2 * std::numbers::pi * frequency * double(n) / 44100.0));
    filter(sine);
    return peakOf(Samples(sine.begin() + 22050, sine.end()));
}

TEST(SoundCueSynth, BiquadsPassAndStopWhereTheyShould)
{
    // Cutoff 1000 Hz: 50 Hz passes at unity and 10 kHz falls below 0.02.
    auto lowpass = [](Samples &s) { biquadLowpassInPlace(s, 1000); };
    EXPECT_NEAR(gainAt(50, lowpass), 1.0, 0.01);
    EXPECT_NEAR(gainAt(1000, lowpass), 1.0 / std::sqrt(2.0), 0.01); // Q = 1/sqrt(2): -3 dB at the cutoff
    EXPECT_LT(gainAt(10000, lowpass), 0.02);

    // Centred on 3000 Hz: 100 Hz is almost removed, 15 kHz kept under 0.15.
    auto bandpass = [](Samples &s) { biquadBandpassInPlace(s, 3000, 4); };
    EXPECT_NEAR(gainAt(3000, bandpass), 1.0, 0.01); // constant 0 dB peak
    EXPECT_LT(gainAt(100, bandpass), 0.02);
    EXPECT_LT(gainAt(15000, bandpass), 0.15);

    Samples empty;
    // Filtering an empty buffer leaves it empty.
    biquadLowpassInPlace(empty, 1000);
    biquadBandpassInPlace(empty, 1000, 1);
    EXPECT_TRUE(empty.empty());
}

TEST(SoundCueSynth, MixingPanningAndFading)
{
    Samples destination{1, 1, 1, 1};
    // The source is added from the given offset and whatever falls outside the destination is
    // dropped: at offset 2 only 1 and 2 fit, giving {1, 1, 2, 3}; at -1 the first 5 is dropped and
    // the second lands on index 0; at 4 nothing overlaps.
    mixInto(destination, {1, 2, 3}, 2);
    EXPECT_EQ(destination, (Samples{1, 1, 2, 3}));
    mixInto(destination, {5, 5}, -1);
    EXPECT_EQ(destination, (Samples{6, 1, 2, 3}));
    mixInto(destination, {5}, 4);
    EXPECT_EQ(destination, (Samples{6, 1, 2, 3}));

    // Equal-power panning: the centre gives sqrt(0.5), about 0.707, on each side, -1 is fully
    // left, and 3 is clamped to fully right.
    const StereoSamples left = panMono({1.0f}, -1);
    EXPECT_FLOAT_EQ(left.left[0], 1.0f);
    EXPECT_NEAR(left.right[0], 0.0f, 1e-7);
    const StereoSamples centre = panMono({1.0f}, 0);
    EXPECT_FLOAT_EQ(centre.left[0], float(std::sqrt(0.5)));
    EXPECT_FLOAT_EQ(centre.right[0], float(std::sqrt(0.5)));
    const StereoSamples beyond = panMono({1.0f}, 3);
    EXPECT_NEAR(beyond.left[0], 0.0f, 1e-7);
    EXPECT_FLOAT_EQ(beyond.right[0], 1.0f);
    EXPECT_TRUE(panMono({}, 0.5).left.empty());

    Samples ones(10, 1.0f);
    // The last four samples are scaled by (N - i) / 4 for N = 10: 4/4, 3/4, 2/4, 1/4, so the first
    // of them stays 1.
    fadeOutLinear(ones, 4);
    EXPECT_EQ(ones, (Samples{1, 1, 1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f}));

    // Channels are alternated frame by frame: left 1, right 3, then left 2, right 4.
    EXPECT_EQ(interleave({{1, 2}, {3, 4}}), (Samples{1, 3, 2, 4}));
    EXPECT_TRUE(interleave({{}, {}}).empty());
}

TEST(SoundCueSynth, DurationsNeverConvertOutOfRange)
{
    // Durations times 44100: 0.29 s is 12789 and 0.55 s is 24255; NaN, infinity and negative
    // durations give 0, and huge ones are capped at 60 s, 2646000 samples.
    EXPECT_EQ(sampleCount(0.29), 12789);
    EXPECT_EQ(sampleCount(0.55), 24255);
    EXPECT_EQ(sampleCount(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(sampleCount(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(sampleCount(-1), 0);
    EXPECT_EQ(sampleCount(1e300), 60 * 44100);
    EXPECT_TRUE(renderToneMono(440, std::numeric_limits<double>::quiet_NaN(), 0.1, 0.01).empty());
}

TEST(SoundCueSynth, ReverbAddsADeterministicRoomTail)
{
    const StereoSamples dry = panMono(renderToneMono(660, 0.5, 0.18, 0.005), -0.6);
    // With 1.5 as the third argument the output is 66150 samples, 1.5 s, longer than the input.
    const std::optional<StereoSamples> wet = applyReverbOffline(dry.left, dry.right, 1.5);
    ASSERT_TRUE(wet.has_value());
    ASSERT_EQ(wet->left.size(), dry.left.size() + 66150);
    ASSERT_EQ(wet->right.size(), wet->left.size());
    EXPECT_TRUE(allFinite(wet->left) && allFinite(wet->right));

    // Before the first echo only the dry share (40 %) is heard.
    for (size_t i = 0; i < 200; ++i)
        EXPECT_FLOAT_EQ(wet->left[i], float(dry.left[i] * 0.4)) << i;
    // The tail rings after the dry signal ended, and dies away.
    const size_t dryEnd = dry.left.size();
    // The tail is measured over the first and last 100 ms (4410 samples) after the dry signal
    // ends, and compared with the dry signal's own last 100 ms.
    const double earlyTail = peakOf(Samples(wet->right.begin() + long(dryEnd), wet->right.begin() + long(dryEnd) + 4410));
    const double lateTail = peakOf(Samples(wet->right.end() - 4410, wet->right.end()));
    const double dryAtItsEnd = peakOf(Samples(dry.right.end() - 4410, dry.right.end()));
    EXPECT_GT(earlyTail, 0.002);
    EXPECT_GT(earlyTail, 10 * dryAtItsEnd);
    EXPECT_LT(lateTail, earlyTail / 10);
    EXPECT_LT(peakOf(wet->left), 1.0);

    // A second run over the same input must be sample-identical, so no random state may differ
    // between calls.
    const std::optional<StereoSamples> again = applyReverbOffline(dry.left, dry.right, 1.5);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->left, wet->left);
    EXPECT_EQ(again->right, wet->right);

    // Channels of unequal length give no result, while empty input still yields a 0.5 s tail of
    // 22050 samples.
    EXPECT_FALSE(applyReverbOffline({1, 2}, {1}, 1.5).has_value());
    const std::optional<StereoSamples> silent = applyReverbOffline({}, {}, 0.5);
    ASSERT_TRUE(silent.has_value());
    EXPECT_EQ(silent->left.size(), 22050u);
}

} // namespace
