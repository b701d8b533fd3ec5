/*
 * Tests for the audio engine and its conditioner. The gain step, the float-to-int16 conversion and
 * the conditioner's filter and gate are checked directly against worked numbers. Engine tests feed
 * buffers through a FakeAudioInput, which the fixture keeps a raw pointer to while the engine owns
 * it. Captured chunks are read from the engine's ChunkStream by coroutines that runSync drives to
 * completion. The usual order is start, stream, flushBuffer, then deliver or play, then stop, then
 * drain. Chunks are held until flushBuffer, and stop ends the stream.
 */
#include "Core/AudioEngine.h"

#include "support/DebugLogCapture.h"
#include "support/FakeAudioInput.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QTemporaryFile>
#include <QtEndian>

#include <cmath>
#include <thread>

using testing_support::DebugLogCapture;
using testing_support::runSync;

namespace {

std::vector<qint16> samplesOf(const QByteArray &chunk)
{
    // Each sample is two little-endian bytes, so an odd trailing byte falls away in the integer
    // division.
    std::vector<qint16> out(size_t(chunk.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(chunk.constData() + 2 * i);
    return out;
}

// The coroutine awaits one chunk and resolves to nullopt once the stream has ended.
std::optional<QByteArray> nextChunk(AudioEngine::ChunkStream &stream)
{
    return runSync([](AudioEngine::ChunkStream *s) -> QCoro::Task<std::optional<QByteArray>> {
        co_return co_await s->next();
    }(&stream));
}

// Everything the stream holds until it ends.
std::vector<QByteArray> drain(AudioEngine::ChunkStream &stream)
{
    // The loop ends only when next() yields an empty optional. Each caller stops the engine first,
    // so the stream has an end to reach.
    return runSync([](AudioEngine::ChunkStream *s) -> QCoro::Task<std::vector<QByteArray>> {
        std::vector<QByteArray> out;
        while (auto chunk = co_await s->next())
            out.push_back(*chunk);
        co_return out;
    }(&stream));
}

// A buffer of `frames` frames whose every sample is `value` (all channels).
std::vector<float> constant(qsizetype frames, int channels, float value)
{
    // Samples are interleaved, so the buffer holds frames × channels values.
    return std::vector<float>(size_t(frames * channels), value);
}

class AudioEngineTest : public ::testing::Test {
protected:
    // The engine takes ownership of the input and `fake` keeps pointing at it. Calling this again
    // destroys the previous engine together with its fake.
    void makeEngine(AudioInputFormat format)
    {
        auto input = std::make_unique<FakeAudioInput>(format);
        fake = input.get();
        engine = std::make_unique<AudioEngine>(std::move(input));
    }
    void SetUp() override { makeEngine({48000, 2}); }

    FakeAudioInput *fake = nullptr;
    std::unique_ptr<AudioEngine> engine;
};

} // namespace

// The cases fit a desired gain of 0.08 / rms limited to 10, approached by 1% of the gap when
// rising and by 5% otherwise. For example, (8 − 1) × 0.01 added to 1 gives 1.07, and 1.07 + (1.0 −
// 1.07) × 0.05 gives 1.0665. An rms of 0.001 or less leaves the gain as it is.
TEST(AudioConditionerTest, GainRisesSlowlyAndFallsFast)
{
    struct Case {
        float gain, rms, expected;
    };
    const Case cases[] = {
        {1.0f, 0.01f, 1.07f},    // desired 8.0, step 0.01
        {1.07f, 0.5f, 1.0665f},  // desired limited to 1.0, step 0.05
        {1.0f, 0.001f, 1.0f},    // silence: unchanged
        {3.0f, 0.0f, 3.0f},      // silence: unchanged
        {1.0f, 0.004f, 1.09f},   // desired 20 limited to 10
        {2.0f, 0.04f, 2.0f},     // desired equals the gain: the falling step, no change
    };
    for (const Case &c : cases)
        EXPECT_NEAR(AudioConditioner::nextGain(c.gain, c.rms), c.expected, 1e-5) << c.gain << " " << c.rms;
}

TEST(AudioConditionerTest, SilenceStaysSilentAndClosesTheGate)
{
    AudioConditioner conditioner;
    conditioner.setGateGain(1.0f);
    conditioner.setAgcGain(2.5f);
    std::vector<float> buffer(100, 0.0f);
    conditioner.process(buffer.data(), qsizetype(buffer.size()));
    for (float s : buffer)
        EXPECT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(conditioner.agcGain(), 2.5f);
    // With no signal the gate gain shrinks by a factor of 0.995 on each of the 100 samples.
    EXPECT_NEAR(conditioner.gateGain(), std::pow(0.995, 100), 1e-4);
}

TEST(AudioConditionerTest, SpeechOpensTheGateAndTheGainAppliesToItsOwnBuffer)
{
    AudioConditioner conditioner;
    // An alternating signal passes the high-pass filter almost whole.
    std::vector<float> buffer(1600);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = (i % 2 ? -0.01f : 0.01f);
    // The filter alone, the long way, to know the RMS the gain sees.
    std::vector<float> filtered = buffer;
    float pin = 0, pout = 0;
    for (float &x : filtered) {
        // The one-pole high-pass filter repeated by hand: y = 0.97 × (previous y + x − previous
        // x), starting from zero state.
        const float y = 0.97f * (pout + x - pin);
        pin = x;
        pout = y;
        x = y;
    }
    double sum = 0;
    for (float x : filtered)
        sum += double(x) * x;
    const float rms = float(std::sqrt(sum / double(filtered.size())));
    // The expected gain is one step from 1.0 using the rms of this same filtered buffer. The gain
    // is therefore worked out from a buffer and applied to that buffer.
    const float gain = AudioConditioner::nextGain(1.0f, rms);

    conditioner.process(buffer.data(), qsizetype(buffer.size()));
    EXPECT_NEAR(conditioner.agcGain(), gain, 1e-5);
    EXPECT_GT(conditioner.gateGain(), 0.999f); // open: halves the distance to 1 each sample
    // The last sample: filtered × gain × gate (≈1).
    EXPECT_NEAR(buffer.back(), filtered.back() * gain, 1e-4);
    // The last of the 1600 samples has an odd index, so the filter's remembered input is -0.01.
    EXPECT_NEAR(conditioner.hpfPrevInput(), -0.01f, 1e-7);
    EXPECT_FLOAT_EQ(conditioner.hpfPrevOutput(), filtered.back());
}

// Gain 10 on ±0.9 would give ±9 before limiting. Every output must stay within ±1.
TEST(AudioConditionerTest, GainIsLimitedToFullScale)
{
    AudioConditioner conditioner;
    conditioner.setAgcGain(10.0f);
    conditioner.setGateGain(1.0f);
    std::vector<float> buffer(400);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = (i % 2 ? -0.9f : 0.9f);
    conditioner.process(buffer.data(), qsizetype(buffer.size()));
    for (float s : buffer)
        EXPECT_LE(std::abs(s), 1.0f);
}

TEST(AudioEngineConversionTest, FloatToInt16)
{
    struct Case {
        float in;
        qint16 out;
    };
    // Positive values scale by 32767 and negative ones by 32768, truncated toward zero and clamped
    // at ±1. For example, 0.5 gives 16383.5 → 16383, -0.5 gives -16384, -3e-5 gives -0.98 → 0, and
    // NaN gives 0.
    const Case cases[] = {{1.2f, 32767},   {1.0f, 32767},       {-1.0f, -32768}, {-1.2f, -32768},
                          {0.5f, 16383},   {-0.5f, -16384},     {0.0f, 0},       {0.99999f, 32766},
                          {-3e-5f, 0},     {std::nanf(""), 0}};
    for (const Case &c : cases) {
        const QByteArray bytes = AudioEngine::float32ToInt16(&c.in, 1);
        ASSERT_EQ(bytes.size(), 2);
        EXPECT_EQ(samplesOf(bytes)[0], c.out) << c.in;
    }
    const float pair[] = {0.5f, -0.5f}; // 16383 = 0x3FFF, -16384 = 0xC000, little-endian
    EXPECT_EQ(AudioEngine::float32ToInt16(pair, 2), QByteArray::fromHex("ff3f00c0"));
    EXPECT_TRUE(AudioEngine::float32ToInt16(pair, 0).isEmpty());
    EXPECT_TRUE(AudioEngine::float32ToInt16(nullptr, 4).isEmpty());
}

TEST_F(AudioEngineTest, LevelFollowsChannelZeroOfTheRawBuffer)
{
    struct Case {
        float amplitude;
        float level;
    };
    // The cases fit a level of 5 × rms clamped to 1: 0.1 → 0.5, 0.02 → 0.1, and 0.3 → 1.5 → 1. If
    // channel 1 at 0.9 were counted, every case would read full level.
    for (const Case c : {Case{0.3f, 1.0f}, Case{0.1f, 0.5f}, Case{0.0f, 0.0f}, Case{0.02f, 0.1f}}) {
        engine->setNoiseCancellationEnabled(c.amplitude > 0.05f); // the level ignores conditioning
        engine->start();
        std::vector<float> buffer(4096 * 2);
        for (size_t f = 0; f < 4096; ++f) {
            buffer[2 * f] = (f % 2 ? -c.amplitude : c.amplitude); // RMS = amplitude
            buffer[2 * f + 1] = 0.9f;                             // channel 1 does not count
        }
        ASSERT_TRUE(fake->deliver(buffer.data(), 4096));
        EXPECT_NEAR(engine->audioLevel(), c.level, 1e-5) << c.amplitude;
        engine->stop();
        EXPECT_EQ(engine->audioLevel(), 0.0f);
    }
}

// Taking 4096 frames at 48 kHz down to 16 kHz yields 4096 / 3 ≈ 1365.33 samples per buffer.
// Flushing right after taking the stream makes every chunk go to it live.
TEST_F(AudioEngineTest, A4096FrameBufferAt48kHzGivesAbout1365Samples)
{
    engine->start();
    EXPECT_EQ(fake->requestedBufferFrames(), 4096);
    auto stream = engine->stream();
    engine->flushBuffer();
    const auto tone = FakeAudioInput::tone(440, 4096 * 40 / 48000.0, {48000, 2});
    EXPECT_EQ(fake->play(tone), 40);
    engine->stop();
    const auto chunks = drain(*stream);

    ASSERT_GE(chunks.size(), 40u);
    qsizetype total = 0;
    int onTheDot = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const qsizetype samples = chunks[i].size() / 2;
        total += samples;
        // Thirty of the 35 middle chunks must be 1365 or 1366 samples. The total must come to
        // 163840 / 3 = 54613 within 3.
        if (i >= 5 && i < 40) { // past the resampler's start-up, before the tail
            // The resampler works in blocks of its own and now and then gives a few samples less.
            EXPECT_GE(samples, 1340) << "chunk " << i;
            EXPECT_LE(samples, 1366) << "chunk " << i;
            onTheDot += (samples == 1365 || samples == 1366);
        }
    }
    EXPECT_GE(onTheDot, 30);
    // With the tail flushed at stop nothing is lost: 40 × 4096 / 3 samples.
    EXPECT_NEAR(total, 40 * 4096 / 3, 3);
}

TEST_F(AudioEngineTest, ResamplingKeepsPaceOverALongCapture)
{
    // Without carrying the rounded-off fraction, 1/3 sample per buffer would pile up in the
    // resampler: after an hour of audio that is almost a second of delay.
    engine->start();
    auto stream = engine->stream();
    engine->flushBuffer();
    const auto buffer = constant(4096, 2, 0.1f);
    qsizetype produced = 0;
    // Reading whatever is pending after each buffer keeps the stream from piling up over 3000
    // buffers, which come to about 4,096,000 samples in all.
    for (int i = 0; i < 3000; ++i) {
        fake->deliver(buffer.data(), 4096);
        while (stream->pending() > 0)
            produced += nextChunk(*stream)->size() / 2;
    }
    const double expected = 3000 * 4096 / 3.0;
    EXPECT_LT(expected - double(produced), 1000.0); // the resampler's own latency only (~36 ms)
    engine->stop();
}

TEST_F(AudioEngineTest, HeldChunksComeFirstInCaptureOrderThenLiveOnes)
{
    // 16 kHz mono passes the resampler unchanged, so each chunk carries its buffer's number.
    makeEngine({16000, 1});
    engine->setNoiseCancellationEnabled(false);
    engine->start();
    auto stream = engine->stream();

    // Chunk i is 160 samples of i/1000. For example, chunk 1 converts to 32.767 → 32.
    const int total = 300;
    FakeAudioInput::Signal signal{{16000, 1}, {}};
    for (int i = 0; i < total; ++i)
        signal.samples.insert(signal.samples.end(), 160, float(i) / 1000.0f);

    fake->playOnThread(signal, 160, std::chrono::milliseconds(1));
    // Flush while the capture thread keeps delivering.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine->flushBuffer();
    fake->joinPlayer();
    engine->stop();

    const auto chunks = drain(*stream);
    ASSERT_EQ(chunks.size(), size_t(total));
    for (int i = 0; i < total; ++i) {
        const auto samples = samplesOf(chunks[size_t(i)]);
        ASSERT_EQ(samples.size(), 160u);
        EXPECT_EQ(samples.front(), qint16(float(i) / 1000.0f * 32767.0f)) << "chunk " << i;
    }
}

TEST_F(AudioEngineTest, ChunksWaitUntilFlushedAndFlushLogsTheirCount)
{
    makeEngine({16000, 1});
    engine->setNoiseCancellationEnabled(false);
    engine->start();
    auto stream = engine->stream();
    const auto buffer = constant(1600, 1, 0.25f);
    for (int i = 0; i < 3; ++i)
        fake->deliver(buffer.data(), 1600);
    // Nothing reaches the stream before the flush, and the flush then moves all three held chunks
    // at once.
    EXPECT_EQ(stream->pending(), 0u);

    DebugLogCapture log;
    engine->flushBuffer();
    EXPECT_TRUE(log.contains(QStringLiteral("AudioEngine flushing 3 buffered chunks")));
    EXPECT_EQ(stream->pending(), 3u);
    fake->deliver(buffer.data(), 1600);
    EXPECT_EQ(stream->pending(), 4u); // live now
    engine->stop();
}

TEST_F(AudioEngineTest, WithoutConditioningChunksAreThePlainConversion)
{
    makeEngine({16000, 1});
    std::vector<float> buffer(1600);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = 0.2f * float(std::sin(double(i) * 0.3));
    const QByteArray plain = AudioEngine::float32ToInt16(buffer.data(), qsizetype(buffer.size()));

    // Each pass starts a fresh capture, because stop ends the stream of the pass before.
    for (bool conditioned : {false, true}) {
        engine->setNoiseCancellationEnabled(conditioned);
        engine->start();
        auto stream = engine->stream();
        engine->flushBuffer();
        fake->deliver(buffer.data(), qsizetype(buffer.size()));
        const float level = engine->audioLevel();
        engine->stop();
        const auto chunks = drain(*stream);
        ASSERT_EQ(chunks.size(), 1u);
        if (conditioned)
            EXPECT_NE(chunks[0], plain); // filtered, gained and gated (the gate starts closed)
        else
            EXPECT_EQ(chunks[0], plain);
        // A 0.2 sine has an rms of about 0.1414, and 5 × that is about 0.707. The level is the
        // same with or without conditioning.
        EXPECT_NEAR(level, 5 * 0.2f / std::sqrt(2.0f), 0.01f);
    }
}

TEST_F(AudioEngineTest, StopEndsTheStreamAndTheNextStartMakesANewOne)
{
    engine->start();
    auto first = engine->stream();
    // Repeated calls return the same stream until stop. After stop it is finished, and the next
    // start makes a new one.
    EXPECT_EQ(engine->stream(), first); // the same object until stop
    engine->stop();
    EXPECT_TRUE(first->isFinished());
    EXPECT_EQ(nextChunk(*first), std::nullopt);
    EXPECT_FALSE(engine->isRunning());

    engine->start();
    auto second = engine->stream();
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->isFinished());
    engine->stop();
}

