#include "Core/OutboundTaskStore.h"

#include "App/DebugLog.h"
#include "Platform/UserDefaults.h"
#include "Utilities/CancellableSleep.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

namespace {

constexpr double kNeverConnectedLimitSeconds = 90;
constexpr double kConnectedLimitSeconds = 900;

QCoro::Task<> runSweepLoop(QPointer<OutboundTaskStore> store, std::stop_token token,
                           std::chrono::milliseconds interval, std::function<void(OutboundTaskStore *)> sweep)
{
    while (!token.stop_requested()) {
        co_await sleepFor(interval, token);
        if (token.stop_requested() || !store)
            co_return;
        sweep(store.data());
    }
}

QString defaultAsideFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/talwen");
}

} // namespace

const QString OutboundTaskStore::kDefaultsKey = QStringLiteral("outboundTasks_v1");

OutboundTaskStore::OutboundTaskStore(UserDefaults &defaults, QObject *parent)
    : OutboundTaskStore(defaults, Environment{}, parent)
{
}

OutboundTaskStore::OutboundTaskStore(UserDefaults &defaults, Environment environment, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_environment(std::move(environment))
{
    if (!m_environment.now)
        m_environment.now = &ReferenceDate::now;
    loadFromDefaults();
    // A call that went stale while the application was closed fails now and gets no socket.
    sweepZombieCallingTasks();
    if (!m_tasks.isEmpty())
        m_selectedId = m_tasks.first().id;
    for (const OutboundTask &task : std::as_const(m_tasks)) {
        // Calls still running on the backend report to their task again.
        if (task.status == OutboundTask::Status::calling && !task.callId.isEmpty())
            startSocket(task);
    }
    startPeriodicSweep();
}

OutboundTaskStore::~OutboundTaskStore()
{
    stopPeriodicSweep();
    for (auto &[id, timer] : m_scheduledTimers)
        timer.request_stop();
    for (auto &[id, socket] : m_sockets)
        socket->disconnect();
}

void OutboundTaskStore::setTasks(const QList<OutboundTask> &tasks)
{
    if (tasks == m_tasks)
        return;
    m_tasks = tasks;
    saveToDefaults();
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
    m_tasks.prepend(task);
    Q_EMIT tasksChanged();
    setSelectedId(task.id);
    saveToDefaults();
    if (task.status == OutboundTask::Status::calling && !task.callId.isEmpty())
        startSocket(task);
}

void OutboundTaskStore::update(const OutboundTask &task)
{
    const qsizetype index = indexOf(task.id);
    if (index < 0)
        return;
    m_tasks[index] = task;
    Q_EMIT taskUpdated(task.id);
    Q_EMIT tasksChanged();
    saveToDefaults();
    if (OutboundTask::endsCall(task.status))
        stopSocket(task.id);
}

void OutboundTaskStore::deleteTask(const QUuid &id)
{
    if (auto timer = m_scheduledTimers.find(id); timer != m_scheduledTimers.end()) {
        timer->second.request_stop();
        m_scheduledTimers.erase(timer);
    }
    stopSocket(id);
    m_tasks.removeIf([&id](const OutboundTask &task) { return task.id == id; });
    Q_EMIT tasksChanged();
    if (m_selectedId == id)
        setSelectedId(m_tasks.isEmpty() ? std::nullopt : std::optional<QUuid>(m_tasks.first().id));
    saveToDefaults();
}

void OutboundTaskStore::loadFromDefaults()
{
    const auto stored = m_defaults.dataValue(kDefaultsKey);
    if (!stored)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*stored, &error);
    std::optional<QList<OutboundTask>> tasks;
    if (error.error == QJsonParseError::NoError && document.isArray())
        tasks = OutboundTask::listFromJson(document.array());
    if (!tasks) {
        // The next save would write over the whole call history; keep what was there first.
        keepAside(*stored);
        return;
    }
    if (*tasks != m_tasks) {
        m_tasks = std::move(*tasks);
        Q_EMIT tasksChanged();
    }
}

