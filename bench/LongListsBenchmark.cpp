// The two long lists of past work as the user opens and scrolls them: the AI call page's task list
// with 500 tasks and the meeting history sheet with 300 meetings. "first_paint_ms" runs from
// building the view to its first complete paint (layout included); then the list is scrolled from
// top to bottom 40 px per frame, each frame timed from the scroll through the layout and the
// repaint of the visible part ("frame_median_ms", "frame_worst_ms", against a 16 ms frame).
#include "BenchMain.h"
#include "App/AppState.h"
#include "Core/MeetingCoordinator.h"
#include "Core/MeetingStore.h"
#include "Core/OutboundTaskStore.h"
#include "Models/MeetingDocument.h"
#include "Models/MeetingSegment.h"
#include "Platform/UserDefaults.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/Pages/AIOutboundPage.h"
#include "UI/Meeting/MeetingHistoryView.h"
#include "Utilities/DebugLog.h"
#include "support/WiredAppState.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <ctime>

#include <algorithm>
#include <vector>

namespace {

// Each scroll frame moves the bar by this many pixels, so a list whose scroll range is 1,000 px
// takes 25 frames to reach the bottom.
constexpr int kScrollStep = 40;

// Converts the elapsed nanoseconds to fractional milliseconds, for example 2,500,000 ns to 2.5 ms,
// so sub-millisecond frames are not rounded to zero.
double millisSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The main thread's own time: what a loaded machine adds by preempting it is in the wall-clock
// figures only.
double threadCpuMilliseconds()
{
    timespec now{};
    // Reads the CPU time this thread alone has used, so time the scheduler spends running other
    // work does not count.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds are joined into milliseconds, for example 2 s and 500,000 ns give
    // 2000.5 ms.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Flushes layout requests both before and after handling events, because handling them can post
// new layout requests; repaint() then paints at once, so the paint falls inside the caller's
// timing.
void settleAndPaint(QWidget &widget)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget.repaint();
}

// Scrolls from top to bottom and reports the frames.
void scrollThrough(benchmark::State &state, QScrollArea &scroll)
{
    QScrollBar *bar = scroll.verticalScrollBar();
    std::vector<double> frames;
    bar->setValue(0);
    // The loop stops once the bar reaches its maximum; clamping the step below keeps the last step
    // from overshooting, so the loop always ends.
    while (bar->value() < bar->maximum()) {
        QElapsedTimer frame;
        frame.start();
        // Each frame is timed from the value change through flushing the layout, handling events
        // and a synchronous repaint of the visible viewport.
        bar->setValue(std::min(bar->maximum(), bar->value() + kScrollStep));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        scroll.viewport()->repaint();
        frames.push_back(millisSince(frame));
    }
    // A list that fits its viewport has a maximum of 0 and yields no frames, so there is nothing
    // to report.
    if (frames.empty()) {
        state.SkipWithError("the list did not scroll");
        return;
    }
    std::sort(frames.begin(), frames.end());
    state.counters["frames"] = double(frames.size());
    // With an even count this takes the upper middle value, for example index 2 of 4 frames.
    state.counters["frame_median_ms"] = frames.at(frames.size() / 2);
    state.counters["frame_worst_ms"] = frames.back();
    state.counters["frames_over_16ms"] = double(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16; }));
}

QList<OutboundTask> manyTasks(int count)
{
    // Tasks past the first ten cycle through these six statuses by index modulo six.
    static const OutboundTask::Status finished[] = {OutboundTask::Status::done, OutboundTask::Status::failed,
                                                    OutboundTask::Status::uncertain, OutboundTask::Status::partial,
                                                    OutboundTask::Status::cancelled, OutboundTask::Status::needsDecision};
    static const char *languages[] = {"zh", "en", "ja", "pt-BR"};
    const ReferenceDate now = ReferenceDate::now();
    QList<OutboundTask> tasks;
    for (int i = 0; i < count; ++i) {
        OutboundTask task;
        task.id = QUuid::createUuid();
        // Every seventh task gets a long title, so some rows need more room than others.
        task.title = i % 7 == 0 ? QStringLiteral("第%1个任务：给牙科诊所打电话，把下周二上午的洗牙预约改到周四下午三点以后，"
                                                  "如果周四没有空位就问问周五，并确认费用是否有变化").arg(i)
                                : QStringLiteral("第%1个任务：确认明天上午十点的预约").arg(i);
        task.phoneNumber = QStringLiteral("+86 138 %1").arg(10000000 + i);
        // The first four tasks are calling, the next six pending, and the rest finished; for
        // example, task 12 gets finished[0], done.
        task.status = i < 4 ? OutboundTask::Status::calling : i < 10 ? OutboundTask::Status::pending : finished[i % 6];
        task.createdAt = now.addingSeconds(-60.0 * i);
        // Pending tasks are left without a call time.
        if (task.status != OutboundTask::Status::pending)
            task.calledAt = task.createdAt;
        // Every third task carries a plan whose language cycles through the four codes.
        if (i % 3 == 0) {
            OutboundPlan plan;
            plan.language = QString::fromLatin1(languages[i % 4]);
            task.plan = plan;
        }
        tasks << task;
    }
    return tasks;
}

