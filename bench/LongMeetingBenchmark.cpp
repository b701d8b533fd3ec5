// A 90-minute meeting on an accelerated clock with the meeting page open on the live screen, against
// the loopback fakes of the tests: three speakers take turns of 6 to 12 s, each growing through a
// partial result every 500 ms before its final text, whose translation the fake backend answers.
// Printed: "rss_growth_mb", the resident memory the meeting adds from its start to its last turn,
// and "longest_stall_ms", the longest the main thread spent on one event or one tick of the
// meeting's clock (the socket's messages, the layout and the painting of the live screen) against
// a 33 ms budget; "stop_to_review_ms" is the stop at the duration limit through the first paint of
// the review.
#include "BenchMain.h"
#include "App/SessionController.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Core/MeetingCoordinator.h"
#include "Core/SonioxMeetingSocket.h"
#include "Models/MeetingDocument.h"
#include "Models/MeetingSegment.h"
#include "Platform/UserDefaults.h"
#include "UI/Common/SheetHost.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/Pages/MeetingPage.h"
#include "UI/Meeting/InlineStartCard.h"
#include "UI/Meeting/MeetingHomeView.h"
#include "UI/Meeting/MeetingPresentation.h"
#include "Utilities/DebugLog.h"
#include "fakes/FakeMeetingSessionApi.h"
#include "fakes/FakeProductBackend.h"
#include "fakes/FakeRecognitionService.h"
#include "support/FakeAudioInput.h"
#include "support/MemorySecureStore.h"
#include "support/ScopedEnv.h"
#include "support/VirtualTimerSource.h"
#include "support/WiredAppState.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>


#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// Times every event the main thread handles at the top level: the longest is the longest stall.
class TimingApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0 || !m_timing)
            return nestedNotify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const bool result = nestedNotify(receiver, event);
        note(double(timer.nsecsElapsed()) / 1e6);
        return result;
    }

    void note(double millis) { m_longest = std::max(m_longest, millis); }
    void startTiming()
    {
        m_timing = true;
        m_longest = 0;
    }
    double stopTiming()
    {
        m_timing = false;
        return m_longest;
    }

private:
    bool nestedNotify(QObject *receiver, QEvent *event)
    {
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        return result;
    }

    int m_depth = 0;
    bool m_timing = false;
    double m_longest = 0;
};

TimingApplication *timingApp()
{
    return static_cast<TimingApplication *>(QCoreApplication::instance());
}