TEST_F(AudioEngineTest, FailedStartThenGoodStartLeavesExactlyOneTap)
{
    // Only the first start fails. The second must leave one tap, and maxTapsInstalled shows that
    // two taps never existed at once.
    fake->failNextStarts(1, QStringLiteral("device busy"));
    DebugLogCapture log;
    try {
        engine->start();
        FAIL() << "start should fail";
    } catch (const AudioInputError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("device busy"));
    }
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(fake->tapsInstalled(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("AudioEngine start FAILED: device busy")));

    engine->start();
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(fake->tapsInstalled(), 1);
    EXPECT_EQ(fake->maxTapsInstalled(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("AudioEngine started OK")));
    engine->stop();
    EXPECT_EQ(fake->tapsInstalled(), 0);
}

TEST_F(AudioEngineTest, NoInputDeviceFailsWithoutInstallingAnything)
{
    struct Case {
        AudioInputFormat format;
        bool logsFormat;
    };
    // The three formats tried are empty, a zero sample rate and zero channels. All must fail
    // before any tap or start, and only the zero-rate case logs its format.
    for (const Case c : {Case{{}, false}, Case{{0, 2}, true}, Case{{48000, 0}, false}}) {
        fake->setDeviceFormat(c.format);
        DebugLogCapture log;
        try {
            engine->start();
            FAIL() << "start should fail";
        } catch (const AudioEngineError &error) {
            EXPECT_EQ(error.errorCase(), AudioEngineError::Case::noInputDevice);
            EXPECT_EQ(error.localizedDescription(), QStringLiteral("No microphone input device found."));
        }
        EXPECT_EQ(fake->tapInstallCount(), 0);
        EXPECT_EQ(fake->startCount(), 0);
        EXPECT_EQ(log.contains(QStringLiteral("AudioEngine format: ")), c.logsFormat);
    }
    EXPECT_EQ(AudioEngineError(AudioEngineError::Case::converterCreationFailed).localizedDescription(),
              QStringLiteral("Failed to create audio format converter."));
}

