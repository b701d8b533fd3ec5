#include "Core/OutboundTaskStore.h"

#include "Utilities/DebugLog.h"
#include "Core/CallTextBounds.h"
#include "Core/OutboundCallSocket.h"
#include "Network/ErrorDescription.h"
#include "Network/OutboundEndpoint.h"
#include "Network/OutboundEndpointError.h"
#include "Platform/UserDefaults.h"
#include "Utilities/CancellableSleep.h"
#include "Utilities/NumericConversions.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <utility>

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

// The number as the user typed it, without the blanks and hyphens between its digit groups.
QString withoutBlanksAndHyphens(const QString &text)
{
    QString cleaned = text;
    cleaned.remove(QLatin1Char(' '));
    cleaned.remove(QLatin1Char('-'));
    return cleaned;
}

QString userTextOf(const std::exception &error)
{
    if (const auto *localized = dynamic_cast<const LocalizedError *>(&error))
        return localized->errorDescription();
    return QString::fromUtf8(error.what());
}

QString defaultAsideFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/talwen");
}

} // namespace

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
{
    if (!m_environment.now)
        m_environment.now = &ReferenceDate::now;
    loadFromDefaults();
    // A call that went stale while the application was closed fails now and gets no socket.
    sweepZombieCallingTasks();
    if (!m_tasks.isEmpty())
        m_selectedId = m_tasks.first().id;
    const ReferenceDate now = m_environment.now();
    const QList<OutboundTask> launched = m_tasks;
    for (const OutboundTask &task : launched) {
        // A timed dial whose moment has passed while the application was closed is not made.
        if (task.status == OutboundTask::Status::pending && task.scheduledAt && *task.scheduledAt > now) {
            scheduleDial(task.id, *task.scheduledAt, task.dialUserId.value_or(QString()),
                         task.dialUserLanguage.value_or(QStringLiteral("zh")));
        }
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
    // Closing a socket leads back into forgetSocket(): walk a list of our own.
    const auto sockets = std::exchange(m_sockets, {});
    for (const auto &[id, socket] : sockets)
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
    if (indexOf(task.id) < 0)
        return;
    replaceTask(task);
    if (OutboundTask::endsCall(task.status))
        stopSocket(task.id);
}

void OutboundTaskStore::applyCallEvent(const OutboundTask &task)
{
    if (indexOf(task.id) < 0)
        return;
    OutboundTask bounded = task;
    noteCut(bounded.id, CallTextBounds::apply(bounded));
    replaceTask(bounded);
}

void OutboundTaskStore::noteCut(const QUuid &id, const QStringList &fields)
{
    if (fields.isEmpty() || m_cutLogged.contains(id))
        return;
    m_cutLogged.insert(id);
    vlog(QStringLiteral("OutboundTaskStore: task ") + OutboundTask::idText(id)
         + QStringLiteral(" got call texts over their bounds, cut: ") + fields.join(QStringLiteral(", ")));
}

void OutboundTaskStore::replaceTask(const OutboundTask &task)
{
    m_tasks[indexOf(task.id)] = task;
    Q_EMIT taskUpdated(task.id);
    Q_EMIT tasksChanged();
    saveToDefaults();
}

void OutboundTaskStore::forgetSocket(const QUuid &taskId, const CallEventSocket *socket)
{
    const auto found = m_sockets.find(taskId);
    if (found != m_sockets.end() && found->second.get() == socket)
        m_sockets.erase(found);
}

void OutboundTaskStore::deleteTask(const QUuid &id)
{
    cancelScheduledDial(id);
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
    // A list saved before call texts had bounds may hold huge ones: it is cut once, here.
    bool cut = false;
    for (OutboundTask &task : *tasks) {
        const QStringList fields = CallTextBounds::apply(task);
        noteCut(task.id, fields);
        cut = cut || !fields.isEmpty();
    }
    if (*tasks != m_tasks) {
        m_tasks = std::move(*tasks);
        Q_EMIT tasksChanged();
    }
    if (cut)
        saveToDefaults();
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
    const auto encoded = [this] {
        return QJsonDocument(OutboundTask::listToJson(m_tasks)).toJson(QJsonDocument::Compact);
    };
    QByteArray data = encoded();
    // The list is read at every launch and written at every change: past its bound the oldest
    // transcript turns give way.
    if (data.size() > CallTextBounds::taskListBytes) {
        for (const QUuid &id : CallTextBounds::fitList(m_tasks)) {
            noteCut(id, {QStringLiteral("transcript")});
            Q_EMIT taskUpdated(id);
        }
        data = encoded();
    }
    m_defaults.setData(kDefaultsKey, data);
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
                // A damaged date can put the elapsed time beyond any count of seconds.
                const qint64 seconds = wholeSeconds(elapsed);
                task.summary = QStringLiteral("拨号超时：%1 秒内对方未接通且后端无任何状态更新。可能是号码无人接听或后端连接中断。")
                                   .arg(seconds);
            } else {
                const qint64 minutes = wholeSeconds(elapsed / 60);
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

void OutboundTaskStore::cancelScheduledDial(const QUuid &taskId)
{
    if (auto timer = m_scheduledTimers.find(taskId); timer != m_scheduledTimers.end()) {
        timer->second.request_stop();
        m_scheduledTimers.erase(timer);
    }
}

void OutboundTaskStore::scheduleDial(const QUuid &taskId, ReferenceDate at, const QString &userId,
                                     const QString &userLanguage)
{
    cancelScheduledDial(taskId);
    if (auto scheduled = task(taskId)) {
        scheduled->dialUserId = userId;
        scheduled->dialUserLanguage = userLanguage;
        update(*scheduled);
    }
    // The entry is in place before the timer starts: a moment already past dials at once, and
    // that dial removes the entry again.
    std::stop_source timer;
    m_scheduledTimers.insert_or_assign(taskId, timer);
    runScheduledDial(this, taskId, at, userId, userLanguage, timer.get_token());
}

QCoro::Task<> OutboundTaskStore::runScheduledDial(QPointer<OutboundTaskStore> store, QUuid taskId, ReferenceDate at,
                                                  QString userId, QString userLanguage, std::stop_token token)
{
    // Sleep in steps and look at the wall clock after each: a single timer neither reaches weeks
    // ahead nor counts the time the machine was suspended.
    for (;;) {
        if (token.stop_requested() || !store)
            co_return;
        const double remainingMs = at.secondsSince(store->now()) * 1000.0;
        if (!(remainingMs > 0))
            break;
        const double step = std::min(remainingMs, double(store->m_environment.scheduleRecheck.count()));
        co_await sleepFor(std::chrono::milliseconds(qint64(std::ceil(step))), token);
    }
    if (token.stop_requested() || !store)
        co_return;
    // A task dialled by hand, cancelled or deleted meanwhile is not dialled again.
    const auto due = store->task(taskId);
    if (!due || due->status != OutboundTask::Status::pending)
        co_return;
    co_await store->dispatchDial(taskId, userId, userLanguage);
}

QCoro::Task<bool> OutboundTaskStore::dispatchDial(QUuid taskId, QString userId, QString userLanguage)
{
    const QString prefix = QStringLiteral("dispatchDial[") + OutboundTask::idText(taskId).left(8);
    vlog(prefix + QStringLiteral("] enter"));

    auto found = task(taskId);
    if (!found) {
        vlog(prefix + QStringLiteral("] ABORT: task not in store"));
        co_return false;
    }
    if (!found->plan) {
        vlog(prefix + QStringLiteral("] ABORT: task.plan is nil"));
        found->status = OutboundTask::Status::failed;
        found->summary = QStringLiteral("任务计划缺失，无法拨号。请删除此任务后重新创建。");
        update(*found);
        co_return false;
    }

    // No event of an earlier call may reach the task any more.
    stopSocket(taskId);
    cancelScheduledDial(taskId);

    const OutboundTask dialled = freshDial(*found, userId, userLanguage);
    update(dialled);
    update(dialled);

    // The socket is open before the call is placed, so that no early event of the call is lost.
    startSocket(dialled);
    if (const auto socket = m_sockets.find(taskId); socket != m_sockets.end()) {
        const std::shared_ptr<CallEventSocket> opening = socket->second;
        QPointer<OutboundTaskStore> self(this);
        co_await opening->untilOpen(m_environment.socketOpenWait);
        if (!self)
            co_return false;
        // Nothing has been asked of the backend yet: a task deleted or dialled again while its
        // socket was opening must not have this call placed after all.
        if (const auto current = task(taskId); !current || current->callId != dialled.callId) {
            vlog(prefix + QStringLiteral("] ABORT: task not in store"));
            co_return false;
        }
    }
    vlog(prefix + QStringLiteral("] WS opened, callId=") + dialled.callId + QStringLiteral(", about to POST /calls"));

    OutboundEndpoint::StartCallRequest request = startCallRequest(dialled, userId, userLanguage);
    QPointer<OutboundTaskStore> self(this);
    std::optional<OutboundEndpoint::StartCallResponse> answer;
    QString failureLog;
    QString failureText;
    try {
        answer = co_await OutboundEndpoint::startCall(std::move(request));
    } catch (const std::exception &error) {
        failureLog = describeForLog(error);
        failureText = userTextOf(error);
    }
    if (!self)
        co_return false;

    if (!answer) {
        vlog(prefix + QStringLiteral("] POST /calls THREW (in detached): ") + failureLog);
        failDialIfStillCurrent(taskId, dialled.callId, humanReadableDialError(failureText));
        co_return false;
    }

    const QString success = answer->success ? (*answer->success ? QStringLiteral("Optional(true)") : QStringLiteral("Optional(false)"))
                                            : QStringLiteral("nil");
    vlog(prefix + QStringLiteral("] POST /calls returned: success=") + success + QStringLiteral(" error=")
         + answer->error.value_or(QStringLiteral("nil")));
    if (answer->success == true)
        co_return true;
    failDialIfStillCurrent(taskId, dialled.callId, humanReadableDialError(answer->error.value_or(QString())));
    co_return false;
}

OutboundTask OutboundTaskStore::freshDial(const OutboundTask &task, const QString &userId, const QString &userLanguage)
{
    OutboundTask dialled = task;
    dialled.callId = OutboundEndpoint::newOutboundCallId();
    dialled.status = OutboundTask::Status::calling;
    dialled.calledAt = m_environment.now();
    dialled.connectedAt.reset();
    dialled.duration.reset();
    dialled.summary.reset();
    dialled.summaryTranslated.reset();
    dialled.liveProgress.reset();
    dialled.whatITried.reset();
    dialled.unresolvedQuestion.reset();
    dialled.decisionOptions.reset();
    dialled.scheduledAt.reset();
    dialled.transcript.clear();
    dialled.dialUserId = userId;
    dialled.dialUserLanguage = userLanguage;
    return dialled;
}

OutboundEndpoint::StartCallRequest OutboundTaskStore::startCallRequest(const OutboundTask &dialled, const QString &userId,
                                                                        const QString &userLanguage)
{
    OutboundEndpoint::StartCallRequest request;
    request.callId = dialled.callId;
    request.userId = userId;
    request.phoneNumber = withoutBlanksAndHyphens(dialled.phoneNumber);
    request.targetLanguage = dialled.plan->language.value_or(QStringLiteral("en"));
    request.userLanguage = userLanguage;
    request.task = dialled.plan->toTaskBriefing();
    request.plan = *dialled.plan;
    request.instructions = QString();
    if (dialled.dialUserPhone) {
        const QString userPhone = withoutBlanksAndHyphens(*dialled.dialUserPhone);
        if (!userPhone.isEmpty())
            request.userPhone = userPhone;
    }

    return request;
}

void OutboundTaskStore::failDialIfStillCurrent(QUuid taskId, const QString &callId, const QString &summary)
{
    // The task may have changed or gone while the request was under way, or been dialled again:
    // a late failure of this start must not fail the newer call.
    if (auto current = task(taskId); current && current->callId == callId) {
        current->status = OutboundTask::Status::failed;
        current->summary = summary;
        update(*current);
    }
}

QCoro::Task<bool> OutboundTaskStore::redialWithUserDecision(QUuid taskId, OutboundTask::DecisionOption option,
                                                            std::optional<QString> extraNote)
{
    auto found = task(taskId);
    if (!found || !found->plan)
        co_return false;

    QString context = found->plan->context.value_or(QString());
    context += QStringLiteral("\n\n[USER 已对上轮的 needs_user_decision 做了决定]");
    context += QStringLiteral("\n  USER PICKED: ") + option.title;
    if (option.detail)
        context += QStringLiteral(" — ") + *option.detail;
    if (extraNote)
        context += QStringLiteral("\n  USER ADDED: ") + *extraNote;
    context += QStringLiteral("\n  → 本轮通话请按此决定继续，不要再问对方相同的问题。");
    found->plan->context = context;

    found->whatITried.reset();
    found->unresolvedQuestion.reset();
    found->decisionOptions.reset();
    found->audit.reset();
    update(*found);

    const QString userId = found->dialUserId.value_or(QString());
    const QString userLanguage = found->dialUserLanguage.value_or(QStringLiteral("zh"));
    co_return co_await dispatchDial(taskId, userId, userLanguage);
}

QString OutboundTaskStore::humanReadableDialError(const QString &error)
{
    if (error.isEmpty())
        return QStringLiteral("通话没有接通。后端没有返回具体原因，请重试一次。");
    const QString lower = error.toLower();
    const auto mentions = [&lower](std::initializer_list<const char *> pieces) {
        for (const char *piece : pieces) {
            if (lower.contains(QLatin1String(piece)))
                return true;
        }
        return false;
    };
    if (mentions({"cancel"}))
        return QStringLiteral("拨号请求被打断了。请重试。");
    if (mentions({"timed out", "timeout"}))
        return QStringLiteral("拨号请求超时。可能是网络不稳定，请重试。");
    if (mentions({"could not connect", "offline", "network"}))
        return QStringLiteral("网络连接失败。请检查后端服务（") + OutboundEndpoint::addressText() + QStringLiteral("）和网络连接后重试。");
    if (mentions({"disabled", "d17"}))
        return QStringLiteral("Telnyx 账户余额不足，请充值后重试。");
    if (mentions({"whitelist", "d13"}))
        return QStringLiteral("号码所在国家未开通拨打权限，请到 Telnyx 控制台为该国家开通后重试。");
    return QStringLiteral("通话没有打出去：") + error;
}
