#pragma once
#include "Core/CallEventSocket.h"
#include "Models/OutboundTask.h"
#include "Models/ReferenceDate.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>

class UserDefaults;

// Every AI call task of the application, newest first, persisted whole under "outboundTasks_v1"
// after every change. Keeps one event socket per running call and fails calls that went stale
// without an ending, at launch and every minute.
class OutboundTaskStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<OutboundTask> tasks READ tasks WRITE setTasks NOTIFY tasksChanged)
    Q_PROPERTY(std::optional<QUuid> selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)

public:
    using SocketFactory = std::function<std::shared_ptr<CallEventSocket>(
        const QString &callId, const QUuid &taskId, OutboundTaskStore *store)>;

    // What the store takes from its surroundings; tests replace the clock, the sockets and the
    // sweep period.
    struct Environment {
        std::function<ReferenceDate()> now = &ReferenceDate::now;
        SocketFactory makeSocket; // none: running calls are not watched
        std::chrono::milliseconds sweepInterval = std::chrono::seconds(60);
        QString asideFolder; // where an unreadable stored list is kept; empty: the data folder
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

    // Whether an event socket is open for the task.
    bool hasSocket(const QUuid &taskId) const { return m_sockets.count(taskId) != 0; }
    // Where the last unreadable stored list was put aside; empty when none was.
    QString asidePath() const { return m_asidePath; }

Q_SIGNALS:
    void tasksChanged();
    void selectedIdChanged();
    // One task was changed in place (an update or the stale-call sweep).
    void taskUpdated(const QUuid &id);

private:
    void loadFromDefaults();
    void saveToDefaults();
    void keepAside(const QByteArray &stored);
    void sweepZombieCallingTasks();
    void startPeriodicSweep();
    void stopPeriodicSweep();
    void startSocket(const OutboundTask &task);
    void stopSocket(const QUuid &taskId);
    qsizetype indexOf(const QUuid &id) const;

    UserDefaults &m_defaults;
    Environment m_environment;
    QList<OutboundTask> m_tasks;
    std::optional<QUuid> m_selectedId;
    std::map<QUuid, std::shared_ptr<CallEventSocket>> m_sockets;
    std::map<QUuid, std::stop_source> m_scheduledTimers;
    std::optional<std::stop_source> m_sweepTimer;
    QString m_asidePath;
};
