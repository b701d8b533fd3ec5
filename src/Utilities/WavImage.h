#pragma once
#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

// A complete 16-bit PCM WAV file in memory (44-byte header, 44.1 kHz, little-endian), the form the
// cue players are created from.
namespace WavImage {

constexpr int kHeaderSize = 44;
constexpr int kSampleRate = 44100;

// Clips to the 16-bit range; a value that is not a number plays as full scale, like 1.0.
std::int16_t pcm16FromSample(float sample);

// Samples interleaved left, right when there are two channels.
QByteArray pack(const std::vector<float> &samples, int channels);

// What a player needs of an image: its 16-bit PCM format and sample bytes. Absent for anything that
// is not a well-formed 16-bit integer PCM WAV with one or two channels.
struct Pcm16 {
    int channels = 1;
    int sampleRate = kSampleRate;
    QByteArray data;
    double duration() const { return sampleRate > 0 ? double(data.size() / (2 * channels)) / sampleRate : 0.0; }
};
std::optional<Pcm16> parse(const QByteArray &image);

} // namespace WavImage
