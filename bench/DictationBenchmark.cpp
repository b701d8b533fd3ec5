// The two latencies of a dictation that a user feels, on loopback fakes:
// - stop to paste: from stop() to the posted Control+V, with a recognition service that goes
//   quiet at once; "overhead_ms" is what we add beyond the floor the waits of the design set.
// - start to "Recording started (audio buffering)": with a prewarmed engine and a cached key. The
//   line is written inside start() before it returns; "to_recording_ms" is the time until the
//   recording flag is raised just before the line, the iteration time until start() returned.
#include "BenchMain.h"
#include "Utilities/DebugLog.h"
#include "Platform/AudioInput.h"
#include "support/DictationRig.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <vector>

using namespace std::chrono_literals;
using namespace testing_support;

namespace {

double msSince(const QElapsedTimer &clock) { return double(clock.nsecsElapsed()) / 1e6; }

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// arg 0: polish and arg 1: translate, the backend answering on loopback; the floor is the 0.5 s
// of quiet and the 50 ms key step. arg 2: direct, the last words arriving at once after the finalize
// request; they are pasted from the batch 300 ms after they came (plus the key step), while the
// stop still waits for the quiet, so that is the floor there.
void BM_StopToPaste(benchmark::State &state)
{
    const auto mode = std::array{TranscriptionMode::polish, TranscriptionMode::translate,
                                 TranscriptionMode::direct}[size_t(state.range(0))];
    const double floorMs = mode == TranscriptionMode::direct ? 300.0 + 50.0 : 500.0 + 50.0;
    DictationRig rig(DictationRig::Time::real);
    rig.state.setSoundEnabled(false);
    rig.socketTiming.reset(); // the standard waits: 0.5 s of quiet
    rig.backend.route("POST", "/polish-plus", fakes::ScriptedResponse::json(200, QJsonObject{{"text", "Polished."}}));
    rig.backend.route("POST", "/translate", fakes::ScriptedResponse::json(200, QJsonObject{{"text", "Traduit."}}));
    if (mode == TranscriptionMode::direct)
        rig.recognition.setScriptAfterFinalize({{0, R"({"tokens":[{"text":" last","is_final":true,"end_ms":9000}]})"}});
    QElapsedTimer clock;
    double pastedAt = -1;
    rig.keys->onPaste = [&] { pastedAt = msSince(clock); };

    std::vector<double> overheads;
    int connection = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = rig.makeSession();
        runSync(session->start(mode));
        if (!rig.waitForConfig(connection)) {
            state.SkipWithError("no connection");
            break;
        }
        if (mode != TranscriptionMode::direct) {
            rig.sendFinal(QStringLiteral("measured words"), 500, connection);
            waitUntil([&] { return rig.state.currentTranscript() == QStringLiteral("measured words"); });
        }
        ++connection;
        pastedAt = -1;
        state.ResumeTiming();

        clock.start();
        runSync(session->stop(), 15s);
        waitUntil([&] { return pastedAt >= 0; }, 5s);
        state.SetIterationTime(pastedAt / 1000.0);
        overheads.push_back(pastedAt - floorMs);
    }
    state.counters["overhead_ms"] = median(overheads);
    state.counters["overhead_max_ms"] = overheads.empty() ? 0 : *std::max_element(overheads.begin(), overheads.end());
}
BENCHMARK(BM_StopToPaste)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);

// arg 0: the fake microphone; arg 1: the desktop's sound system (skipped without an input device).
void BM_StartToRecordingStarted(benchmark::State &state)
{
    DictationRig rig(DictationRig::Time::real);
    if (state.range(0) == 1) {
        auto input = makePlatformAudioInput();
        if (!input->deviceFormat().isUsable()) {
            state.SkipWithError("no audio input device");
            return;
        }
        rig.engine = std::make_shared<AudioEngine>(std::move(input));
    }
    rig.engine->prewarm();
    rig.keyCache.prewarm(rig.state.userKey(), UserPlan::free, TranscriptionMode::direct);
    waitUntil([&] { return rig.keyCache.hasFreshKey(); });

    QElapsedTimer clock;
    double recordingAt = -1;
    QObject::connect(&rig.state, &AppState::isRecordingChanged, [&] {
        if (rig.state.isRecording())
            recordingAt = msSince(clock);
    });
    std::vector<double> toRecording;
    std::vector<double> toReturn;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = rig.makeSession();
        recordingAt = -1;
        state.ResumeTiming();

        clock.start();
        runSync(session->start(TranscriptionMode::direct));
        const double returned = msSince(clock);
        state.SetIterationTime(returned / 1000.0);
        toReturn.push_back(returned);
        toRecording.push_back(recordingAt);

        state.PauseTiming();
        runSync(session->stop(), 15s);
        state.ResumeTiming();
    }
    state.counters["to_recording_ms"] = median(toRecording);
    state.counters["start_returned_ms"] = median(toReturn);
}
BENCHMARK(BM_StartToRecordingStarted)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
