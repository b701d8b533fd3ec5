// Through the real sound path: a tone played into the test desktop's null sink comes back from
// its virtual microphone as 16 kHz mono chunks.
#include "Core/AudioEngine.h"
#include "Platform/Linux/QtAudioInput.h"

#include "support/NullSinkTone.h"
#include "support/RunSync.h"
#include "support/SoundServerLock.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace {

// Power of one frequency in a block of samples (Goertzel).
double powerAt(const std::vector<float> &x, size_t from, size_t n, double frequency, double rate)
{
    const double w = 2 * std::numbers::pi * frequency / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + n; ++i) {
        const double s0 = x[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

struct Capture {
    std::vector<float> samples;
    std::vector<qsizetype> chunkSizes;
    float peakLevel = 0;
    qint64 firstChunkMs = -1;
    qint64 lastChunkMs = 0;
};

// Reads chunks until the player has finished and a little more has come in, or time runs out.
QCoro::Task<Capture> collect(std::shared_ptr<AudioEngine::ChunkStream> stream, AudioEngine *engine, QProcess *player)
{
    Capture capture;
    QElapsedTimer clock;
    clock.start();
    qint64 finishedAt = -1;
    while (auto chunk = co_await stream->next()) {
        capture.chunkSizes.push_back(chunk->size() / 2);
        if (capture.firstChunkMs < 0)
            capture.firstChunkMs = clock.elapsed();
        capture.lastChunkMs = clock.elapsed();
        for (qsizetype i = 0; i + 1 < chunk->size(); i += 2)
            capture.samples.push_back(float(qFromLittleEndian<qint16>(chunk->constData() + i)) / 32768.0f);
        capture.peakLevel = std::max(capture.peakLevel, engine->audioLevel());
        if (finishedAt < 0 && player->state() == QProcess::NotRunning)
            finishedAt = clock.elapsed();
        if ((finishedAt >= 0 && clock.elapsed() - finishedAt > 800) || clock.elapsed() > 12000)
            break;
    }
    co_return capture;
}

} // namespace

TEST(QtAudioInputTest, AToneIntoTheNullSinkComesOutAs16kHzMonoChunks)
{
    if (const std::optional<QString> reason = testing_support::NullSinkTone::unavailable())
        GTEST_SKIP() << reason->toStdString();
    const testing_support::NullSinkTone tone(1.5, 1000);
    ASSERT_TRUE(tone.isWritten());

    const SoundServerLock soundServer; // no other test plays into the sink or records it meanwhile
    AudioEngine engine(makePlatformAudioInput());
    engine.setNoiseCancellationEnabled(false);
    engine.prewarm();
    engine.start();
    auto stream = engine.stream();
    engine.flushBuffer();

    QProcess player;
    ASSERT_TRUE(tone.play(player));
    const Capture capture = testing_support::runSync(collect(stream, &engine, &player), std::chrono::seconds(20));
    player.waitForFinished(5000);
    engine.stop();

    ASSERT_FALSE(capture.samples.empty());
    // Chunks follow the 4,096-frame device buffers: at 44.1 or 48 kHz about 1,365-1,486 samples.
    for (size_t i = 2; i + 1 < capture.chunkSizes.size(); ++i) {
        EXPECT_GT(capture.chunkSizes[i], 1000) << "chunk " << i;
        EXPECT_LT(capture.chunkSizes[i], 2000) << "chunk " << i;
    }
    // About 16,000 samples per second between the first and the last chunk (the sound server
    // delivers in bursts, so this is loose).
    ASSERT_GT(capture.chunkSizes.size(), 4u);
    qsizetype afterFirst = 0;
    for (size_t i = 1; i < capture.chunkSizes.size(); ++i)
        afterFirst += capture.chunkSizes[i];
    const double seconds = double(capture.lastChunkMs - capture.firstChunkMs) / 1000.0;
    ASSERT_GT(seconds, 0.5);
    const double rate = double(afterFirst) / seconds;
    EXPECT_GT(rate, 16000 * 0.6) << "first chunk after " << capture.firstChunkMs << " ms";
    EXPECT_LT(rate, 16000 * 1.6);

    // Somewhere in the capture, 100 ms blocks carry a clear 1 kHz tone and little else.
    int toneBlocks = 0;
    const size_t block = 1600;
    for (size_t at = 0; at + block <= capture.samples.size(); at += block) {
        const double tone = powerAt(capture.samples, at, block, 1000, 16000);
        double other = 0;
        for (double f : {400.0, 700.0, 1400.0, 2500.0, 5000.0})
            other = std::max(other, powerAt(capture.samples, at, block, f, 16000));
        double energy = 0;
        for (size_t i = at; i < at + block; ++i)
            energy += double(capture.samples[i]) * capture.samples[i];
        const double rms = std::sqrt(energy / block);
        if (rms > 0.1 && tone > 100 * other)
            ++toneBlocks;
    }
    EXPECT_GE(toneBlocks, 5) << "the 1 kHz tone did not come through";
    EXPECT_GT(capture.peakLevel, 0.5f);
}
