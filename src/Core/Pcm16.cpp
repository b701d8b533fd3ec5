/*
 * Converts float samples to 16-bit PCM, growing the buffer once and writing each sample in place.
 */
#include "Core/Pcm16.h"

#include <QtEndian>

#include <cmath>

void appendPcm16(const std::vector<float> &samples, QByteArray &out)
{
    const qsizetype start = out.size();
    out.resize(start + qsizetype(samples.size()) * 2);
    char *bytes = out.data() + start;
    for (size_t i = 0; i < samples.size(); ++i) {
        const float x = samples[i];
        // Scaling by 32768 maps −1.0 exactly to −32768, and 0.5 to 16384; +1.0 gives 32768, which
        // the clip lowers to 32767.
        long v = std::isnan(x) ? 0 : std::lround(double(x) * 32768.0);
        if (v > 32767)
            v = 32767;
        else if (v < -32768)
            v = -32768;
        qToLittleEndian<qint16>(qint16(v), bytes + i * 2);
    }
}