// Runs the event loop until `done` holds; false after `timeout`.
template <typename Pred>
bool runUntil(Pred done, std::chrono::milliseconds timeout = 10s)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // bounds each wait for the next event
    wake.start(20);
    while (!done()) {
        if (clock.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QString chineseText(QRandomGenerator &random, int characters)
{
    static const QString pool = QStringLiteral("我们今天讨论一下项目进度测试环境周三准备好发布计划需要确认客户反馈问题已经修复了吗，。");
    QString text;
    for (int i = 0; i < characters; ++i)
        text += pool.at(random.bounded(int(pool.size())));
    return text;
}

bool showsText(MeetingDocument *meeting, const QString &speaker, const QString &text, bool final)
{
    if (!meeting)
        return false;
    const QList<MeetingSegment *> &segments = meeting->segments();
    for (qsizetype i = segments.size() - 1; i >= 0 && i >= segments.size() - 4; --i) {
        const MeetingSegment *segment = segments.at(i);
        // Partial text alone never hands the turn to another speaker: a new speaker's first
        // partials show in the turn before, until the first final text of theirs.
        if (final && segment->speakerId() != speaker)
            continue;
        // A final text joins the speaker's turn, which stays open (not final) until another
        // speaker's final text or a silence closes it.
        if (final ? (segment->livePartial().isEmpty() && segment->originalText().endsWith(text)) : segment->livePartial() == text)
            return true;
    }
    return false;
}

void BM_NinetyMinuteMeetingOnTheLiveScreen(benchmark::State &state)
{
    UiAnimation::setFrozen(true);
    for (auto _ : state) {
        QTemporaryDir scratch;
        fakes::FakeProductBackend backend;
        fakes::FakeMeetingSessionApi api{backend};
        FakeRecognitionService service;
        testing_support::ScopedEnv sttUrl("TALWEN_STT_URL", service.url().toString().toUtf8());
        UserDefaults defaults(scratch.path() + QStringLiteral("/defaults.json"));
        testing_support::WiredAppState appState(defaults);
        appState.setNoiseCancellation(false);
        auto timers = std::make_shared<VirtualTimerSource>();
        const QDateTime wallBase(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

        MeetingCoordinator::Environment environment;
        environment.audioInput = std::make_unique<FakeAudioInput>(AudioInputFormat{16000, 1});
        environment.timers = timers;
        environment.monotonicNow = [timers] { return timers->now(); };
        environment.wallNow = [timers, wallBase] {
            return wallBase.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(timers->now()).count());
        };
        environment.quotaFetch = [](QString) -> QCoro::Task<QuotaEndpoint::Response> {
            QuotaEndpoint::Response quiet; // no meeting bucket: the watchdog never trips
            co_return quiet;
        };
        MeetingCoordinator coordinator(std::move(environment));
        coordinator.bind(&appState, nullptr);

        MemorySecureStore secrets;
        AuthSession authSession;
        AuthManager authManager(defaults);
        SessionController controller;
        appState.setUserId(QStringLiteral("bench-meeting"));
        QWidget window;
        window.resize(1000, 720);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        new SheetHost(&window);
        MeetingPage::Seams seams;
        seams.coordinator = &coordinator;
        seams.timers = timers;
        // An English target: the Chinese turns are translated.
        seams.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        seams.signInView = [](std::function<void()>) { return new QWidget; };
        auto *page = new MeetingPage(appState, controller, authSession, authManager, std::move(seams), &window);
        layout->addWidget(page);
        window.show();
        QCoreApplication::processEvents();

        auto *home = qobject_cast<MeetingHomeView *>(page->screenWidget());
        if (!home || !home->startCard()) {
            state.SkipWithError("no start card");
            return;
        }
        home->startCard()->startButton()->click();
        if (!runUntil([&] { return coordinator.state() == MeetingCoordinator::State::active && !service.connections().isEmpty()
                                   && service.connections().last().config; })) {
            state.SkipWithError("the meeting did not start");
            return;
        }
        runUntil([] { return false; }, 200ms); // the live screen settles
        const int connection = int(service.connections().size()) - 1;
        QRandomGenerator random(11);
        const double rssBefore = residentMegabytes();
        timingApp()->startTiming();

        constexpr auto step = 500ms;
        auto elapsed = 0ms;
        int turns = 0;
        bool failed = false;
        const auto limit = std::chrono::milliseconds(qint64(MeetingCoordinator::maxDurationSeconds * 1000)) - 10s;
        while (elapsed < limit && !failed) {
            const QString speaker = QString::number(turns % 3 + 1);
            const int steps = 12 + random.bounded(13); // 6 to 12 s
            const QString text = chineseText(random, steps * 4);
            for (int s = 1; s <= steps && !failed; ++s) {
                QElapsedTimer tick;
                tick.start();
                timers->advance(step);
                timingApp()->note(double(tick.nsecsElapsed()) / 1e6);
                elapsed += step;
                const QString partial = text.left(s * 4);
                if (s < steps) {
                    service.send(connection, FakeRecognitionService::resultMessage(
                                                 {FakeRecognitionService::partialToken(partial, speaker, QStringLiteral("zh"))}));
                    failed = !runUntil([&] { return showsText(coordinator.currentMeeting(), speaker, partial, false); });
                } else {
                    const qint64 endMs = elapsed.count();
                    service.send(connection, FakeRecognitionService::resultMessage(
                                                 {FakeRecognitionService::finalToken(text, endMs - steps * 500, endMs, speaker, QStringLiteral("zh")),
                                                  FakeRecognitionService::markerToken(QStringLiteral("<end>"), speaker)}));
                    failed = !runUntil([&] { return showsText(coordinator.currentMeeting(), speaker, text, true); });
                }
            }
            ++turns;
        }
        if (failed) {
            timingApp()->stopTiming();
            QString last;
            if (MeetingDocument *meeting = coordinator.currentMeeting(); meeting && !meeting->segments().isEmpty()) {
                const MeetingSegment *segment = meeting->segments().last();
                last = QStringLiteral(" (last turn: speaker %1, %2 final characters, %3 partial)")
                           .arg(segment->speakerId())
                           .arg(segment->originalText().size())
                           .arg(segment->livePartial().size());
            }
            const std::string message = QStringLiteral("a result did not reach the meeting at turn %1, %2 s in%3")
                                            .arg(turns)
                                            .arg(elapsed.count() / 1000)
                                            .arg(last)
                                            .toStdString();
            state.SkipWithError(message.c_str());
            return;
        }
        runUntil([] { return false; }, 300ms); // the last translations arrive
        const double longest = timingApp()->stopTiming();
        const double rssAfter = residentMegabytes();

        // The duration limit stops the meeting; the page turns to the review.
        QElapsedTimer stop;
        stop.start();
        timers->advance(15s);
        runUntil([&] { return coordinator.state() == MeetingCoordinator::State::ended; }, 20s);
        runUntil([&] { return page->screen() == MeetingPresentation::Screen::review; }, 5s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.repaint();
        state.counters["stop_to_review_ms"] = double(stop.nsecsElapsed()) / 1e6;

        state.counters["turns"] = turns;
        state.counters["rss_growth_mb"] = rssAfter - rssBefore;
        state.counters["longest_stall_ms"] = longest;
        state.counters["translations"] = double(api.translateRequests().size());
    }
    UiAnimation::setFrozen(false);
}
BENCHMARK(BM_NinetyMinuteMeetingOnTheLiveScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<TimingApplication>(argc, argv);
}
