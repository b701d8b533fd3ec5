/*
 * Provides the LiveStoreTest fixture and sample data that the live call tests build on. SetUp
 * points defaults and the debug log at a temporary folder, and launch() builds the store with the
 * test's clock and a socket factory. That factory gives every socket the virtual watchdog clock
 * and counts the messages it handles. Helpers dial and wait for the socket, deliver frames until
 * they are handled, and read back the persisted tasks and log lines. The usual order is SetUp,
 * launch, dial, deliver, then inspect.
 */
#pragma once
// A task store whose call event sockets are real WebSockets to the fake call backend on loopback,
// with the inactivity watchdog on a virtual clock and the store's own clock in the test's hand.
#include "Utilities/DebugLog.h"
#include "Calls/QtPrinters.h"
#include "Core/OutboundCallSocket.h"
#include "Core/OutboundTaskStore.h"
#include "Platform/UserDefaults.h"
#include "fakes/FakeCallBackend.h"
#include "support/RunSync.h"
#include "support/VirtualTimerSource.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace calls_live {

using Status = OutboundTask::Status;
using fakes::EventFrame;
using testing_support::runSync;
using testing_support::waitUntil;

// The store's fixed "now"; sample tasks are created 60 s before it.
inline const ReferenceDate kStart = ReferenceDate::fromSecondsSinceReferenceDate(800000000.0);

inline EventFrame event(const QJsonObject &object) { return EventFrame::json(object); }

inline OutboundPlan samplePlan()
{
    OutboundPlan plan;
    plan.target = QStringLiteral("Dr. Weber's practice");
    plan.objective = QStringLiteral("Book a check-up next week");
    plan.language = QStringLiteral("de");
    return plan;
}

inline OutboundTask sampleTask(const QString &title = QStringLiteral("Check-up"))
{
    OutboundTask task;
    task.id = QUuid::createUuid();
    task.title = title;
    task.phoneNumber = QStringLiteral("+49 30 1234-5678");
    task.status = Status::pending;
    task.createdAt = kStart.addingSeconds(-60);
    task.plan = samplePlan();
    return task;
}

class LiveStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fatal here, so no test body runs without a usable temporary folder.
        ASSERT_TRUE(m_dir.isValid());
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.json")));
        m_previousLog = debugLogPath();
        setDebugLogPathForTesting(m_dir.filePath(QStringLiteral("debug.log")));
    }

    void TearDown() override
    {
        // The store is destroyed while the test's log path is still set, before the earlier path
        // is restored.
        m_store.reset();
        setDebugLogPathForTesting(m_previousLog);
    }

    OutboundTaskStore &launch()
    {
        OutboundTaskStore::Environment environment;
        // Captures this, so a test that changes m_now shifts the store's time.
        environment.now = [this] { return m_now; };
        // An hourly sweep keeps sweeps out of the tests, while a 5 ms recheck lets scheduled dials
        // fire almost at once.
        environment.sweepInterval = std::chrono::hours(1);
        environment.scheduleRecheck = std::chrono::milliseconds(5);
        environment.asideFolder = m_dir.filePath(QStringLiteral("data"));
        environment.makeSocket = [this](const QString &callId, const QUuid &taskId, OutboundTaskStore *store) {
            OutboundCallSocket::Options options;
            options.timers = m_watchdogClock;
            auto socket = OutboundCallSocket::create(callId, taskId, store, options);
            // Held as QPointer, so an entry reads null once that socket is destroyed.
            m_createdSockets.append(QPointer<OutboundCallSocket>(socket.get()));
            // Counts handled frames from every store-made socket; deliver waits on this counter.
            QObject::connect(socket.get(), &OutboundCallSocket::messageHandled, socket.get(), [this] { ++m_handled; });
            return socket;
        };
        m_store = std::make_unique<OutboundTaskStore>(*m_defaults, environment);
        return *m_store;
    }

    OutboundTaskStore &store() { return *m_store; }

    void seed(const QList<OutboundTask> &tasks)
    {
        // Writes the list under the store's key; only a store launched afterwards reads it.
        m_defaults->setData(OutboundTaskStore::kDefaultsKey,
                            QJsonDocument(OutboundTask::listToJson(tasks)).toJson(QJsonDocument::Compact));
    }

    // What the store wrote to "outboundTasks_v1".
    QList<OutboundTask> stored() const
    {
        const auto data = m_defaults->dataValue(OutboundTaskStore::kDefaultsKey);
        if (!data)
            return {};
        // Malformed data yields an empty list instead of a failure.
        return OutboundTask::listFromJson(QJsonDocument::fromJson(*data).array()).value_or(QList<OutboundTask>());
    }

    OutboundTask storedTask(const QUuid &id) const
    {
        for (const OutboundTask &task : stored()) {
            if (task.id == id)
                return task;
        }
        // Non-fatal: the test goes on with a default task, and later checks then fail against it.
        ADD_FAILURE() << "task not stored";
        return {};
    }

    QStringList logLines() const
    {
        QFile file(debugLogPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            // "2026-01-31 08:05:09 +0000: message"
            const qsizetype separator = line.indexOf(": ");
            if (separator >= 0)
                lines.append(QString::fromUtf8(line.mid(separator + 2)));
        }
        return lines;
    }

    // Adds the task, dials it and waits until its event socket is open on the fake; the call id.
    QString addAndDial(const OutboundTask &task)
    {
        store().add(task);
        return dial(task.id);
    }

    QString dial(const QUuid &taskId)
    {
        const bool accepted = runSync(store().dispatchDial(taskId, QStringLiteral("user-1"), QStringLiteral("zh")));
        EXPECT_TRUE(accepted);
        const QString callId = store().task(taskId)->callId;
        EXPECT_TRUE(waitUntil([&] { return backend.isEventSocketOpen(callId); }));
        return callId;
    }

    // Sends the frames and waits until the client has taken every one of them.
    void deliver(const QString &callId, const QList<EventFrame> &frames)
    {
        // The target is taken before pushing, so frames handled earlier do not satisfy the wait.
        const int target = m_handled + int(frames.size());
        backend.pushEvents(callId, frames);
        EXPECT_TRUE(waitUntil([&] { return m_handled >= target; })) << "frames handled: " << m_handled << " of " << target;
    }

    void expectClosedByClient(const QString &callId, const QUuid &taskId)
    {
        EXPECT_TRUE(waitUntil([&] { return backend.clientCloseCode(callId).has_value(); }));
        // Waits for any close code first, then requires 1001 specifically.
        EXPECT_EQ(backend.clientCloseCode(callId), std::optional<int>(1001));
        EXPECT_FALSE(store().hasSocket(taskId));
    }

    QTemporaryDir m_dir;
    fakes::FakeCallBackend backend;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<OutboundTaskStore> m_store;
    // Shared with every socket the factory creates, so one advance moves all their watchdogs.
    std::shared_ptr<VirtualTimerSource> m_watchdogClock = std::make_shared<VirtualTimerSource>();
    QList<QPointer<OutboundCallSocket>> m_createdSockets;
    int m_handled = 0;
    ReferenceDate m_now = kStart;
    QString m_previousLog;
};

} // namespace calls_live