TEST_F(AudioEngineTest, PrewarmPreparesOnlyWithADeviceAndWhileIdle)
{
    DebugLogCapture log;
    // prewarm prepares once when idle with a device, does nothing while running, and only logs a
    // skip when the device is absent.
    engine->prewarm();
    EXPECT_EQ(fake->prepareCount(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("AudioEngine prewarmed (48000Hz, 2ch)")));

    engine->start();
    const int afterStart = fake->prepareCount();
    engine->prewarm();
    EXPECT_EQ(fake->prepareCount(), afterStart);
    engine->stop();

    fake->setAbsent();
    engine->prewarm();
    EXPECT_EQ(fake->prepareCount(), afterStart);
    EXPECT_TRUE(log.contains(QStringLiteral("AudioEngine prewarm skipped: no input device")));
}

TEST_F(AudioEngineTest, AGainSurvivesStopButTheGateStartsClosedAgain)
{
    makeEngine({16000, 1});
    engine->start();
    auto stream = engine->stream();
    engine->flushBuffer();
    std::vector<float> quiet(1600);
    for (size_t i = 0; i < quiet.size(); ++i)
        quiet[i] = (i % 2 ? -0.01f : 0.01f);
    // Five quiet buffers raise the gain above 1.2, and stop keeps that gain.
    for (int i = 0; i < 5; ++i)
        fake->deliver(quiet.data(), 1600);
    const float gain = engine->agcGain();
    EXPECT_GT(gain, 1.2f);
    engine->stop();
    EXPECT_FLOAT_EQ(engine->agcGain(), gain);

    engine->start();
    auto next = engine->stream();
    engine->flushBuffer();
    fake->deliver(quiet.data(), 1600);
    engine->stop();
    const auto chunks = drain(*next);
    ASSERT_FALSE(chunks.empty());
    const auto samples = samplesOf(chunks[0]);
    // The first sample passes a gate that opened only halfway.
    const float firstFiltered = 0.97f * 0.01f;
    EXPECT_NEAR(samples[0] / 32767.0f, firstFiltered * engine->agcGain() * 0.5f, 2e-4);
}

