/*
 * Writes and reads in-memory 16-bit PCM WAV images. pack writes a 44-byte header of RIFF, a
 * 16-byte fmt chunk and a data chunk, then each sample as converted by pcm16FromSample, all
 * little-endian. parse walks the chunks of a RIFF/WAVE image, takes the format from fmt, and
 * returns as soon as it reaches data, so a data chunk before fmt is refused.
 */
#include "Utilities/WavImage.h"

#include <QtEndian>

#include <cmath>

namespace WavImage {

namespace {
void appendU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendU16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}
} // namespace

std::int16_t pcm16FromSample(float sample)
{
    // Converting a NaN to an integer is undefined behaviour, so it must be caught before any cast.
    if (std::isnan(sample) || sample >= 1.0f)
        return 32767;
    if (sample < -1.0f)
        return -32768;
    // The two halves scale differently so that -1.0 gives -32768 while positive values stay at
    // most 32767. For example, 0.5 gives 16383.5, which truncates to 16383.
    const float scaled = sample < 0.0f ? sample * 32768.0f : sample * 32767.0f;
    return std::int16_t(scaled); // in range here; the cast truncates toward zero
}

QByteArray pack(const std::vector<float> &samples, int channels)
{
    const quint32 dataSize = quint32(samples.size() * 2);
    const quint16 channelCount = quint16(channels);
    QByteArray out;
    out.reserve(kHeaderSize + int(dataSize));
    out.append("RIFF", 4);
    // The RIFF size counts everything after these 8 bytes: the 36 header bytes that follow, plus
    // the data.
    appendU32(out, 36 + dataSize);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    appendU32(out, 16);
    appendU16(out, 1);
    appendU16(out, channelCount);
    appendU32(out, kSampleRate);
    // There are 2 bytes per sample per channel, so stereo gives 176400 bytes a second and 4-byte
    // frames.
    appendU32(out, quint32(channelCount) * kSampleRate * 2);
    appendU16(out, quint16(channelCount * 2));
    appendU16(out, 16);
    out.append("data", 4);
    appendU32(out, dataSize);
    for (float sample : samples)
        appendU16(out, quint16(pcm16FromSample(sample)));
    return out;
}

std::optional<Pcm16> parse(const QByteArray &image)
{
    if (image.size() < 12 || !image.startsWith("RIFF") || image.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<Pcm16> format;
    qsizetype at = 12;
    while (at + 8 <= image.size()) {
        const QByteArray id = image.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(image.constData() + at + 4);
        const qsizetype body = at + 8;
        // A chunk that claims more bytes than remain makes the whole image invalid.
        if (quint64(size) > quint64(image.size() - body))
            return std::nullopt;
        if (id == "fmt ") {
            if (size < 16)
                return std::nullopt;
            const char *fmt = image.constData() + body;
            const quint16 kind = qFromLittleEndian<quint16>(fmt);
            const quint16 channels = qFromLittleEndian<quint16>(fmt + 2);
            const quint32 rate = qFromLittleEndian<quint32>(fmt + 4);
            const quint16 bits = qFromLittleEndian<quint16>(fmt + 14);
            if (kind != 1 || bits != 16 || channels < 1 || channels > 2 || rate < 1 || rate > 384000)
                return std::nullopt;
            format = Pcm16{int(channels), int(rate), {}};
        } else if (id == "data") {
            if (!format)
                return std::nullopt;
            format->data = image.mid(body, qsizetype(size));
            return format;
        }
        // Chunks are padded to an even length, so an odd size skips one extra byte.
        at = body + qsizetype(size) + (size & 1);
    }
    return std::nullopt;
}

} // namespace WavImage
