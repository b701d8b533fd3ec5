// The translated call's uplink:
// - framing and resampling: 48 kHz stereo float capture to 1280-byte 16 kHz frames, the work the
//   capture thread does per second of audio ("realtime_x": seconds of audio per second of work,
//   one core);
// - capture to first frame: from a buffer entering the capture tap (a fake microphone) to its
//   first frame arriving at the fake call backend over the loopback socket ("median_ms").
// - the caption stream of a long call: the shown page gets 1,000 captions of both parties, each
//   growing through interim results before its translation and its end; per update the model
//   change, the layout and the repaint of the visible part against a 16 ms frame ("median_ms",
//   "p99_ms", "worst_ms"), and the resident memory per 1,000 captions ("rss_mb_per_1000").
#include "BenchMain.h"
#include "Utilities/DebugLog.h"
#include "Core/AudioFormatConverter.h"
#include "Core/Pcm16.h"
#include "Core/TranslationCallAudio.h"
#include "Core/TranslationCallSession.h"
#include "Core/UplinkFramer.h"
#include "UI/Main/Pages/TranslationCall/TranslationCallPreview.h"
#include "UI/Main/Pages/TranslationCallPage.h"
#include "fakes/FakeCallBackend.h"
#include "support/FakeAudioInput.h"
#include "support/RecordingAudioOutputStream.h"
#include "support/RunSync.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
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

void BM_CaptionStreamThousandCaptions(benchmark::State &state)
{
    const int captions = int(state.range(0));
    for (auto _ : state) {
        TranslationCallModel::Dependencies deps;
        deps.makeAudioInput = [] { return std::unique_ptr<AudioInput>(); };
        deps.makeAudioOutput = [] { return std::unique_ptr<AudioOutputStream>(); };
        TranslationCallPage page(new TranslationCallModel(deps));
        page.model()->setPhoneDigits(QStringLiteral("812345678"));
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.resize(1000, 700);
        page.show();
        TranslationCallPreview::show(*page.model(), TranslationCallModel::Phase::active,
                                     TranslationCallSession::Phase::connected);
        QCoreApplication::processEvents();
        const double rssBefore = residentMegabytes();

        std::vector<double> updates;
        QElapsedTimer clock;
        const auto measure = [&](const QJsonObject &message) {
            clock.start();
            TranslationCallPreview::receive(*page.model(), message);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            page.captionScroll()->viewport()->repaint();
            updates.push_back(clock.nsecsElapsed() / 1e6);
        };
        const QString words = QStringLiteral("我们今天讨论一下项目进度测试环境周三准备好发布计划需要确认客户反馈问题已经修复了吗");
        for (int i = 0; i < captions; ++i) {
            const char *role = i % 2 ? "user" : "target";
            const qint64 at = 1000 + i;
            const QString text = words.left(10 + i % 30);
            for (int step = 1; step <= 3; ++step)
                measure(QJsonObject{{"type", "caption"}, {"role", role}, {"original", text.left(int(text.size()) * step / 3)},
                                    {"interim", true}, {"done", false}, {"at", at}});
            measure(QJsonObject{{"type", "caption"}, {"role", role}, {"original", text}, {"interim", false},
                                {"translation", QStringLiteral("The translation of caption %1").arg(i)}, {"done", true}, {"at", at}});
        }
        QCoreApplication::processEvents();
        const double rssAfter = residentMegabytes();

        std::sort(updates.begin(), updates.end());
        state.counters["updates"] = double(updates.size());
        state.counters["median_ms"] = updates.at(updates.size() / 2);
        state.counters["p99_ms"] = updates.at(updates.size() * 99 / 100);
        state.counters["worst_ms"] = updates.back();
        state.counters["over_16ms"] = double(std::count_if(updates.begin(), updates.end(), [](double ms) { return ms > 16; }));
        state.counters["rss_mb_per_1000"] = (rssAfter - rssBefore) * 1000.0 / captions;
    }
}
// 1,000 captions as asked; ctest runs the short one.
BENCHMARK(BM_CaptionStreamThousandCaptions)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
