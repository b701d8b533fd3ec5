/*
 * Synthesises the start and stop cues and the error tone as float sample buffers. Each style
 * builds its sound from enveloped sine tones or noise bursts, shapes them with biquad filters, and
 * adds them at sample offsets into a buffer of fixed length. Two styles produce stereo through
 * constant-power panning, one with an offline reverb tail, and are interleaved before being
 * returned. Apart from the noise bursts, which draw from the system random generator, rendering a
 * style twice gives the same samples.
 */
#include "Utilities/SoundCueSynth.h"

#include "Utilities/RoomReverb.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SoundCueSynth {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Envelope floor, 80 dB below full scale: every envelope starts from this level and decays back to
// it.
constexpr double kFloor = 0.0001;
// Far beyond any cue; keeps a bad duration from asking for gigabytes.
constexpr double kMaxSeconds = 60.0;

double timeOf(long long n)
{
    return double(n) / kSampleRate;
}

// Direct form I with the state in double precision; the coefficients are already divided by a0.
void biquadInPlace(Samples &samples, double b0, double b1, double b2, double a0, double a1, double a2)
{
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float &sample : samples) {
        const double x = sample;
        // The division by a0 happens here on every sample, so callers pass the raw coefficients
        // with a0 separate. The history starts at zero on each call, so every buffer is filtered
        // as if silence came before it.
        const double y = (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        sample = float(y);
    }
}

// Takes the buffer by value and returns the filtered copy, so the builders can filter a freshly
// rendered tone inline.
Samples lowpassed(Samples samples, double cutoff)
{
    biquadLowpassInPlace(samples, cutoff);
    return samples;
}

void mixStereo(StereoSamples &destination, const StereoSamples &source, long long offset)
{
    mixInto(destination.left, source.left, offset);
    mixInto(destination.right, source.right, offset);
}

constexpr double kAuroraRising[] = {220, 277, 330, 440};
constexpr double kAuroraFalling[] = {440, 330, 277, 220};
} // namespace

int sampleCount(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    // Non-finite, zero or negative durations give no samples; others are capped at kMaxSeconds and
    // truncated toward zero.
    return int(std::min(seconds, kMaxSeconds) * kSampleRate);
}

double envelope(double t, double peak, double attack, double decay)
{
    const double p = std::max(peak, kFloor);
    // The attack rises geometrically from kFloor to the peak, so it is linear in decibels. With
    // peak 0.2 and attack 0.01, t = 0.005 gives 0.0001 × 2000^0.5 ≈ 0.0045.
    if (t < attack)
        return kFloor * std::pow(p / kFloor, std::min(t / attack, 1.0));
    // After the attack, the level falls geometrically back to kFloor over `decay` seconds and
    // stays there. A peak below kFloor is raised to it.
    return p * std::pow(kFloor / p, std::clamp((t - attack) / decay, 0.0, 1.0));
}

Samples renderToneMono(double freq, double durSec, double gain, double attack)
{
    const int n = sampleCount(durSec);
    // The decay spans the rest of the duration. The lower bound keeps the division in envelope()
    // finite when the attack fills the whole tone.
    const double decay = std::max(0.000001, durSec - attack);
    const double step = kTwoPi * freq / kSampleRate;
    Samples out(size_t(n), 0.0f);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        out[size_t(i)] = float(std::sin(phase) * envelope(timeOf(i), gain, attack, decay));
        phase += step;
    }
    return out;
}