void BM_TaskListOpenAndScroll(benchmark::State &state)
{
    QTemporaryDir dir;
    UserDefaults stateDefaults(dir.filePath(QStringLiteral("state.json")));
    AppState appState(stateDefaults);
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    OutboundTaskStore::Environment environment;
    environment.makeSocket = {};
    OutboundTaskStore store(defaults, environment);
    // The store is filled once, before timing, so each iteration measures only the page.
    store.setTasks(manyTasks(int(state.range(0))));

    for (auto _ : state) {
        const double cpuStart = threadCpuMilliseconds();
        QElapsedTimer open;
        open.start();
        AIOutboundPage::Environment pageEnvironment;
        pageEnvironment.store = &store;
        // The list alone: the planning chat beside it has benchmarks of its own.
        pageEnvironment.makeChat = [](OutboundTaskStore &, AppState &, QWidget *parent) { return new QWidget(parent); };
        AIOutboundPage page(appState, pageEnvironment);
        // Where the first paint goes: building the page (and its first refresh), laying it out
        // when shown, painting.
        state.counters["build_ms"] = millisSince(open);
        page.resize(1180, 712);
        page.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Layout time is the elapsed total minus the build time recorded above.
        state.counters["layout_ms"] = millisSince(open) - state.counters["build_ms"];
        page.repaint();
        state.counters["first_paint_ms"] = millisSince(open);
        // Same span as first_paint_ms but on the thread's CPU clock, so the two can be compared
        // under load.
        state.counters["cpu_first_paint_ms"] = threadCpuMilliseconds() - cpuStart;
        scrollThrough(state, *page.taskScroll());
    }
}
BENCHMARK(BM_TaskListOpenAndScroll)->Arg(20)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MeetingHistoryOpenAndScroll(benchmark::State &state)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    testing_support::WiredAppState appState(defaults);
    const QString user = QStringLiteral("bench-history");
    // A fixed start time makes the saved history the same on every run; each meeting starts one
    // hour before the previous one.
    const QDateTime start(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < int(state.range(0)); ++i) {
        MeetingDocument meeting(QStringLiteral("en"));
        meeting.setTitle(i % 5 == 0 ? QStringLiteral("第%1次周会：项目进度、测试环境、发布计划与客户反馈的逐条讨论和后续安排").arg(i)
                                    : QStringLiteral("第%1次周会").arg(i));
        meeting.setStartedAt(start.addSecs(-3600LL * i));
        // Durations vary between 17 s and about 89 minutes, so the rows do not all look the same.
        meeting.setDurationSeconds(60.0 * (i % 90) + 17);
        for (int s = 0; s < 3; ++s)
            meeting.appendSegment(new MeetingSegment(QString::number(s), QStringLiteral("zh"), QStringLiteral("大家好"), 0, 0, true));
        // Saved under the user that the coordinator loads from below.
        MeetingStore::save(meeting, user);
    }
    MeetingCoordinator coordinator;
    appState.setUserId(user);
    coordinator.bind(&appState, nullptr);
    coordinator.reloadHistoryForCurrentUser();
    // All saved meetings must load, otherwise the scroll would measure a shorter list.
    if (coordinator.history().size() != state.range(0)) {
        state.SkipWithError("the history did not load");
        return;
    }

    for (auto _ : state) {
        const double cpuStart = threadCpuMilliseconds();
        QElapsedTimer open;
        open.start();
        // The view is built inside the timed span, so first_paint_ms includes its construction.
        MeetingHistoryView view(&coordinator, {});
        view.resize(520, 640);
        view.show();
        settleAndPaint(view);
        state.counters["first_paint_ms"] = millisSince(open);
        state.counters["cpu_first_paint_ms"] = threadCpuMilliseconds() - cpuStart;
        // Takes the first scroll area found among the view's children.
        auto *scroll = view.findChild<QScrollArea *>();
        if (!scroll) {
            state.SkipWithError("no scroll area");
            return;
        }
        scrollThrough(state, *scroll);
    }
}
BENCHMARK(BM_MeetingHistoryOpenAndScroll)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Animations are frozen before any benchmark runs, so animation timers do not add to the
    // measured frames.
    return runBenchmarks<QApplication>(argc, argv, [] { UiAnimation::setFrozen(true); });
}
