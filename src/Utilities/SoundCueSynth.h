#pragma once
#include "Utilities/SoundEffectStyle.h"

#include <optional>
#include <vector>

// The synthesis of every cue: small signal blocks (envelope, tone, noise, biquads, mixing, panning,
// fades, room reverberation) and the recipes built from them. Everything is computed in double
// precision, stored as 32-bit float samples at 44.1 kHz, and returned by value: no state, no device.
namespace SoundCueSynth {

constexpr int kSampleRate = 44100;

using Samples = std::vector<float>;

struct StereoSamples {
    Samples left;
    Samples right;
};

// A finished cue: samples interleaved left, right when there are two channels.
struct Cue {
    Samples samples;
    int channels = 1;
    int frames() const { return channels > 0 ? int(samples.size()) / channels : 0; }
};

// The number of samples in a duration (truncated). A negative, non-finite or absurdly long
// duration gives no samples rather than an undefined conversion.
int sampleCount(double seconds);

// Rises exponentially from 0.0001 to the peak during the attack, falls back during the decay,
// then stays at 0.0001.
double envelope(double t, double peak, double attack, double decay);

Samples renderToneMono(double freq, double durSec, double gain, double attack);
// Uniform noise from the system's random source under the envelope, optionally band-passed.
Samples renderNoiseBurstMono(double durSec, double gain, double attack, std::optional<double> bandpass, double q);

void biquadLowpassInPlace(Samples &samples, double cutoff);
void biquadBandpassInPlace(Samples &samples, double center, double q);
void mixInto(Samples &destination, const Samples &source, long long offsetSamples);
StereoSamples panMono(const Samples &samples, double pan);
void fadeOutLinear(Samples &samples, int fadeSamples);

// The dry signal followed by a tailSec tail of medium-room reverberation, 60 % wet. Absent when
// the two channels differ in length.
std::optional<StereoSamples> applyReverbOffline(const Samples &left, const Samples &right, double tailSec);

Samples createAurora(bool isStart, double vol);
Samples createSoftTick(bool isStart);
Samples createMechanicalKey(bool isStart);
Samples createPop(bool isStart);
Samples createAirpods(bool isStart);
Samples createConfirm(bool isStart);
Samples createBellPair(bool isStart);
Samples createUpUp(bool isStart);
StereoSamples createSpatialAurora(bool isStart);
StereoSamples createStereoBell(bool isStart);
Samples createMarimba(bool isStart);
Samples createPluck(bool isStart);
Samples createErrorTone();

Samples interleave(const StereoSamples &stereo);

// The start or stop cue of a style, as the player packs it.
Cue renderCue(SoundEffectStyle style, bool isStart);
Cue renderErrorTone();

} // namespace SoundCueSynth
