/*
 * Holds the call task list and the selected task, and hands the work out to its parts: persistence
 * reads and writes the list, the call watch keeps the event sockets, the dialer places and times
 * calls, and the sweeper fails calls that went stale. A change to a single task emits taskUpdated,
 * and every change to the list emits tasksChanged; the list is saved after most changes. The
 * constructor runs a fixed order: load, sweep stale calls, select, re-arm timers and sockets, then
 * start the sweeper.
 */
#include "Core/OutboundTaskStore.h"

#include "Core/OutboundCallSocket.h"
#include "Core/OutboundCallWatch.h"
#include "Core/OutboundDialer.h"
#include "Core/OutboundTaskPersistence.h"
#include "Core/OutboundZombieSweeper.h"
#include "Platform/UserDefaults.h"

#include <utility>

const QString OutboundTaskStore::kDefaultsKey = QStringLiteral("outboundTasks_v1");

OutboundTaskStore::SocketFactory OutboundTaskStore::defaultSocketFactory()
{
    return [](const QString &callId, const QUuid &taskId, OutboundTaskStore *store) -> std::shared_ptr<CallEventSocket> {
        return OutboundCallSocket::create(callId, taskId, store);
    };
}

OutboundTaskStore::OutboundTaskStore(UserDefaults &defaults, QObject *parent)
    : OutboundTaskStore(defaults, Environment{}, parent)
{
}

OutboundTaskStore::OutboundTaskStore(UserDefaults &defaults, Environment environment, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_environment(std::move(environment))
    , m_persistence(std::make_unique<OutboundTaskPersistence>(*this))
    , m_calls(std::make_unique<OutboundCallWatch>(*this))
    , m_dialer(std::make_unique<OutboundDialer>(*this))
    , m_sweeper(std::make_unique<OutboundZombieSweeper>(*this))
{
    // A caller's environment may leave the clock empty; the system clock is used then.
    if (!m_environment.now)
        m_environment.now = &ReferenceDate::now;
    // The list must be loaded before the sweep, which works on the loaded tasks.
    m_persistence->load();
    // A call that went stale while the application was closed fails now and gets no socket.
    sweepZombieCallingTasks();
    if (!m_tasks.isEmpty())
        m_selectedId = m_tasks.first().id;
    // One moment serves every task: a task due one hour after it gets a timer, while one due at it
    // or earlier stays pending with none.
    const ReferenceDate now = m_environment.now();
    // The loop walks a copy, because scheduleDial updates the task in the store while the loop is
    // running.
    const QList<OutboundTask> launched = m_tasks;
    for (const OutboundTask &task : launched) {
        // A timed dial whose moment has passed while the application was closed is not made.
        if (task.status == OutboundTask::Status::pending && task.scheduledAt && *task.scheduledAt > now) {
            scheduleDial(task.id, *task.scheduledAt, task.dialUserId.value_or(QString()),
                         task.dialUserLanguage.value_or(QStringLiteral("zh")));
        }
        // Calls still running on the backend report to their task again.
        if (task.status == OutboundTask::Status::calling && !task.callId.isEmpty())
            m_calls->start(task);
    }
    m_sweeper->start();
}

OutboundTaskStore::~OutboundTaskStore()
{
    // Timers and sockets are stopped before the parts are destroyed; sleeping dials also check
    // their store pointer and return.
    m_sweeper->stop();
    m_dialer->cancelScheduledDials();
    m_calls->stopAll();
}

void OutboundTaskStore::setTasks(const QList<OutboundTask> &tasks)
{
    // An equal list is neither saved nor announced.
    if (tasks == m_tasks)
        return;
    m_tasks = tasks;
    m_persistence->save();
    Q_EMIT tasksChanged();
}

void OutboundTaskStore::setSelectedId(const std::optional<QUuid> &id)
{
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    Q_EMIT selectedIdChanged();
}

std::optional<OutboundTask> OutboundTaskStore::task(const QUuid &id) const
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return m_tasks.at(index);
}

qsizetype OutboundTaskStore::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_tasks.size(); ++i) {
        if (m_tasks.at(i).id == id)
            return i;
    }
    return -1;
}