TEST_F(AudioEngineTest, BuffersOutsideACaptureAreIgnored)
{
    const auto buffer = constant(4096, 2, 0.3f);
    // deliver returns false when no tap is installed, both before a start and after a stop.
    EXPECT_FALSE(fake->deliver(buffer.data(), 4096)); // no tap
    engine->start();
    engine->stop();
    EXPECT_FALSE(fake->deliver(buffer.data(), 4096));
    EXPECT_EQ(engine->audioLevel(), 0.0f);
}

TEST(FakeAudioInputTest, ReadsAWavFileItWasGiven)
{
    // 3 frames of 16-bit stereo at 8 kHz.
    QByteArray wav;
    auto put32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    auto put16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav.append("RIFF");
    // The RIFF size is the 36 header bytes after the size field plus 12 data bytes. The data is 3
    // frames × 2 channels × 2 bytes.
    put32(36 + 12);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(2);
    put32(8000);
    put32(8000 * 4);
    put16(4);
    put16(16);
    wav.append("data");
    put32(12);
    for (qint16 v : {16384, -16384, 0, 8192, 32767, -32768})
        put16(quint16(v));
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(wav);
    file.close();
    const auto signal = FakeAudioInput::readWav(file.fileName());
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->format.sampleRate, 8000);
    EXPECT_EQ(signal->format.channelCount, 2);
    EXPECT_EQ(signal->frames(), 3);
    // 16384 / 32768 gives 0.5 and -32768 gives -1.0, which fits a scale of 32768.
    EXPECT_FLOAT_EQ(signal->samples[0], 0.5f);
    EXPECT_FLOAT_EQ(signal->samples[5], -1.0f);
}
