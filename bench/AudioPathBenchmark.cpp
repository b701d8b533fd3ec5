// The per-buffer audio path (48 kHz stereo float → resample → condition → 16-bit chunk) and the
// parsing of one result message of the recognition service.
#include "BenchMain.h"
#include "Utilities/DebugLog.h"
#include "Core/AudioEngine.h"
#include "Core/SonioxMessageParser.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cmath>
#include <mutex>

namespace {

// Captures nothing: the benchmark hands buffers to the tap itself.
class BenchInput final : public AudioInput {
public:
    AudioInputFormat deviceFormat() const override { return {48000, 2}; }
    void installTap(qsizetype, Tap tap) override { m_tap = std::move(tap); }
    void removeTap() override { m_tap = nullptr; }
    void prepare() override {}
    void start() override {}
    void stop() override {}
    void deliver(const AudioInputBuffer &buffer) { m_tap(buffer); }

private:
    Tap m_tap;
};

void BM_AudioBufferPath(benchmark::State &state)
{
    const qsizetype frames = 4096; // 85 ms at 48 kHz
    std::vector<float> samples(size_t(frames * 2));
    for (qsizetype i = 0; i < frames; ++i) {
        const float v = 0.3f * float(std::sin(2 * M_PI * 220 * double(i) / 48000.0));
        samples[size_t(2 * i)] = v;
        samples[size_t(2 * i + 1)] = v * 0.5f;
    }
    auto input = std::make_unique<BenchInput>();
    BenchInput *bench = input.get();
    AudioEngine engine(std::move(input));
    engine.start();
    auto stream = engine.stream();
    engine.flushBuffer();

    const AudioInputBuffer buffer{samples.data(), frames, 2, 48000};
    for (auto _ : state) {
        bench->deliver(buffer); // nobody reads: the full stream drops its oldest chunk each time
    }
    engine.stop();
    const double audioSeconds = double(frames) / 48000.0;
    state.counters["audio_s_per_s"] =
        benchmark::Counter(audioSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AudioBufferPath);

QByteArray resultMessage(bool withFinals)
{
    QByteArray tokens;
    for (int i = 0; i < 20; ++i) {
        const bool isFinal = withFinals && i < 10;
        if (i)
            tokens += ',';
        tokens += "{\"text\":\" word" + QByteArray::number(i) + "\",\"is_final\":" + (isFinal ? "true" : "false")
            + ",\"start_ms\":" + QByteArray::number(1000 + i * 120) + ",\"end_ms\":"
            + QByteArray::number(1100 + i * 120) + ",\"confidence\":0.97,\"language\":\"en\"}";
    }
    return "{\"tokens\":[" + tokens + "],\"final_audio_proc_ms\":900,\"total_audio_proc_ms\":3480}";
}

void BM_ParseResultMessage(benchmark::State &state)
{
    const bool withFinals = state.range(0) != 0;
    const QByteArray message = resultMessage(withFinals);
    for (auto _ : state) {
        SonioxMessageParser parser; // a fresh connection each time, so the finals are new
        auto results = parser.parse(message);
        benchmark::DoNotOptimize(results);
    }
}
// 0: twenty partial tokens; 1: ten finals (one log line) and ten partials.
BENCHMARK(BM_ParseResultMessage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
