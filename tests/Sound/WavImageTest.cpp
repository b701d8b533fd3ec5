/*
 * Checks WavImage's 16-bit PCM WAV encoding. pack() writes the standard 44-byte RIFF header at
 * 44100 Hz followed by interleaved samples, pcm16FromSample() turns floats into 16-bit values, and
 * parse() reads back what pack() writes while rejecting truncated or unsupported images. The
 * helpers read little-endian header fields at fixed offsets.
 */
#include "Utilities/WavImage.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <limits>

namespace {

// Reads a little-endian 32-bit field; the image must hold at least offset + 4 bytes.
quint32 u32At(const QByteArray &image, int offset)
{
    return qFromLittleEndian<quint32>(image.constData() + offset);
}

quint16 u16At(const QByteArray &image, int offset)
{
    return qFromLittleEndian<quint16>(image.constData() + offset);
}

TEST(WavImage, HalfASecondOfMonoPacksIntoAStandardHeader)
{
    const QByteArray image = WavImage::pack(std::vector<float>(22050, 0.25f), 1);
    // 22050 samples of 2 bytes give 44100 data bytes after the 44-byte header.
    ASSERT_EQ(image.size(), 44144);
    EXPECT_EQ(image.left(4), "RIFF");
    // The RIFF size leaves out its first 8 bytes: 36 + 44100 = 44136.
    EXPECT_EQ(u32At(image, 4), 44136u);
    EXPECT_EQ(image.mid(8, 4), "WAVE");
    EXPECT_EQ(image.mid(12, 4), "fmt ");
    EXPECT_EQ(u32At(image, 16), 16u);
    EXPECT_EQ(u16At(image, 20), 1u);
    EXPECT_EQ(u16At(image, 22), 1u);
    EXPECT_EQ(u32At(image, 24), 44100u);
    // Byte rate is 44100 Hz × 1 channel × 2 bytes = 88200; block align below is 2.
    EXPECT_EQ(u32At(image, 28), 88200u);
    EXPECT_EQ(u16At(image, 32), 2u);
    EXPECT_EQ(u16At(image, 34), 16u);
    EXPECT_EQ(image.mid(36, 4), "data");
    EXPECT_EQ(u32At(image, 40), 44100u);
    // 0.25 × 32767 = 8191.75, truncated to 8191.
    EXPECT_EQ(qint16(u16At(image, 44)), 8191);
}

TEST(WavImage, StereoHeaderAndInterleavedSamples)
{
    const QByteArray image = WavImage::pack({0.5f, -0.5f, 1.0f, -1.0f}, 2);
    ASSERT_EQ(image.size(), 44 + 8);
    EXPECT_EQ(u32At(image, 4), 36u + 8u);
    EXPECT_EQ(u16At(image, 22), 2u);
    // Stereo doubles the byte rate to 176400 and the block align to 4 bytes per frame.
    EXPECT_EQ(u32At(image, 28), 176400u);
    EXPECT_EQ(u16At(image, 32), 4u);
    EXPECT_EQ(u32At(image, 40), 8u);
    // Positive samples scale by 32767 and negative ones by 32768: 0.5 gives 16383.5, truncated to
    // 16383, and -0.5 gives -16384.
    EXPECT_EQ(qint16(u16At(image, 44)), 16383);
    EXPECT_EQ(qint16(u16At(image, 46)), -16384);
    EXPECT_EQ(qint16(u16At(image, 48)), 32767);
    EXPECT_EQ(qint16(u16At(image, 50)), -32768);

    // No samples still give a full header, with a zero data size.
    const QByteArray empty = WavImage::pack({}, 2);
    EXPECT_EQ(empty.size(), 44);
    EXPECT_EQ(u32At(empty, 4), 36u);
    EXPECT_EQ(u32At(empty, 40), 0u);
}

TEST(WavImage, SamplesConvertWithClippingAndNaNAsFullScale)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float sample;
        int pcm;
    };
    // NaN of either sign becomes 32767; values beyond ±1 and infinities clip; 0.99999994 × 32767 ≈
    // 32766.998 truncates to 32766.
    const Case cases[] = {
        {1.0f, 32767},   {-1.0f, -32768},  {0.5f, 16383},     {-0.5f, -16384}, {nan, 32767},
        {-nan, 32767},   {1.5f, 32767},    {-1.5f, -32768},   {inf, 32767},    {-inf, -32768},
        {0.0f, 0},       {-0.0f, 0},       {0.99999994f, 32766}, {-0.99999994f, -32767},
        {1e-6f, 0},      {-1e-6f, 0}, // truncated toward zero
    };
    for (const Case &c : cases)
        EXPECT_EQ(WavImage::pcm16FromSample(c.sample), c.pcm) << c.sample;
}

TEST(WavImage, ParsesWhatItPacksAndRejectsTheRest)
{
    const QByteArray image = WavImage::pack(std::vector<float>(882, 0.1f), 2);
    const std::optional<WavImage::Pcm16> pcm = WavImage::parse(image);
    ASSERT_TRUE(pcm.has_value());
    EXPECT_EQ(pcm->channels, 2);
    EXPECT_EQ(pcm->sampleRate, 44100);
    EXPECT_EQ(pcm->data, image.mid(44));
    // 882 samples over 2 channels make 441 frames, and 441 / 44100 = 0.01 s.
    EXPECT_DOUBLE_EQ(pcm->duration(), 0.01);

    EXPECT_FALSE(WavImage::parse(QByteArray()).has_value());
    // 30 bytes cannot hold the 44-byte header.
    EXPECT_FALSE(WavImage::parse(image.left(30)).has_value());
    EXPECT_FALSE(WavImage::parse(image.left(60)).has_value()); // data shorter than its header says
    QByteArray eightBit = image;
    qToLittleEndian<quint16>(8, eightBit.data() + 34);
    EXPECT_FALSE(WavImage::parse(eightBit).has_value());
    QByteArray sixChannels = image;
    // Setting the channel field to 6 is rejected, as the 8-bit depth above is.
    qToLittleEndian<quint16>(6, sixChannels.data() + 22);
    EXPECT_FALSE(WavImage::parse(sixChannels).has_value());
}

} // namespace
