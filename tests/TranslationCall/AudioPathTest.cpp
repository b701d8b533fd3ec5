// The call's audio path: uplink framing, the jitter buffer, the playback queue, and the pipeline
// between a fake microphone, the session and a recording speaker.
#include "Core/JitterBuffer.h"
#include "Core/Pcm16.h"
#include "Core/TranslationCallAudio.h"
#include "Core/TranslationCallSession.h"
#include "Core/UplinkFramer.h"
#include "Platform/PlaybackQueue.h"
#include "TranslationCall/TranslationCallSupport.h"
#include "fakes/FakeCallBackend.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>

using testing_support::waitUntil;
using translation_call::ForwardingAudioInput;
using translation_call::pattern;

namespace {

TEST(Pcm16Test, RoundsAndClips)
{
    // Samples scale by 32768 and round to nearest: 0.5 gives 16384, 0.4/32768 gives 0, 0.6/32768
    // gives 1. Values beyond the int16 range clip, and NaN becomes 0.
    const std::vector<std::pair<float, qint16>> cases{
        {0.5f, 16384}, {1.0f, 32767}, {-1.0f, -32768}, {2.0f, 32767}, {-3.0f, -32768},
        {std::nanf(""), 0}, {0.4f / 32768.0f, 0}, {0.6f / 32768.0f, 1}, {-0.6f / 32768.0f, -1},
    };
    std::vector<float> samples;
    for (const auto &c : cases)
        samples.push_back(c.first);
    // The leading byte checks that samples are appended after existing contents, two little-endian
    // bytes each.
    QByteArray pcm("x");
    appendPcm16(samples, pcm);
    ASSERT_EQ(pcm.size(), 1 + qsizetype(cases.size()) * 2);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(qFromLittleEndian<qint16>(pcm.constData() + 1 + 2 * i), cases[i].second) << i;
}

TEST(UplinkFramerTest, CutsExactFramesAndKeepsTheRest)
{
    struct Case {
        std::vector<qsizetype> pushes;
        std::vector<size_t> framesAfterEach;
        qsizetype left;
    };
    // A frame is 1280 bytes. 700 + 700 = 1400 gives one frame and 120 left over; 3845 gives three
    // frames and 5 left. An empty push yields nothing.
    const std::vector<Case> cases{
        {{700, 700}, {0, 1}, 120},
        {{1280}, {1}, 0},
        {{1279, 1}, {0, 1}, 0},
        {{3840 + 5}, {3}, 5},
        {{0, 10}, {0, 0}, 10},
    };
    for (const Case &c : cases) {
        UplinkFramer framer;
        QByteArray all;
        QList<QByteArray> frames;
        for (size_t i = 0; i < c.pushes.size(); ++i) {
            // Each push continues at the offset already pushed, so the joined frames can be
            // compared with everything pushed, in order.
            const QByteArray bytes = pattern(c.pushes[i], int(all.size()));
            all += bytes;
            const auto out = framer.push(bytes);
            EXPECT_EQ(size_t(out.size()), c.framesAfterEach[i]) << "push " << i;
            frames += out;
        }
        EXPECT_EQ(framer.pendingBytes(), c.left);
        for (const QByteArray &frame : frames)
            EXPECT_EQ(frame.size(), 1280);
        // In order, nothing lost or repeated.
        EXPECT_EQ(frames.isEmpty() ? QByteArray() : frames.join(), all.left(all.size() - c.left));
    }
}

TEST(JitterBufferTest, PrimesCutsChunksAndCapsWithWholeSamples)
{
    struct Step {
        qsizetype bytes;
        int chunks;
        qsizetype left;
        qsizetype dropped = 0;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    // Output starts once 4800 bytes are pending and then comes in 1920-byte chunks. For example,
    // 4800 gives 2 chunks with 960 left, and 960 + 1000 gives 1 chunk with 40 left. Beyond 32000
    // bytes the oldest pending bytes go: 4000 + 30000 drops 2000. The new message itself is kept,
    // so 1000 + 40000 drops only the old 1000. Drops round up to an even count: an excess of 1
    // drops 2, and 3 pending plus the new first byte drops 4.
    const std::vector<Case> cases{
        {"primeAt4800", {{4799, 0, 4799}, {1, 2, 960}, {1000, 1, 40}}},
        {"capDropsTheOldest", {{4000, 0, 4000}, {30000, 16, 1280, 2000}}},
        {"oneLongMessageStaysWhole", {{1000, 0, 1000}, {40000, 20, 1600, 1000}}},
        {"anOddExcessDropsOneMore", {{4001, 0, 4001}, {28000, 16, 1279, 2}}},
        {"anOddPendingDroppedWholeTakesTheNewFirstByte", {{3, 0, 3}, {40000, 20, 1599, 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        JitterBuffer buffer;
        QByteArray stream; // everything pushed, for the alignment check
        for (const Step &step : c.steps) {
            const QByteArray bytes = pattern(step.bytes, int(stream.size()));
            stream += bytes;
            const auto result = buffer.push(bytes);
            EXPECT_EQ(result.chunks.size(), step.chunks);
            EXPECT_EQ(buffer.pendingBytes(), step.left);
            EXPECT_EQ(result.droppedBytes, step.dropped);
            for (const QByteArray &chunk : result.chunks)
                EXPECT_EQ(chunk.size(), 1920);
            // What plays is a whole number of samples after the stream's start.
            if (!result.chunks.isEmpty()) {
                // The first chunk must start at an even offset in the stream, so no 16-bit sample
                // is split by a drop.
                const qsizetype offset = stream.indexOf(result.chunks.first());
                EXPECT_EQ(offset % 2, 0);
            }
        }
    }
}

TEST(JitterBufferTest, ResetWaitsForPrimingAgain)
{
    JitterBuffer buffer;
    EXPECT_EQ(buffer.push(QByteArray(4800, 'a')).chunks.size(), 2);
    EXPECT_EQ(buffer.push(QByteArray(1920, 'a')).chunks.size(), 1);
    buffer.reset();
    // After reset, 1920 bytes are below the 4800 priming mark again; 1920 + 2880 reaches it and
    // gives two chunks.
    EXPECT_EQ(buffer.push(QByteArray(1920, 'a')).chunks.size(), 0);
    EXPECT_EQ(buffer.push(QByteArray(2880, 'a')).chunks.size(), 2);
}

TEST(PlaybackQueueTest, DropsTheOldestWholeChunksBeyondItsLimit)
{
    PlaybackQueue queue(4000);
    EXPECT_EQ(queue.push(pattern(1920, 0)), 0);
    EXPECT_EQ(queue.push(pattern(1920, 1)), 0);
    EXPECT_EQ(queue.take(100).size(), 100);
    // 3740 + 1920 > 4000: the rest of the first chunk goes, the second stays whole.
    EXPECT_EQ(queue.push(pattern(1920, 2)), 1820);
    EXPECT_EQ(queue.size(), 3840);
    // Asking for more than is queued returns all 3840 bytes.
    EXPECT_EQ(queue.take(3841), pattern(1920, 1) + pattern(1920, 2));
    EXPECT_TRUE(queue.isEmpty());
    // A chunk larger than the limit is kept on its own.
    queue.push(pattern(10, 0));
    // The 10-byte chunk is dropped, but the 5000-byte chunk alone exceeds the 4000 limit and is
    // still kept.
    EXPECT_EQ(queue.push(pattern(5000, 0)), 10);
    EXPECT_EQ(queue.size(), 5000);
}

// A pipeline between a fake microphone, a session on the fake backend and a recording speaker.
class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session connects to the fixture's fake backend under callId; every test needs it
        // open before building a pipeline.
        session = std::make_unique<TranslationCallSession>(callId);
        session->connect();
        ASSERT_TRUE(waitUntil([&] { return session->isOpen(); }));
    }

    std::unique_ptr<TranslationCallAudio> makeAudio()
    {
        auto audio = std::make_unique<TranslationCallAudio>(session.get(), std::make_unique<ForwardingAudioInput>(mic),
                                                            std::make_unique<RecordingAudioOutputStream>(speaker));
        // The QPointer turns into null when the pipeline is destroyed, so audio arriving after
        // destruction is ignored by the callback.
        QPointer<TranslationCallAudio> weak(audio.get());
        session->setOnAudioReceived([weak](const QByteArray &data) {
            if (weak)
                weak->enqueueDownstream(data);
        });
        return audio;
    }

    qsizetype uplinkBytes() const
    {
        qsizetype n = 0;
        // Only binary frames are counted as audio; other frames contribute nothing.
        for (const auto &frame : backend.translationFramesReceived(callId))
            n += frame.binary ? frame.data.size() : 0;
        return n;
    }

    const QString callId = QStringLiteral("tr_77");
    fakes::FakeCallBackend backend;
    std::unique_ptr<TranslationCallSession> session;
    // The microphone delivers 48 kHz stereo, so the pipeline must convert it to 16 kHz mono Int16.
    // At that rate a 1280-byte frame is 640 samples, or 40 ms.
    std::shared_ptr<FakeAudioInput> mic = std::make_shared<FakeAudioInput>(AudioInputFormat{48000, 2});
    std::shared_ptr<RecordingAudioOutputStream::Log> speaker = std::make_shared<RecordingAudioOutputStream::Log>();
};

TEST_F(PipelineTest, MicrophoneAudioGoesUpInFramesOf1280Bytes)
{
    auto audio = makeAudio();
    audio->start();
    // A second start is ignored: one tap, one microphone start and one speaker start.
    audio->start(); // once
    EXPECT_EQ(mic->tapInstallCount(), 1);
    EXPECT_EQ(mic->startCount(), 1);
    EXPECT_EQ(speaker->starts, 1);
    EXPECT_EQ(mic->requestedBufferFrames(), 1024);

    // One second of a loud tone at 48 kHz stereo: about 16,000 samples arrive, clipped and whole.
    mic->play(FakeAudioInput::tone(1000, 1.0, {48000, 2}, 1.5f), 1024);
    // 24 frames are 30720 bytes, or 15360 samples, just under the roughly 16000 that one second
    // yields.
    ASSERT_TRUE(waitUntil([&] { return uplinkBytes() >= 24 * 1280; }));
    const auto frames = backend.translationFramesReceived(callId);
    for (const auto &frame : frames) {
        ASSERT_TRUE(frame.binary);
        ASSERT_EQ(frame.data.size(), 1280);
    }
    qint16 peak = 0;
    for (const auto &frame : frames)
        for (qsizetype i = 0; i < frame.data.size(); i += 2)
            peak = std::max<qint16>(peak, qFromLittleEndian<qint16>(frame.data.constData() + i));
    EXPECT_EQ(peak, 32767);
    EXPECT_LT(audio->pendingUplinkBytes(), 1280);

    // Stop undoes everything start did: it removes the tap, stops the microphone and speaker,
    // detaches the session's receiver and discards the partial frame.
    audio->stop();
    EXPECT_EQ(mic->tapsInstalled(), 0);
    EXPECT_FALSE(mic->running());
    EXPECT_FALSE(speaker->running);
    EXPECT_FALSE(session->hasAudioReceiver());
    EXPECT_EQ(audio->pendingUplinkBytes(), 0);
    audio->stop(); // nothing more
}

TEST_F(PipelineTest, FarEndAudioPlaysAfterPrimingInChunks)
{
    auto audio = makeAudio();
    // Nothing is enqueued before start, so this buffer neither plays nor counts toward priming.
    audio->enqueueDownstream(QByteArray(4800, 'x')); // before start: dropped
    EXPECT_FALSE(audio->isPrimed());

    audio->start();
    // The second push's offset continues the first, so the two chunks played equal the first 3840
    // bytes of one pattern, with 960 of the 4800 left pending.
    backend.pushTranslation(callId, fakes::EventFrame::binaryFrame(pattern(4799)));
    backend.pushTranslation(callId, fakes::EventFrame::binaryFrame(pattern(1, 4799)));
    ASSERT_TRUE(waitUntil([&] { return speaker->written.size() == 2; }));
    EXPECT_EQ(speaker->written.join(), pattern(3840));
    EXPECT_EQ(audio->pendingDownlinkBytes(), 960);

    // A restart primes again.
    audio->stop();
    audio->start();
    // 4000 bytes after a restart are below 4800; the following 800 reach it and release two
    // chunks.
    audio->enqueueDownstream(QByteArray(4000, 'y'));
    EXPECT_TRUE(speaker->written.isEmpty());
    audio->enqueueDownstream(QByteArray(800, 'y'));
    EXPECT_EQ(speaker->written.size(), 2);
    audio->stop();
    audio->enqueueDownstream(QByteArray(4800, 'z'));
    EXPECT_FALSE(audio->isPrimed());
}

TEST_F(PipelineTest, FailedStartsReleaseWhatTheyOpened)
{
    {
        // The speaker refuses after the microphone opened: no capture stays behind.
        speaker->failuresLeft = 1;
        auto audio = makeAudio();
        try {
            audio->start();
            FAIL() << "start should throw";
        } catch (const TranslationCallAudio::AudioError &error) {
            EXPECT_TRUE(error.description().startsWith(QStringLiteral("Audio: "))) << error.description().toStdString();
        }
        EXPECT_EQ(mic->tapsInstalled(), 0);
        EXPECT_FALSE(mic->running());
        // The same pipeline does not retry after a failure, so the microphone's start count stays
        // at 1.
        audio->start(); // a failed pipeline stays failed
        EXPECT_EQ(mic->startCount(), 1);
    }
    {
        // The microphone's own start fails, so the speaker must not be left running.
        mic->failNextStarts(1);
        auto audio = makeAudio();
        EXPECT_THROW(audio->start(), TranslationCallAudio::AudioError);
        EXPECT_EQ(mic->tapsInstalled(), 0);
        EXPECT_FALSE(speaker->running);
    }
    {
        mic->setAbsent();
        auto audio = makeAudio();
        try {
            audio->start();
            FAIL() << "start should throw";
        } catch (const TranslationCallAudio::AudioError &error) {
            EXPECT_TRUE(error.description().startsWith(QStringLiteral("Audio: cannot create converter from ")));
            // The error names the source format and the 16 kHz mono Int16 target.
            EXPECT_TRUE(error.description().endsWith(QStringLiteral(" → 16000 Hz, 1 ch, Int16")));
        }
        // The tap count adds up over the fixture's single microphone across all three blocks.
        EXPECT_EQ(mic->tapInstallCount(), 2);
    }
}

TEST_F(PipelineTest, DestroyingARunningPipelineStopsTheCaptureThreadFirst)
{
    auto audio = makeAudio();
    audio->start();
    // Buffers keep coming from the capture thread while the pipeline goes away.
    mic->playOnThread(FakeAudioInput::tone(440, 2.0, {48000, 2}), 480);
    ASSERT_TRUE(waitUntil([&] { return uplinkBytes() > 0; }));
    // The pipeline is destroyed while the player thread still delivers 480-frame buffers. The
    // checks after joinPlayer show that destruction alone removed the tap and stopped the
    // microphone.
    audio.reset();
    mic->joinPlayer();
    EXPECT_EQ(mic->tapsInstalled(), 0);
    EXPECT_FALSE(mic->running());
    QCoreApplication::processEvents(); // frames queued before the end are dropped with the pipeline
}

} // namespace