void OutboundTaskStore::add(const OutboundTask &task)
{
    // Newest first; the task is selected and saved before its socket opens.
    m_tasks.prepend(task);
    Q_EMIT tasksChanged();
    setSelectedId(task.id);
    m_persistence->save();
    if (task.status == OutboundTask::Status::calling && !task.callId.isEmpty())
        m_calls->start(task);
}

void OutboundTaskStore::update(const OutboundTask &task)
{
    // An unknown id is ignored, so an update for a task deleted meanwhile adds nothing.
    if (indexOf(task.id) < 0)
        return;
    replaceTask(task);
    // A status that ends the call closes its socket, so no later event reaches the task.
    if (OutboundTask::endsCall(task.status))
        m_calls->stop(task.id);
}

void OutboundTaskStore::applyCallEvent(const OutboundTask &task)
{
    m_calls->apply(task);
}

void OutboundTaskStore::replaceTask(const OutboundTask &task)
{
    // Callers make sure the id is listed; when ids repeat, the first task with that id is
    // replaced.
    m_tasks[indexOf(task.id)] = task;
    Q_EMIT taskUpdated(task.id);
    Q_EMIT tasksChanged();
    m_persistence->save();
}

void OutboundTaskStore::forgetSocket(const QUuid &taskId, const CallEventSocket *socket)
{
    m_calls->forget(taskId, socket);
}

bool OutboundTaskStore::hasSocket(const QUuid &taskId) const
{
    return m_calls->has(taskId);
}

QString OutboundTaskStore::asidePath() const
{
    return m_persistence->asidePath();
}

void OutboundTaskStore::deleteTask(const QUuid &id)
{
    m_dialer->cancelScheduledDial(id);
    m_calls->stop(id);
    // Every task with this id goes, duplicates included.
    m_tasks.removeIf([&id](const OutboundTask &task) { return task.id == id; });
    Q_EMIT tasksChanged();
    // The selection falls back to the first task, or to none when the list is empty.
    if (m_selectedId == id)
        setSelectedId(m_tasks.isEmpty() ? std::nullopt : std::optional<QUuid>(m_tasks.first().id));
    m_persistence->save();
}

void OutboundTaskStore::forgetDroppedTasks(const QList<QUuid> &ids)
{
    for (const QUuid &id : ids) {
        // Persistence has already removed these tasks from the list.
        if (indexOf(id) >= 0)
            continue; // another task with the same id stays
        m_dialer->cancelScheduledDial(id);
        m_calls->stop(id);
    }
    // Not saved here: this runs from save, after the shortened list was written.
    Q_EMIT tasksChanged();
    if (m_selectedId && indexOf(*m_selectedId) < 0)
        setSelectedId(m_tasks.isEmpty() ? std::nullopt : std::optional<QUuid>(m_tasks.first().id));
}

void OutboundTaskStore::sweepZombieCallingTasks()
{
    // failed holds the ids of the calling tasks that failStaleCalls found stale and marked failed
    // in the list.
    const QList<QUuid> failed = OutboundZombieSweeper::failStaleCalls(m_tasks, m_environment.now());
    if (failed.isEmpty())
        return;
    // Sockets are closed after the sweep: closing one must not run into the list being walked.
    for (const QUuid &id : failed) {
        // Closing a socket can lead back into the store; the sweep is already done by now.
        m_calls->stop(id);
        Q_EMIT taskUpdated(id);
    }
    Q_EMIT tasksChanged();
    m_persistence->save();
}

void OutboundTaskStore::scheduleDial(const QUuid &taskId, ReferenceDate at, const QString &userId,
                                     const QString &userLanguage)
{
    m_dialer->scheduleDial(taskId, at, userId, userLanguage);
}

QCoro::Task<bool> OutboundTaskStore::dispatchDial(QUuid taskId, QString userId, QString userLanguage)
{
    return m_dialer->dispatchDial(taskId, userId, userLanguage);
}

QCoro::Task<bool> OutboundTaskStore::redialWithUserDecision(QUuid taskId, OutboundTask::DecisionOption option,
                                                            std::optional<QString> extraNote)
{
    return m_dialer->redialWithUserDecision(taskId, std::move(option), std::move(extraNote));
}

QString OutboundTaskStore::humanReadableDialError(const QString &error)
{
    return OutboundDialer::humanReadableDialError(error);
}
