#pragma once
// A live meeting against loopback fakes: the product backend (key, usage, translation), the
// recognition service, a fake microphone, and timers and clocks on a virtual clock that the test
// advances. The network runs for real; only the meeting's own timers wait for the test.
#include "App/AppState.h"
#include "support/WiredAppState.h"
#include "Core/MeetingCapture.h"
#include "Core/MeetingCoordinator.h"
#include "Core/MeetingStore.h"
#include "Core/MeetingTailTranslator.h"
#include "Core/MeetingTurns.h"
#include "Core/SonioxMeetingSocket.h"
#include "Models/MeetingDocument.h"
#include "Models/MeetingSegment.h"
#include "Platform/UserDefaults.h"
#include "fakes/FakeMeetingSessionApi.h"
#include "fakes/FakeProductBackend.h"
#include "fakes/FakeRecognitionService.h"
#include "support/FakeAudioInput.h"
#include "support/RunSync.h"
#include "support/ScopedEnv.h"
#include "support/VirtualTimerSource.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>

class MeetingCoordinatorTestPeer {
public:
    static SonioxMeetingSocket &socket(MeetingCoordinator &c) { return c.m_capture->socket(); }
    static double accumulatedSeconds(const MeetingCoordinator &c) { return c.m_capture->accumulatedSeconds(); }
    static bool useSonioxTranslation(const MeetingCoordinator &c) { return c.m_useSonioxTranslation; }
    static MeetingSegment *openSegment(const MeetingCoordinator &c, const QString &speaker)
    {
        return c.m_turns->openSegment(speaker);
    }
    static int openSegmentCount(const MeetingCoordinator &c) { return c.m_turns->openCount(); }
    static void handle(MeetingCoordinator &c, const MeetingStreamEvent &event) { c.handle(event); }
    static void streamTranslateTail(MeetingCoordinator &c, MeetingSegment *s) { c.m_tail->translateTail(s); }
};

namespace live_meeting_tests {

using namespace std::chrono_literals;
using Peer = MeetingCoordinatorTestPeer;
using Svc = FakeRecognitionService;
using testing_support::runSync;
using testing_support::waitUntil;

inline QJsonObject jsonOf(const QByteArray &text) { return QJsonDocument::fromJson(text).object(); }

class LiveMeeting : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        userId = QStringLiteral("live-user-%1").arg(++counter);
        sttUrl = std::make_unique<testing_support::ScopedEnv>("TALWEN_STT_URL", service.url().toString().toUtf8());
        defaults = std::make_unique<UserDefaults>(scratch.path() + QStringLiteral("/defaults.json"));
        appState = std::make_unique<testing_support::WiredAppState>(*defaults);
        appState->setNoiseCancellation(false); // the chunks then carry the samples as captured
        makeCoordinator();
    }

    void TearDown() override
    {
        coordinator.reset();
        // Let queued wake-ups of finished tasks run before the fakes go.
        QCoreApplication::processEvents();
    }

    void makeCoordinator()
    {
        auto input = std::make_unique<FakeAudioInput>(AudioInputFormat{16000, 1});
        mic = input.get();
        MeetingCoordinator::Environment env;
        env.audioInput = std::move(input);
        env.timers = timers;
        env.monotonicNow = [t = timers] { return t->now(); };
        env.wallNow = [t = timers, base = wallBase] {
            return base.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(t->now()).count());
        };
        env.quotaFetch = quotaFetch ? quotaFetch : QuotaWatchdog::QuotaFetch(quietQuota);
        coordinator = std::make_unique<MeetingCoordinator>(std::move(env));
        coordinator->bind(appState.get(), nullptr);
        SonioxMeetingSocket::Timing timing;
        timing.finalizeIdle = 150ms;
        timing.retryDelay = 200ms;
        Peer::socket(*coordinator).setTiming(timing);
    }

    // Starts a meeting and waits until the service has its configuration.
    void startMeeting(const QString &target = QStringLiteral("en"))
    {
        const int before = connectionCount();
        runSync(coordinator->start(target), 10s);
        ASSERT_EQ(coordinator->state(), MeetingCoordinator::State::active);
        ASSERT_TRUE(waitUntil([&] { return connectionCount() > before && service.connections().last().config; }));
    }

    void stopMeeting(MeetingCoordinator::StopReason reason = MeetingCoordinator::StopReason::userStopped())
    {
        runSync(coordinator->stop(reason), 15s);
    }

    int connectionCount() const { return int(service.connections().size()); }
    int lastConnection() const { return connectionCount() - 1; }

    // Sends one result message on the current connection and waits until the meeting has
    // applied it (the socket answers in order, so a later marker message tells us).
    void sendTokens(const QList<Svc::Token> &tokens)
    {
        service.send(lastConnection(), Svc::resultMessage(tokens));
        settle();
    }

    // Lets the loopback traffic and the queued work run.
    void settle(std::chrono::milliseconds wait = 60ms)
    {
        QTest::qWait(int(wait.count()));
    }

    // Moves the meeting's clock on, in steps, running the timers due on the way.
    void advance(std::chrono::milliseconds by, std::chrono::milliseconds step = 1000ms)
    {
        while (by > 0ms) {
            const auto now = std::min(by, step);
            timers->advance(now);
            by -= now;
            QCoreApplication::processEvents();
        }
    }

    // One buffer of 4096 frames at a constant level.
    bool speak(float level = 0.2f)
    {
        std::vector<float> samples(4096, level);
        return mic->deliver(samples.data(), 4096);
    }

    // A quota answer without a meeting bucket: the watchdog never trips on it.
    static QCoro::Task<QuotaEndpoint::Response> quietQuota(QString)
    {
        QuotaEndpoint::Response response;
        co_return response;
    }

    QString meetingFile(const MeetingDocument *meeting, const QString &user) const
    {
        return MeetingStore::userFolder(user) + QLatin1Char('/') +
               meeting->id().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
    }
    QJsonObject storedMeeting(const MeetingDocument *meeting, const QString &user) const
    {
        QFile file(meetingFile(meeting, user));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QList<MeetingSegment *> segments() const
    {
        return coordinator->currentMeeting() ? coordinator->currentMeeting()->segments() : QList<MeetingSegment *>();
    }

    QString userId;
    QTemporaryDir scratch;
    fakes::FakeProductBackend backend;
    fakes::FakeMeetingSessionApi api{backend};
    FakeRecognitionService service;
    std::unique_ptr<testing_support::ScopedEnv> sttUrl;
    std::shared_ptr<VirtualTimerSource> timers = std::make_shared<VirtualTimerSource>();
    QDateTime wallBase = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    QuotaWatchdog::QuotaFetch quotaFetch;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppState> appState;
    FakeAudioInput *mic = nullptr;
    std::unique_ptr<MeetingCoordinator> coordinator;
};

} // namespace live_meeting_tests
