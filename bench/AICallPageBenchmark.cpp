// An open task detail of a running call while its transcript grows: 1,000 turns with Chinese text
// and a translation arrive one store update each. Each update is timed from the store's change
// through the page's refresh to the next turn of the event loop (layout and painting included):
// "median_ms" and "worst_ms" per refresh against a 16 ms frame ("store_median_ms" of it is the
// store replacing and saving the task), and "rss_mb_per_1000_turns", the growth of the resident
// memory over the run.
#include "BenchMain.h"
#include "App/AppState.h"
#include "Core/OutboundTaskStore.h"
#include "Platform/UserDefaults.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailWindow.h"
#include "UI/Main/Pages/AIOutboundPage.h"
#include "Utilities/DebugLog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

OutboundTask::Turn chineseTurn(int i)
{
    OutboundTask::Turn turn;
    turn.speaker = i % 2 ? OutboundTask::Speaker::callee : OutboundTask::Speaker::ai;
    turn.text = QStringLiteral("第%1句：您好，我想确认一下明天上午十点的预约是否还有效，如果需要改期请告诉我。").arg(i);
    turn.textTranslated = QStringLiteral("Line %1: Hello, I would like to confirm whether tomorrow's 10 am appointment "
                                         "still stands, and to hear if it needs to move.").arg(i);
    return turn;
}

void BM_DetailRefreshPerTurn(benchmark::State &state)
{
    QTemporaryDir dir;
    UserDefaults stateDefaults(dir.filePath(QStringLiteral("state.json")));
    AppState appState(stateDefaults);
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    OutboundTaskStore::Environment environment;
    environment.makeSocket = {};
    OutboundTaskStore store(defaults, environment);

    OutboundTask task;
    task.id = QUuid::createUuid();
    task.title = QStringLiteral("确认明天上午十点的预约");
    task.phoneNumber = QStringLiteral("+86 138 0013 8000");
    task.status = OutboundTask::Status::calling;
    task.createdAt = ReferenceDate::now();
    task.calledAt = task.createdAt;
    task.connectedAt = task.createdAt;
    store.add(task);

    AIOutboundPage::Environment pageEnvironment;
    pageEnvironment.store = &store;
    AIOutboundPage page(appState, pageEnvironment);
    page.resize(1180, 712);
    page.show();
    page.openDetail(task.id);
    QCoreApplication::processEvents();

    const int turns = int(state.range(0));
    std::vector<double> millis;
    millis.reserve(size_t(turns));
    std::vector<double> storeMillis; // the store's own part: replacing and saving the task
    storeMillis.reserve(size_t(turns));
    std::vector<double> viewMillis; // the open detail's part: the refresh, its layout and paint
    viewMillis.reserve(size_t(turns));
    const double rssBefore = residentMegabytes();
    for (auto _ : state) {
        for (int i = 0; i < turns; ++i) {
            task.transcript.append(chineseTurn(i));
            QElapsedTimer timer;
            timer.start();
            store.update(task);
            const double storeElapsed = double(timer.nsecsElapsed()) / 1e6;
            storeMillis.push_back(storeElapsed);
            page.refreshNow();
            QCoreApplication::processEvents();
            const double elapsed = double(timer.nsecsElapsed()) / 1e6;
            millis.push_back(elapsed);
            viewMillis.push_back(elapsed - storeElapsed);
        }
    }
    const double rssAfter = residentMegabytes();
    std::vector<double> sorted = millis;
    std::sort(sorted.begin(), sorted.end());
    state.counters["median_ms"] = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    std::sort(storeMillis.begin(), storeMillis.end());
    state.counters["store_median_ms"] = storeMillis.empty() ? 0 : storeMillis[storeMillis.size() / 2];
    state.counters["worst_ms"] = sorted.empty() ? 0 : sorted.back();
    state.counters["p99_ms"] = sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100];
    std::sort(viewMillis.begin(), viewMillis.end());
    state.counters["view_median_ms"] = viewMillis.empty() ? 0 : viewMillis[viewMillis.size() / 2];
    state.counters["view_p99_ms"] = viewMillis.empty() ? 0 : viewMillis[viewMillis.size() * 99 / 100];
    state.counters["view_worst_ms"] = viewMillis.empty() ? 0 : viewMillis.back();
    state.counters["over_16ms"] = double(std::count_if(sorted.begin(), sorted.end(), [](double v) { return v > 16; }));
    state.counters["rss_mb_per_1000_turns"] = (rssAfter - rssBefore) * 1000.0 / std::max(1, turns);
}
BENCHMARK(BM_DetailRefreshPerTurn)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv, [] { UiAnimation::setFrozen(true); });
}
