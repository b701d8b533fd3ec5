// The live meeting timeline under a long meeting: a shown timeline that sticks to the bottom gets
// 1,000 (or 5,000) turns of Chinese text (30 to 200 characters, three speakers), each growing
// through partial results before its final text and its translation. Per update: the model change,
// the layout and the repaint of the visible part, against a 16 ms frame ("median_ms", "p99_ms",
// "worst_ms"), and the resident memory the turns add per 1,000 ("rss_mb_per_1000").
// The review of a finished meeting: from creating the timeline over 5,000 turns to its first
// painted frame at the last turn ("first_paint_ms").
#include "BenchMain.h"
#include "Models/MeetingDocument.h"
#include "Models/MeetingSegment.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Meeting/MeetingTimelineView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>

#include <ctime>

#include <algorithm>
#include <vector>

namespace {

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QString chineseText(QRandomGenerator &random, int characters)
{
    static const QString pool = QStringLiteral("我们今天讨论一下项目进度测试环境周三准备好发布计划需要确认客户反馈问题已经修复了吗，。");
    QString text;
    for (int i = 0; i < characters; ++i)
        text += pool.at(random.bounded(int(pool.size())));
    return text;
}

void BM_LiveTimelineThousandTurns(benchmark::State &state)
{
    UiAnimation::setFrozen(true);
    for (auto _ : state) {
        QRandomGenerator random(7);
        auto document = std::make_unique<MeetingDocument>(QStringLiteral("en"));
        MeetingTimelineView view(document.get(), true);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(1000, 600);
        view.show();
        QCoreApplication::processEvents();
        const double rssBefore = residentMegabytes();

        std::vector<double> updates;
        std::vector<double> cpuUpdates;
        QElapsedTimer clock;
        const auto measure = [&](const std::function<void()> &change) {
            const double cpuStart = threadCpuMilliseconds();
            clock.start();
            change();
            // What the event loop does before the next frame: every event posted meanwhile (the
            // layout, updates, queued calls). Left waiting, they pile up and every later post
            // walks the pile.
            QCoreApplication::sendPostedEvents();
            view.scrollArea()->viewport()->repaint();
            // Rows that scrolled far away go as the event loop would let them go.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            updates.push_back(clock.nsecsElapsed() / 1e6);
            cpuUpdates.push_back(threadCpuMilliseconds() - cpuStart);
        };
        const int turns = int(state.range(0));
        for (int i = 0; i < turns; ++i) {
            const QString text = chineseText(random, 30 + random.bounded(171));
            const QString speaker = QString::number(i % 3);
            MeetingSegment *segment = nullptr;
            measure([&] {
                segment = new MeetingSegment(speaker, QStringLiteral("zh"), QString(), 0, 0, false);
                document->appendSegment(segment);
            });
            // Partial results: the text grows in four steps, then turns final.
            for (int step = 1; step <= 4; ++step)
                measure([&] { segment->setLivePartial(text.left(int(text.size()) * step / 4)); });
            measure([&] {
                segment->setLivePartial(QString());
                segment->setOriginalText(text);
                segment->setIsFinal(true);
            });
            measure([&] { segment->setTranslatedText(QStringLiteral("Translated text of turn %1, about as long as the original.").arg(i)); });
        }
        QScrollBar *bar = view.scrollArea()->verticalScrollBar();
        if (bar->value() != bar->maximum())
            state.SkipWithError("the timeline did not stay at the end");
        const double rssAfter = residentMegabytes();

        std::sort(updates.begin(), updates.end());
        std::sort(cpuUpdates.begin(), cpuUpdates.end());
        // The main thread's own time per update: what a loaded machine adds by preempting it is
        // in the wall-clock figures only.
        state.counters["cpu_p99_ms"] = cpuUpdates.at(cpuUpdates.size() * 99 / 100);
        state.counters["cpu_worst_ms"] = cpuUpdates.back();
        state.counters["updates"] = double(updates.size());
        state.counters["median_ms"] = updates.at(updates.size() / 2);
        state.counters["p99_ms"] = updates.at(updates.size() * 99 / 100);
        state.counters["worst_ms"] = updates.back();
        state.counters["over_16ms"] = double(std::count_if(updates.begin(), updates.end(), [](double ms) { return ms > 16; }));
        state.counters["rss_mb_per_1000"] = (rssAfter - rssBefore) * 1000.0 / turns;
    }
    UiAnimation::setFrozen(false);
}
// 1,000 and 5,000 turns as asked; 200 for a quick look.
BENCHMARK(BM_LiveTimelineThousandTurns)->Arg(200)->Arg(1000)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReviewFirstPaint(benchmark::State &state)
{
    UiAnimation::setFrozen(true);
    QRandomGenerator random(11);
    auto document = std::make_unique<MeetingDocument>(QStringLiteral("en"));
    QList<MeetingSegment *> segments;
    const int turns = int(state.range(0));
    for (int i = 0; i < turns; ++i) {
        auto *segment = new MeetingSegment(QString::number(i % 3), QStringLiteral("zh"),
                                           chineseText(random, 30 + random.bounded(171)), 0, 0, true);
        segment->setTranslatedText(QStringLiteral("Translated text of turn %1, about as long as the original.").arg(i));
        segments << segment;
    }
    document->setSegments(segments);
    std::vector<double> firstPaints;
    std::vector<double> cpuFirstPaints;
    for (auto _ : state) {
        QElapsedTimer clock;
        const double cpuStart = threadCpuMilliseconds();
        clock.start();
        MeetingTimelineView view(document.get(), false);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(1000, 600);
        view.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        view.scrollArea()->viewport()->repaint();
        firstPaints.push_back(clock.nsecsElapsed() / 1e6);
        cpuFirstPaints.push_back(threadCpuMilliseconds() - cpuStart);
        QScrollBar *bar = view.scrollArea()->verticalScrollBar();
        if (bar->value() != bar->maximum())
            state.SkipWithError("the review did not open at its last turn");
    }
    std::sort(firstPaints.begin(), firstPaints.end());
    state.counters["first_paint_ms"] = firstPaints.at(firstPaints.size() / 2);
    state.counters["first_paint_worst_ms"] = firstPaints.back();
    std::sort(cpuFirstPaints.begin(), cpuFirstPaints.end());
    state.counters["cpu_first_paint_ms"] = cpuFirstPaints.at(cpuFirstPaints.size() / 2);
    UiAnimation::setFrozen(false);
}
BENCHMARK(BM_ReviewFirstPaint)->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
