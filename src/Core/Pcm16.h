#pragma once
#include <QByteArray>

#include <vector>

// Float samples in −1…1 appended to `out` as signed 16-bit little-endian PCM, rounded to the
// nearest step and clipped (NaN reads as silence).
void appendPcm16(const std::vector<float> &samples, QByteArray &out);
