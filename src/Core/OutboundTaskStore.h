#pragma once
#include "Core/CallEventSocket.h"
#include "Core/CallTextBounds.h"
#include "Models/OutboundTask.h"
#include "Models/ReferenceDate.h"
#include "Network/OutboundEndpoint.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>

class OutboundCallWatch;
class OutboundDialer;
class OutboundTaskPersistence;
class OutboundZombieSweeper;
class UserDefaults;

// Every AI call task of the application, newest first, persisted whole under "outboundTasks_v1"
// after every change. Keeps one event socket per running call, dials tasks now or at their time,
// and fails calls that went stale without an ending, at launch and every minute.
class OutboundTaskStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<OutboundTask> tasks READ tasks WRITE setTasks NOTIFY tasksChanged)
    Q_PROPERTY(std::optional<QUuid> selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)

public:
    using SocketFactory = std::function<std::shared_ptr<CallEventSocket>(
        const QString &callId, const QUuid &taskId, OutboundTaskStore *store)>;

    // The call event socket of this application (OutboundCallSocket).
    static SocketFactory defaultSocketFactory();

    // What the store takes from its surroundings; tests replace the clock, the sockets and the
    // sweep period.
    struct Environment {
        std::function<ReferenceDate()> now = &ReferenceDate::now;
        SocketFactory makeSocket = defaultSocketFactory(); // none: running calls are not watched
        std::chrono::milliseconds sweepInterval = std::chrono::seconds(60);
        // How long a timed dial sleeps before it looks at the clock again. A timer alone would
        // not count a suspend, nor reach further than about 24 days.
        std::chrono::milliseconds scheduleRecheck = std::chrono::seconds(60);
        // How long a dial waits for its event socket to open before it asks for the call anyway.
        std::chrono::milliseconds socketOpenWait = std::chrono::seconds(5);
        QString asideFolder; // where an unreadable stored list is kept; empty: the data folder
        // What the saved list may grow to before the oldest finished tasks go.
        qsizetype taskListBytes = CallTextBounds::taskListBytes;
    };

    static const QString kDefaultsKey; // "outboundTasks_v1"

    explicit OutboundTaskStore(UserDefaults &defaults, QObject *parent = nullptr);
    OutboundTaskStore(UserDefaults &defaults, Environment environment, QObject *parent = nullptr);
    ~OutboundTaskStore() override;

    const QList<OutboundTask> &tasks() const { return m_tasks; }
    // Notifies and saves only when the new list differs from the current one.
    void setTasks(const QList<OutboundTask> &tasks);
    std::optional<QUuid> selectedId() const { return m_selectedId; }
    void setSelectedId(const std::optional<QUuid> &id);

    // The task with this id, if any.
    std::optional<OutboundTask> task(const QUuid &id) const;

    // Inserts at the front, selects it, saves, and watches its call when it is already running.
    void add(const OutboundTask &task);
    // Replaces the task with the same id and saves; a status that ends the call closes its socket.
    // Ignored when no task has that id.
    void update(const OutboundTask &task);
    // Forgets the task, its timed dial and its socket, and selects the first remaining task when it
    // was selected. The call itself, if running, is left alone: no hang-up is sent.
    void deleteTask(const QUuid &id);

    // Records the user and language in the task and dials it at `at` if it is still pending then
    // (at once for a moment already past). Replaces an earlier timed dial of the task.
    void scheduleDial(const QUuid &taskId, ReferenceDate at, const QString &userId, const QString &userLanguage);
    // Dials the task now with a new call id: opens its event socket, then asks the call backend to
    // place the call. True only when the backend accepted it; every failure ends as a failed task
    // whose summary explains it. Never throws.
    QCoro::Task<bool> dispatchDial(QUuid taskId, QString userId, QString userLanguage);
    // Tells the AI what the user decided and dials again; false when the task or its plan is missing.
    QCoro::Task<bool> redialWithUserDecision(QUuid taskId, OutboundTask::DecisionOption option,
                                             std::optional<QString> extraNote = std::nullopt);
    // The text a failed call start leaves in the task's summary, from the backend's or the
    // network's error text.
    static QString humanReadableDialError(const QString &error);

    // What the call event socket writes back: like update(), but the task's socket stays open
    // even for a status that ends the call, because the report's audit and decision options
    // follow on the same connection. The socket closes itself when the call is over.
    void applyCallEvent(const OutboundTask &task);
    // A socket that closed itself is dropped from the store (only when it is still the task's).
    void forgetSocket(const QUuid &taskId, const CallEventSocket *socket);
    // The store's clock.
    ReferenceDate now() const { return m_environment.now(); }

    // Whether an event socket is open for the task.
    bool hasSocket(const QUuid &taskId) const;
    // Where the last unreadable stored list was put aside; empty when none was.
    QString asidePath() const;

Q_SIGNALS:
    void tasksChanged();
    void selectedIdChanged();
    // One task was changed in place (an update or the stale-call sweep).
    void taskUpdated(const QUuid &id);

private:
    // The parts behind the facade: the stored list, the dialling, the event sockets of running
    // calls, and the sweep of stale calls.
    friend class OutboundTaskPersistence;
    friend class OutboundDialer;
    friend class OutboundCallWatch;
    friend class OutboundZombieSweeper;

    // Replaces the task in place, notifies and saves.
    void replaceTask(const OutboundTask &task);
    // After the saved list had to drop whole tasks: their timers and sockets go, the selection
    // moves to the first task when it was one of them, and the list notifies.
    void forgetDroppedTasks(const QList<QUuid> &ids);
    // Fails, notifies and saves the calls that went stale without an ending.
    void sweepZombieCallingTasks();
    qsizetype indexOf(const QUuid &id) const;

    UserDefaults &m_defaults;
    Environment m_environment;
    QList<OutboundTask> m_tasks;
    std::optional<QUuid> m_selectedId;

    std::unique_ptr<OutboundTaskPersistence> m_persistence;
    std::unique_ptr<OutboundCallWatch> m_calls;
    std::unique_ptr<OutboundDialer> m_dialer;
    std::unique_ptr<OutboundZombieSweeper> m_sweeper;
};
