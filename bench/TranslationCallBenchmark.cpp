// The translated call's uplink:
// - framing and resampling: 48 kHz stereo float capture to 1280-byte 16 kHz frames, the work the
//   capture thread does per second of audio ("realtime_x": seconds of audio per second of work,
//   one core);
// - capture to first frame: from a buffer entering the capture tap (a fake microphone) to its
//   first frame arriving at the fake call backend over the loopback socket ("median_ms").
#include "Utilities/DebugLog.h"
#include "Core/AudioFormatConverter.h"
#include "Core/Pcm16.h"
#include "Core/TranslationCallAudio.h"
#include "Core/TranslationCallSession.h"
#include "Core/UplinkFramer.h"
#include "fakes/FakeCallBackend.h"
#include "support/FakeAudioInput.h"
#include "support/RecordingAudioOutputStream.h"
#include "support/RunSync.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <vector>

using namespace std::chrono_literals;

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void BM_UplinkFramingPerSecondOfAudio(benchmark::State &state)
{
    const AudioInputFormat format{48000, 2};
    const FakeAudioInput::Signal second = FakeAudioInput::tone(440, 1.0, format, 0.5f);
    constexpr qsizetype bufferFrames = TranslationCallAudio::kTapBufferFrames;
    auto converter = AudioFormatConverter::create(format);
    UplinkFramer framer;
    std::vector<float> converted;
    QByteArray pcm;
    qsizetype frames = 0;
    for (auto _ : state) {
        for (qsizetype at = 0; at < second.frames(); at += bufferFrames) {
            AudioInputBuffer buffer;
            buffer.samples = second.samples.data() + at * format.channelCount;
            buffer.frameCount = std::min(bufferFrames, second.frames() - at);
            buffer.channelCount = format.channelCount;
            buffer.sampleRate = format.sampleRate;
            converter->convert(buffer, AudioFormatConverter::outputCapacity(buffer.frameCount, format.sampleRate), converted);
            pcm.clear();
            appendPcm16(converted, pcm);
            frames += framer.push(pcm).size();
        }
    }
    benchmark::DoNotOptimize(frames);
    state.counters["realtime_x"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UplinkFramingPerSecondOfAudio)->Unit(benchmark::kMicrosecond);

// Forwards to a fake microphone the benchmark keeps.
class Mic final : public AudioInput {
public:
    explicit Mic(FakeAudioInput *input) : m_input(input) {}
    AudioInputFormat deviceFormat() const override { return m_input->deviceFormat(); }
    void installTap(qsizetype frames, Tap tap) override { m_input->installTap(frames, std::move(tap)); }
    void removeTap() override { m_input->removeTap(); }
    void prepare() override {}
    void start() override { m_input->start(); }
    void stop() override { m_input->stop(); }

private:
    FakeAudioInput *m_input;
};

void BM_CaptureToFirstFrame(benchmark::State &state)
{
    fakes::FakeCallBackend backend;
    const QString id = QStringLiteral("tr_bench");
    TranslationCallSession session(id);
    session.connect();
    if (!testing_support::waitUntil([&] { return session.isOpen(); })) {
        state.SkipWithError("no socket");
        return;
    }
    FakeAudioInput input(AudioInputFormat{48000, 2});
    TranslationCallAudio audio(&session, std::make_unique<Mic>(&input), std::make_unique<RecordingAudioOutputStream>());
    audio.start();
    // 4096 frames at 48 kHz: 1365 samples, always at least one whole frame.
    const FakeAudioInput::Signal buffer = FakeAudioInput::tone(440, 4096 / 48000.0, {48000, 2});
    std::vector<double> latencies;
    QElapsedTimer clock;
    double arrivedAt = -1;
    QObject::connect(&backend, &fakes::FakeCallBackend::translationFrameReceived, &backend,
                     [&](const QString &, const fakes::EventFrame &) {
                         if (arrivedAt < 0)
                             arrivedAt = double(clock.nsecsElapsed()) / 1e6;
                     });
    for (auto _ : state) {
        arrivedAt = -1;
        clock.start();
        input.deliver(buffer.samples.data(), buffer.frames());
        testing_support::waitUntil([&] { return arrivedAt >= 0; }, 5s);
        // Let the rest of the buffer's frames arrive before the next one.
        QEventLoop settle;
        QTimer::singleShot(5, &settle, &QEventLoop::quit);
        settle.exec();
        state.SetIterationTime(arrivedAt / 1000.0);
        latencies.push_back(arrivedAt);
    }
    audio.stop();
    state.counters["median_ms"] = median(latencies);
}
BENCHMARK(BM_CaptureToFirstFrame)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/talwen-bench-XXXXXX"));
    setDebugLogPathForTesting(scratch.path() + QStringLiteral("/talwen-debug.log"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