Samples renderNoiseBurstMono(double durSec, double gain, double attack, std::optional<double> bandpass, double q)
{
    const int n = sampleCount(durSec);
    if (n < 1)
        return {};
    const double decay = std::max(0.000001, durSec - attack);
    QRandomGenerator *random = QRandomGenerator::system();
    Samples out(size_t(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        // Uniform white noise in [−1, 1), shaped by the envelope; the system generator makes every
        // burst different.
        const double r = random->generateDouble() * 2.0 - 1.0;
        out[size_t(i)] = float(envelope(timeOf(i), gain, attack, decay) * r);
    }
    if (bandpass)
        biquadBandpassInPlace(out, *bandpass, q);
    return out;
}

void biquadLowpassInPlace(Samples &samples, double cutoff)
{
    if (samples.empty())
        return;
    // Q = 1/√2 gives the maximally flat Butterworth response, so there is no resonant peak at the
    // cutoff.
    const double q = 1.0 / std::sqrt(2.0);
    const double w = kTwoPi * cutoff / kSampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    biquadInPlace(samples, (1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void biquadBandpassInPlace(Samples &samples, double center, double q)
{
    if (samples.empty())
        return;
    const double w = kTwoPi * center / kSampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    // b0 = alpha and b2 = −alpha form the bandpass whose gain at the centre frequency is 1
    // whatever the Q; a higher q narrows the band.
    biquadInPlace(samples, alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void mixInto(Samples &destination, const Samples &source, long long offsetSamples)
{
    const long long length = (long long)destination.size();
    for (long long k = 0; k < (long long)source.size(); ++k) {
        const long long at = offsetSamples + k;
        // Samples that would land before the start or past the end of the destination are dropped.
        // The destination never grows, so a source longer than the remaining space is cut off.
        if (at >= 0 && at < length)
            destination[size_t(at)] += source[size_t(k)];
    }
}

StereoSamples panMono(const Samples &samples, double pan)
{
    // Constant-power pan: pan −1…1 maps theta over 0…π/2, so left² + right² = 1. Pan 0 gives 0.707
    // on each side, and pan −1 puts everything left.
    const double theta = (std::clamp(pan, -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0;
    const double left = std::cos(theta);
    const double right = std::sin(theta);
    StereoSamples out{Samples(samples.size(), 0.0f), Samples(samples.size(), 0.0f)};
    for (size_t i = 0; i < samples.size(); ++i) {
        out.left[i] = float(samples[i] * left);
        out.right[i] = float(samples[i] * right);
    }
    return out;
}

void fadeOutLinear(Samples &samples, int fadeSamples)
{
    const long long n = (long long)samples.size();
    const long long m = std::min<long long>(fadeSamples, n);
    if (m <= 0)
        return;
    // Each of the last m samples is scaled by (n − i)/fadeSamples. With 500, the first faded
    // sample keeps gain 1 and the last gets 1/500.
    for (long long i = n - m; i < n; ++i)
        samples[size_t(i)] = float(samples[size_t(i)] * (double(n - i) / double(fadeSamples)));
}

std::optional<StereoSamples> applyReverbOffline(const Samples &left, const Samples &right, double tailSec)
{
    if (left.size() != right.size())
        return std::nullopt;
    // The output is longer than the input by the tail. Zeros are fed in past the input's end, so
    // the reverberation rings out.
    const size_t frames = left.size() + size_t(sampleCount(tailSec));
    // A fresh reverb with default settings on each call, so the output depends only on the input.
    RoomReverb reverb(RoomReverb::Settings{});
    StereoSamples out{Samples(frames, 0.0f), Samples(frames, 0.0f)};
    for (size_t i = 0; i < frames; ++i) {
        const double inLeft = i < left.size() ? left[i] : 0.0;
        const double inRight = i < right.size() ? right[i] : 0.0;
        double outLeft = 0, outRight = 0;
        reverb.process(inLeft, inRight, outLeft, outRight);
        out.left[i] = float(outLeft);
        out.right[i] = float(outRight);
    }
    return out;
}

Samples createAurora(bool isStart, double vol)
{
    const double *notes = isStart ? kAuroraRising : kAuroraFalling;
    const double glide = isStart ? 1.01 : 0.99;
    const double total = 0.8;
    Samples out(size_t(sampleCount(total)), 0.0f);
    const long long length = (long long)out.size();
    for (int i = 0; i < 4; ++i) {
        const double note = notes[i];
        const double onsetSec = 0.04 * i;
        // The onset in samples steps by 1764 per note, which is the 0.04 s of onsetSec at 44.1
        // kHz.
        const long long onset = 1764LL * i;
        for (long long n = onset; n < length; ++n) {
            const double tau = timeOf(n - onset);
            // The frequency moves linearly from the note to 1.01 times it (start) or 0.99 times it
            // (stop) over the time left until the buffer ends.
            const double f = note + (glide * note - note) * tau / (total - onsetSec);
            // Each note has amplitude 0.3 × vol, a linear 30 ms fade-in and an exp(−5τ) decay.
            const double value = vol * 0.3 * std::min(tau / 0.03, 1.0) * std::exp(-5.0 * tau) * std::sin(kTwoPi * f * tau);
            out[size_t(n)] += float(value);
        }
    }
    fadeOutLinear(out, 500);
    // After the 500-sample fade, the last 10 samples are forced to zero so the cue ends in exact
    // silence.
    for (long long n = std::max(0LL, length - 10); n < length; ++n)
        out[size_t(n)] = 0.0f;
    return out;
}

Samples createSoftTick(bool isStart)
{
    return isStart ? lowpassed(renderToneMono(440, 0.04, 0.15, 0.002), 2000)
                   : lowpassed(renderToneMono(330, 0.04, 0.13, 0.002), 1500);
}

Samples createMechanicalKey(bool isStart)
{
    // Bandpassed noise with Q 4: the start click is centred at 3000 Hz and lasts 40 ms, and the
    // stop click is centred at 2000 Hz and lasts 30 ms.
    return isStart ? renderNoiseBurstMono(0.04, 0.4, 0.001, 3000.0, 4.0)
                   : renderNoiseBurstMono(0.03, 0.3, 0.001, 2000.0, 4.0);
}

Samples createPop(bool isStart)
{
    const double f0 = isStart ? 80 : 120;
    const double f1 = isStart ? 200 : 60;
    const double peak = isStart ? 0.5 : 0.45;
    const double duration = 0.05;
    Samples out(size_t(sampleCount(duration)), 0.0f);
    double phase = 0;
    for (size_t n = 0; n < out.size(); ++n) {
        const double t = timeOf((long long)n);
        // Exponential glide from f0 to f1 across the 50 ms: the start cue rises from 80 to 200 Hz,
        // and the stop cue falls from 120 to 60 Hz. At t = 0.025 s the start cue is at 80 ×
        // 2.5^0.5 ≈ 126 Hz.
        const double f = f0 * std::pow(f1 / f0, t / duration);
        out[n] = float(std::sin(phase) * envelope(t, peak, 0.001, 0.049));
        phase += kTwoPi * f / kSampleRate;
    }
    biquadLowpassInPlace(out, isStart ? 600 : 500);
    return out;
}

Samples createAirpods(bool isStart)
{
    const double f1 = isStart ? 523.25 : 659.25;
    const double f2 = isStart ? 659.25 : 523.25;
    const double d = isStart ? 0.18 : 0.15;
    const double peak = isStart ? 0.2 : 0.18;
    // The buffer leaves room for the second note: 2646 samples (0.06 s at 44.1 kHz) plus its 0.18
    // s fit within 0.29 s.
    Samples out(size_t(sampleCount(isStart ? 0.29 : 0.25)), 0.0f);
    mixInto(out, lowpassed(renderToneMono(f1, d, peak, 0.015), 4000), 0);
    mixInto(out, lowpassed(renderToneMono(f2, d, peak, 0.015), 4000), isStart ? 2646 : 2205);
    return out;
}

Samples createConfirm(bool isStart)
{
    const double f1 = isStart ? 440 : 659.25;
    const double f2 = isStart ? 659.25 : 440;
    const double peak = isStart ? 0.22 : 0.2;
    Samples out(size_t(sampleCount(0.25)), 0.0f);
    mixInto(out, lowpassed(renderToneMono(f1, 0.1, peak, 0.005), 4000), 0);
    mixInto(out, lowpassed(renderToneMono(f2, 0.12, peak, 0.005), 4000), 3528);
    return out;
}

Samples createBellPair(bool isStart)
{
    const double f = isStart ? 660 : 440;
    Samples out(size_t(sampleCount(0.45)), 0.0f);
    mixInto(out, lowpassed(renderToneMono(f, 0.4, isStart ? 0.18 : 0.16, 0.005), 5000), 0);
    // A partial at four times the fundamental, quieter and shorter, gives the bell its metallic
    // colour.
    mixInto(out, lowpassed(renderToneMono(4 * f, 0.3, isStart ? 0.06 : 0.05, 0.005), 6000), 0);
    return out;
}

Samples createUpUp(bool isStart)
{
    const double f1 = isStart ? 523.25 : 659.25;
    const double f2 = isStart ? 659.25 : 523.25;
    const double peak = isStart ? 0.2 : 0.18;
    Samples out(size_t(sampleCount(0.16)), 0.0f);
    mixInto(out, lowpassed(renderToneMono(f1, 0.05, peak, 0.003), 3500), 0);
    mixInto(out, lowpassed(renderToneMono(f2, 0.05, peak, 0.003), 3500), 2646);
    return out;
}

StereoSamples createSpatialAurora(bool isStart)
{
    static constexpr double kPansRight[] = {-0.7, -0.2, 0.2, 0.7};
    static constexpr double kPansLeft[] = {0.7, 0.2, -0.2, -0.7};
    const double *notes = isStart ? kAuroraRising : kAuroraFalling;
    // The start cue pans its rising notes from left to right, and the stop cue pans its falling
    // notes from right to left.
    const double *pans = isStart ? kPansRight : kPansLeft;
    const double peak = isStart ? 0.126 : 0.098;
    const int noteCount = 4;
    // Last onset (3 × 0.04 s) plus note length 0.6 s plus a 0.05 s margin gives 0.77 s.
    const size_t length = size_t(sampleCount((noteCount - 1) * 0.04 + 0.6 + 0.05));
    StereoSamples out{Samples(length, 0.0f), Samples(length, 0.0f)};
    for (int i = 0; i < noteCount; ++i) {
        const Samples tone = lowpassed(renderToneMono(notes[i], 0.6, peak, 0.03), 5000);
        mixStereo(out, panMono(tone, pans[i]), 1764LL * i);
    }
    return out;
}

StereoSamples createStereoBell(bool isStart)
{
    const double f = isStart ? 660 : 440;
    const size_t length = size_t(sampleCount(0.55));
    StereoSamples dry{Samples(length, 0.0f), Samples(length, 0.0f)};
    // The fundamental is placed left and the four-times partial right, then both run through the
    // reverb with a 1.5 s tail.
    mixStereo(dry, panMono(lowpassed(renderToneMono(f, 0.5, isStart ? 0.18 : 0.16, 0.005), 5000), -0.6), 0);
    mixStereo(dry, panMono(lowpassed(renderToneMono(4 * f, 0.4, isStart ? 0.08 : 0.07, 0.005), 6000), 0.6), 0);
    if (std::optional<StereoSamples> wet = applyReverbOffline(dry.left, dry.right, 1.5))
        return std::move(*wet);
    return dry;
}

Samples createMarimba(bool isStart)
{
    static constexpr double kStartPartials[] = {523.25, 1046.5, 1568};
    static constexpr double kStopPartials[] = {392, 784, 1175};
    static constexpr double kStartPeaks[] = {0.22, 0.08, 0.04};
    static constexpr double kStopPeaks[] = {0.2, 0.07, 0.03};
    // Higher partials are quieter, shorter and filtered at higher cutoffs, so the tone thins out
    // as it decays.
    static constexpr double kDurations[] = {0.25, 0.18, 0.12};
    static constexpr double kCutoffs[] = {4000, 5000, 6000};
    const double *partials = isStart ? kStartPartials : kStopPartials;
    const double *peaks = isStart ? kStartPeaks : kStopPeaks;
    Samples out(size_t(sampleCount(0.3)), 0.0f);
    for (int i = 0; i < 3; ++i)
        mixInto(out, lowpassed(renderToneMono(partials[i], kDurations[i], peaks[i], 0.001), kCutoffs[i]), 0);
    return out;
}

Samples createPluck(bool isStart)
{
    Samples out(size_t(sampleCount(0.45)), 0.0f);
    if (isStart) {
        mixInto(out, lowpassed(renderToneMono(330, 0.4, 0.25, 0.001), 1800), 0);
        mixInto(out, lowpassed(renderToneMono(660, 0.25, 0.12, 0.001), 2500), 0);
    } else {
        mixInto(out, lowpassed(renderToneMono(247, 0.4, 0.22, 0.001), 1500), 0);
        mixInto(out, lowpassed(renderToneMono(494, 0.25, 0.1, 0.001), 2200), 0);
    }
    return out;
}

Samples createErrorTone()
{
    struct Sweep {
        double from;
        double to;
    };
    // Two falling sweeps about 20–25 Hz apart are summed, so they beat against each other as they
    // fall.
    static constexpr Sweep kSweeps[] = {{440, 370}, {415, 349}};
    const double duration = 0.5;
    Samples out(size_t(sampleCount(duration)), 0.0f);
    for (const Sweep &sweep : kSweeps) {
        for (size_t n = 0; n < out.size(); ++n) {
            const double t = timeOf((long long)n);
            const double f = sweep.from + (sweep.to - sweep.from) * t / duration;
            out[n] += float(0.12 * std::min(t / 0.01, 1.0) * std::exp(-4.0 * t) * std::sin(kTwoPi * f * t));
        }
    }
    fadeOutLinear(out, 300);
    return out;
}

Samples interleave(const StereoSamples &stereo)
{
    // The shorter channel sets the frame count; samples alternate left, right.
    const size_t frames = std::min(stereo.left.size(), stereo.right.size());
    Samples out(frames * 2, 0.0f);
    for (size_t i = 0; i < frames; ++i) {
        out[2 * i] = stereo.left[i];
        out[2 * i + 1] = stereo.right[i];
    }
    return out;
}

Cue renderCue(SoundEffectStyle style, bool isStart)
{
    // Stereo styles are interleaved and paired with 2 channels, the others with 1.
    switch (style) {
    case SoundEffectStyle::auroraDefault:
        return {createAurora(isStart, isStart ? 0.18 : 0.14), 1};
    case SoundEffectStyle::softTick:
        return {createSoftTick(isStart), 1};
    case SoundEffectStyle::mechanicalKey:
        return {createMechanicalKey(isStart), 1};
    case SoundEffectStyle::pop:
        return {createPop(isStart), 1};
    case SoundEffectStyle::airpodsStyle:
        return {createAirpods(isStart), 1};
    case SoundEffectStyle::confirmChime:
        return {createConfirm(isStart), 1};
    case SoundEffectStyle::bellPair:
        return {createBellPair(isStart), 1};
    case SoundEffectStyle::upUp:
        return {createUpUp(isStart), 1};
    case SoundEffectStyle::spatialAurora:
        return {interleave(createSpatialAurora(isStart)), 2};
    case SoundEffectStyle::stereoBell:
        return {interleave(createStereoBell(isStart)), 2};
    case SoundEffectStyle::marimbaTap:
        return {createMarimba(isStart), 1};
    case SoundEffectStyle::gentlePluck:
        return {createPluck(isStart), 1};
    }
    return {};
}

Cue renderErrorTone()
{
    return {createErrorTone(), 1};
}

} // namespace SoundCueSynth
