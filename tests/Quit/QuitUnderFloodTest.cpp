// A call backend that floods a running call's event socket does not hold the quit: from the moment
// the quit routine starts, the call sockets read nothing more and let their connection go, and the
// task is left as it stood, to be watched again at the next start.
#include "App/QuitRoutine.h"
#include "Core/CallSocketSupport.h"
#include "Core/OutboundTaskStore.h"
#include "Platform/UserDefaults.h"
#include "fakes/FloodingEventPeer.h"
#include "support/RunSync.h"
#include "support/ScopedEnv.h"
#include "support/WiredAppState.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using testing_support::waitUntil;
using namespace std::chrono_literals;

namespace {

TEST(QuitUnderFlood, TheCallSocketsStopReadingWhenTheRoutineStarts)
{
    CallSocketReading::shared().resumeForTesting(); // an earlier test of this program may have quit
    fakes::FloodingEventPeer peer;
    testing_support::ScopedEnv phone("TALWEN_PHONE_BASE_URL", peer.httpBaseUrl().toString().toUtf8());
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    OutboundTask running;
    running.id = QUuid::createUuid();
    running.title = QStringLiteral("running");
    running.phoneNumber = QStringLiteral("+1 555 0100");
    running.status = OutboundTask::Status::calling;
    running.callId = QStringLiteral("call_flood");
    running.createdAt = ReferenceDate::now();
    running.calledAt = running.createdAt;
    running.connectedAt = running.createdAt;
    defaults.setData(OutboundTaskStore::kDefaultsKey,
                     QJsonDocument(OutboundTask::listToJson({running})).toJson(QJsonDocument::Compact));

    auto appState = std::make_unique<testing_support::WiredAppState>(defaults);
    OutboundTaskStore *store = appState->outboundTasks();
    ASSERT_TRUE(store->hasSocket(running.id));
    // The flood is applied: the task's progress keeps changing.
    ASSERT_TRUE(waitUntil([&] { return store->task(running.id)->liveProgress.has_value(); }, 10s));
    const auto early = store->task(running.id)->liveProgress;
    ASSERT_TRUE(waitUntil([&] { return store->task(running.id)->liveProgress != early; }, 10s));

    int quits = 0;
    QuitRoutine::Environment environment;
    environment.quit = [&] { ++quits; };
    QuitRoutine routine(*appState, nullptr, environment);
    routine.requestQuit();
    EXPECT_EQ(quits, 1) << "nothing to wait for";
    const auto atQuit = store->task(running.id)->liveProgress;

    // The connection goes, and nothing the backend had sent is applied any more.
    EXPECT_TRUE(waitUntil([&] { return peer.connectionEnded(); }, 10s));
    const qint64 sent = peer.eventsSent();
    QTest::qWait(200);
    EXPECT_EQ(peer.eventsSent(), sent);
    EXPECT_EQ(store->task(running.id)->liveProgress, atQuit);
    // Neither failed nor finished: the next start watches the call again.
    EXPECT_EQ(store->task(running.id)->status, OutboundTask::Status::calling);

    // A socket asked for while quitting does not open.
    const int upgrades = peer.upgrades();
    OutboundTask another = running;
    another.id = QUuid::createUuid();
    another.callId = QStringLiteral("call_late");
    store->add(another);
    QTest::qWait(200);
    EXPECT_EQ(peer.upgrades(), upgrades);

    appState.reset();
    CallSocketReading::shared().resumeForTesting();
}

} // namespace
