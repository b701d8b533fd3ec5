#include "Core/OutboundDialer.h"

#include "Core/OutboundCallWatch.h"
#include "Core/OutboundTaskStore.h"
#include "Network/ErrorDescription.h"
#include "Network/OutboundEndpointError.h"
#include "Utilities/CancellableSleep.h"
#include "Utilities/DebugLog.h"
#include "Utilities/LocalizedError.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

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

} // namespace

OutboundDialer::OutboundDialer(OutboundTaskStore &owner)
    : m_owner(owner)
{
}

void OutboundDialer::cancelScheduledDials()
{
    for (auto &[id, timer] : m_scheduledTimers)
        timer.request_stop();
}

void OutboundDialer::cancelScheduledDial(const QUuid &taskId)
{
    if (auto timer = m_scheduledTimers.find(taskId); timer != m_scheduledTimers.end()) {
        timer->second.request_stop();
        m_scheduledTimers.erase(timer);
    }
}

void OutboundDialer::scheduleDial(const QUuid &taskId, ReferenceDate at, const QString &userId,
                                  const QString &userLanguage)
{
    cancelScheduledDial(taskId);
    if (auto scheduled = m_owner.task(taskId)) {
        scheduled->dialUserId = userId;
        scheduled->dialUserLanguage = userLanguage;
        m_owner.update(*scheduled);
    }
    // The entry is in place before the timer starts: a moment already past dials at once, and
    // that dial removes the entry again.
    std::stop_source timer;
    m_scheduledTimers.insert_or_assign(taskId, timer);
    runScheduledDial(&m_owner, taskId, at, userId, userLanguage, timer.get_token());
}

QCoro::Task<> OutboundDialer::runScheduledDial(QPointer<OutboundTaskStore> store, QUuid taskId, ReferenceDate at,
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

QCoro::Task<bool> OutboundDialer::dispatchDial(QUuid taskId, QString userId, QString userLanguage)
{
    const QString prefix = QStringLiteral("dispatchDial[") + OutboundTask::idText(taskId).left(8);
    vlog(prefix + QStringLiteral("] enter"));
    const std::optional<OutboundTask> dialled = prepareDial(taskId, userId, userLanguage, prefix);
    if (!dialled)
        co_return false;
    // The store may be gone when this says no: nothing of it is touched then.
    if (!co_await socketReady(*dialled, prefix))
        co_return false;
    vlog(prefix + QStringLiteral("] WS opened, callId=") + dialled->callId + QStringLiteral(", about to POST /calls"));
    co_return co_await placeCall(*dialled, userId, userLanguage, prefix);
}

std::optional<OutboundTask> OutboundDialer::prepareDial(const QUuid &taskId, const QString &userId,
                                                        const QString &userLanguage, const QString &prefix)
{
    auto found = m_owner.task(taskId);
    if (!found) {
        vlog(prefix + QStringLiteral("] ABORT: task not in store"));
        return std::nullopt;
    }
    if (!found->plan) {
        vlog(prefix + QStringLiteral("] ABORT: task.plan is nil"));
        found->status = OutboundTask::Status::failed;
        found->summary = QStringLiteral("任务计划缺失，无法拨号。请删除此任务后重新创建。");
        m_owner.update(*found);
        return std::nullopt;
    }

    // No event of an earlier call may reach the task any more.
    m_owner.m_calls->stop(taskId);
    cancelScheduledDial(taskId);

    const OutboundTask dialled = freshDial(*found, userId, userLanguage);
    m_owner.update(dialled);

    // The socket is open before the call is placed, so that no early event of the call is lost.
    m_owner.m_calls->start(dialled);
    return dialled;
}

QCoro::Task<bool> OutboundDialer::socketReady(OutboundTask dialled, QString prefix)
{
    const std::shared_ptr<CallEventSocket> opening = m_owner.m_calls->socket(dialled.id);
    QPointer<OutboundTaskStore> store(&m_owner);
    if (opening) {
        co_await opening->untilOpen(m_owner.m_environment.socketOpenWait);
        if (!store)
            co_return false;
    }
    // Nothing has been asked of the backend yet: a task deleted or dialled again while its
    // socket was opening must not have this call placed after all.
    const auto current = store->task(dialled.id);
    if (!current || current->callId != dialled.callId) {
        vlog(prefix + QStringLiteral("] ABORT: task not in store"));
        co_return false;
    }
    // A socket that failed to open has failed the task already: a call placed now would reach
    // the callee with no event ever reaching the task, and a user who sees it failed dials again.
    if (current->status != OutboundTask::Status::calling) {
        vlog(prefix + QStringLiteral("] ABORT: event socket failed before POST /calls, call not placed"));
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> OutboundDialer::placeCall(OutboundTask dialled, QString userId, QString userLanguage, QString prefix)
{
    OutboundEndpoint::StartCallRequest request = startCallRequest(dialled, userId, userLanguage);
    QPointer<OutboundTaskStore> store(&m_owner);
    std::optional<OutboundEndpoint::StartCallResponse> answer;
    QString failureLog;
    QString failureText;
    try {
        answer = co_await OutboundEndpoint::startCall(std::move(request));
    } catch (const std::exception &error) {
        failureLog = describeForLog(error);
        failureText = userTextOf(error);
    }
    if (!store)
        co_return false;

    if (!answer) {
        vlog(prefix + QStringLiteral("] POST /calls THREW (in detached): ") + failureLog);
        failDialIfStillCurrent(dialled.id, dialled.callId, humanReadableDialError(failureText));
        co_return false;
    }

    const QString success = answer->success ? (*answer->success ? QStringLiteral("Optional(true)") : QStringLiteral("Optional(false)"))
                                            : QStringLiteral("nil");
    vlog(prefix + QStringLiteral("] POST /calls returned: success=") + success + QStringLiteral(" error=")
         + answer->error.value_or(QStringLiteral("nil")));
    if (answer->success == true)
        co_return true;
    failDialIfStillCurrent(dialled.id, dialled.callId, humanReadableDialError(answer->error.value_or(QString())));
    co_return false;
}

OutboundTask OutboundDialer::freshDial(const OutboundTask &task, const QString &userId, const QString &userLanguage) const
{
    OutboundTask dialled = task;
    dialled.callId = OutboundEndpoint::newOutboundCallId();
    dialled.status = OutboundTask::Status::calling;
    dialled.calledAt = m_owner.now();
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

OutboundEndpoint::StartCallRequest OutboundDialer::startCallRequest(const OutboundTask &dialled, const QString &userId,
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

void OutboundDialer::failDialIfStillCurrent(QUuid taskId, const QString &callId, const QString &summary)
{
    // The task may have changed or gone while the request was under way, or been dialled again:
    // a late failure of this start must not fail the newer call.
    if (auto current = m_owner.task(taskId); current && current->callId == callId) {
        current->status = OutboundTask::Status::failed;
        current->summary = summary;
        m_owner.update(*current);
    }
}

QCoro::Task<bool> OutboundDialer::redialWithUserDecision(QUuid taskId, OutboundTask::DecisionOption option,
                                                         std::optional<QString> extraNote)
{
    auto found = m_owner.task(taskId);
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
    m_owner.update(*found);

    const QString userId = found->dialUserId.value_or(QString());
    const QString userLanguage = found->dialUserLanguage.value_or(QStringLiteral("zh"));
    co_return co_await dispatchDial(taskId, userId, userLanguage);
}

QString OutboundDialer::humanReadableDialError(const QString &error)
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