void OutboundTaskStore::keepAside(const QByteArray &stored)
{
    const QString folder = m_environment.asideFolder.isEmpty() ? defaultAsideFolder() : m_environment.asideFolder;
    const QString stamp = m_environment.now().toDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString path;
    for (int n = 0; path.isEmpty() || QFile::exists(path); ++n) {
        path = folder + QStringLiteral("/") + kDefaultsKey + QStringLiteral(".unreadable-") + stamp
            + (n > 0 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".json");
    }
    QDir().mkpath(folder);
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(stored) == stored.size() && file.commit()) {
        m_asidePath = path;
        return;
    }
    // No file could be written: the stored value itself stays, under a key of its own.
    m_defaults.setData(kDefaultsKey + QStringLiteral(".unreadable"), stored);
    vlog(QStringLiteral("OutboundTaskStore: could not keep the unreadable task list in the data folder"));
}

void OutboundTaskStore::saveToDefaults()
{
    m_defaults.setData(kDefaultsKey, QJsonDocument(OutboundTask::listToJson(m_tasks)).toJson(QJsonDocument::Compact));
}

void OutboundTaskStore::sweepZombieCallingTasks()
{
    const ReferenceDate now = m_environment.now();
    QList<QUuid> failed;
    for (OutboundTask &task : m_tasks) {
        if (task.status != OutboundTask::Status::calling)
            continue;
        const bool neverConnected = !task.connectedAt;
        const ReferenceDate reference = task.connectedAt.value_or(task.calledAt.value_or(task.createdAt));
        const double elapsed = now.secondsSince(reference);
        const double limit = neverConnected ? kNeverConnectedLimitSeconds : kConnectedLimitSeconds;
        if (!(elapsed > limit))
            continue;
        task.status = OutboundTask::Status::failed;
        if (!task.summary || task.summary->isEmpty()) {
            if (neverConnected) {
                const auto seconds = qint64(std::trunc(elapsed));
                task.summary = QStringLiteral("拨号超时：%1 秒内对方未接通且后端无任何状态更新。可能是号码无人接听或后端连接中断。")
                                   .arg(seconds);
            } else {
                const auto minutes = qint64(std::trunc(elapsed / 60));
                task.summary = QStringLiteral("通话状态丢失：通话已超过 %1 分钟仍未收到结束事件。后端可能已断开，请重新发起任务。")
                                   .arg(minutes);
            }
        }
        failed.append(task.id);
    }
    if (failed.isEmpty())
        return;
    // Sockets are closed after the loop: closing one must not run into the list being walked.
    for (const QUuid &id : std::as_const(failed)) {
        stopSocket(id);
        Q_EMIT taskUpdated(id);
    }
    Q_EMIT tasksChanged();
    saveToDefaults();
}

void OutboundTaskStore::startPeriodicSweep()
{
    stopPeriodicSweep();
    m_sweepTimer.emplace();
    runSweepLoop(this, m_sweepTimer->get_token(), m_environment.sweepInterval,
                 [](OutboundTaskStore *store) { store->sweepZombieCallingTasks(); });
}

void OutboundTaskStore::stopPeriodicSweep()
{
    if (m_sweepTimer) {
        m_sweepTimer->request_stop();
        m_sweepTimer.reset();
    }
}

void OutboundTaskStore::startSocket(const OutboundTask &task)
{
    if (m_sockets.count(task.id) || !m_environment.makeSocket)
        return;
    auto socket = m_environment.makeSocket(task.callId, task.id, this);
    if (!socket)
        return;
    m_sockets.emplace(task.id, socket);
    socket->connect();
}

void OutboundTaskStore::stopSocket(const QUuid &taskId)
{
    const auto found = m_sockets.find(taskId);
    if (found == m_sockets.end())
        return;
    // Forget it first: disconnecting may lead back into the store.
    const std::shared_ptr<CallEventSocket> socket = found->second;
    m_sockets.erase(found);
    socket->disconnect();
}
