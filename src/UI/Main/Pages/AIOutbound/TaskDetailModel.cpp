#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"

#include "Core/OutboundTaskStore.h"
#include "Utilities/DebugLog.h"
#include "Utilities/L10n.h"

#include <QClipboard>
#include <QGuiApplication>

TaskDetailModel::TaskDetailModel(OutboundTaskStore &store, QUuid taskId, QObject *parent)
    : QObject(parent)
    , m_store(&store)
    , m_taskId(taskId)
{
}

std::optional<OutboundTask> TaskDetailModel::task() const
{
    if (!m_store)
        return std::nullopt;
    return m_store->task(m_taskId);
}

void TaskDetailModel::setTranscriptMode(TranscriptMode mode)
{
    if (mode == m_transcriptMode)
        return;
    m_transcriptMode = mode;
    Q_EMIT transcriptModeChanged(mode);
}

void TaskDetailModel::setPhoneEdit(const QString &text)
{
    if (text == m_phoneEdit)
        return;
    m_phoneEdit = text;
    Q_EMIT phoneEditChanged(text);
}

namespace {

// Fire and forget: nobody awaits it, so it catches its own errors. It works from the task as it
// was at the click.
QCoro::Task<> redialWithNumberDetached(QPointer<TaskDetailModel> model, QPointer<OutboundTaskStore> store,
                                       QUuid taskId, std::optional<OutboundTask> clicked, QString number)
{
    try {
        if (!store)
            co_return;
        // The number is stored before the dial, so the new call rings it.
        if (std::optional<OutboundTask> stored = store->task(taskId)) {
            stored->phoneNumber = number;
            store->update(*stored);
        }
        const QString userId = clicked ? clicked->dialUserId.value_or(QString()) : QString();
        const QString language = clicked ? clicked->dialUserLanguage.value_or(QStringLiteral("zh")) : QStringLiteral("zh");
        co_await store->dispatchDial(taskId, userId, language);
    } catch (...) {
        vlog(QStringLiteral("TaskDetail: redial with a new number failed"));
    }
    // The close names this task: a detail of another task opened meanwhile stays.
    if (model)
        model->close();
}

} // namespace

void TaskDetailModel::redialWithEditedNumber()
{
    const std::optional<OutboundTask> clicked = task();
    // Only for a number that differs from the stored one, as the button shows: the second click
    // of a double click finds the number already stored and dials nothing more.
    if (!TaskDetailTexts::showsPhoneRedial(m_phoneEdit, clicked ? clicked->phoneNumber : QString()))
        return;
    redialWithNumberDetached(this, m_store, m_taskId, clicked, m_phoneEdit);
}

void TaskDetailModel::close()
{
    Q_EMIT closeRequested(m_taskId);
}

void TaskDetailModel::chooseOption(const OutboundTask::DecisionOption &option)
{
    if (m_store) {
        if (option.id == QLatin1String("cancel"))
            m_store->deleteTask(m_taskId);
        else
            redialDetached(m_store, m_taskId, option);
    }
    close();
}

namespace {

// Fire and forget: nobody awaits it, so it catches its own errors. A dial that fails ends as a
// failed task inside the store; nothing follows here.
QCoro::Task<> dialDetached(QPointer<OutboundTaskStore> store, QUuid taskId, QString userId, QString userLanguage)
{
    try {
        if (!store)
            co_return;
        co_await store->dispatchDial(taskId, userId, userLanguage);
    } catch (const std::exception &) {
        vlog(QStringLiteral("TaskDetail: dial failed"));
    } catch (...) {
        vlog(QStringLiteral("TaskDetail: dial failed"));
    }
}

// Only the call the user ended becomes cancelled: an outcome that arrived while the hang-up was
// on its way, or a new dial, is the task's state now and stays.
void cancelIfStillInCall(OutboundTaskStore &store, const OutboundTask &shown)
{
    std::optional<OutboundTask> current = store.task(shown.id);
    if (!current || current->status != OutboundTask::Status::calling || current->callId != shown.callId)
        return;
    current->status = OutboundTask::Status::cancelled;
    if (!current->summary || current->summary->isEmpty())
        current->summary = QStringLiteral("用户主动结束通话。");
    store.update(*current);
}

// Fire and forget, like the dial. It runs on when the detail closes meanwhile: the task is still
// marked, and only a detail that is still open on this task closes.
QCoro::Task<> forceEndDetached(QPointer<OutboundTaskStore> store, QPointer<TaskDetailModel> model, OutboundTask shown)
{
    try {
        // Without a call id there is no call to name, so nothing is asked of the backend.
        if (!shown.callId.isEmpty()) {
            bool accepted = false;
            try {
                accepted = co_await OutboundEndpoint::hangupCall(shown.callId);
            } catch (...) {
                accepted = false;
            }
            // The call may still run. The line names no address and carries no error text of the
            // network, which would include it.
            if (!accepted)
                vlog(QStringLiteral("TaskDetail: hang-up failed — marking cancelled anyway"));
        }
        if (store)
            cancelIfStillInCall(*store, shown);
        if (model)
            model->close();
    } catch (const std::exception &) {
        vlog(QStringLiteral("TaskDetail: force end failed"));
    } catch (...) {
        vlog(QStringLiteral("TaskDetail: force end failed"));
    }
}

} // namespace

void TaskDetailModel::dialNow(const OutboundTask &shown)
{
    if (shown.id != m_taskId || !m_store)
        return;
    dialDetached(m_store, shown.id, shown.dialUserId.value_or(QString()),
                 shown.dialUserLanguage.value_or(QStringLiteral("zh")));
}

void TaskDetailModel::redial(const OutboundTask &shown)
{
    // The same dial as "dial now", offered for a call that has ended.
    dialNow(shown);
}

void TaskDetailModel::forceEnd(const OutboundTask &shown)
{
    if (shown.id != m_taskId)
        return;
    forceEndDetached(m_store, QPointer<TaskDetailModel>(this), shown);
}

void TaskDetailModel::markDone(const OutboundTask &shown)
{
    if (shown.id != m_taskId)
        return;
    if (m_store) {
        if (std::optional<OutboundTask> current = m_store->task(m_taskId)) {
            current->status = OutboundTask::Status::done;
            if (!current->summary || current->summary->isEmpty())
                current->summary = QStringLiteral("用户手动确认任务已完成。");
            m_store->update(*current);
        }
    }
    close();
}

void TaskDetailModel::removeTask(const OutboundTask &shown)
{
    if (shown.id != m_taskId)
        return;
    if (m_store)
        m_store->deleteTask(m_taskId);
    close();
}

QCoro::Task<> TaskDetailModel::redialDetached(QPointer<OutboundTaskStore> store, QUuid taskId,
                                              OutboundTask::DecisionOption option)
{
    try {
        if (!store)
            co_return;
        co_await store->redialWithUserDecision(taskId, option);
        // Nothing follows: the result is not used, and the detail closed at the choice.
    } catch (const std::exception &) {
        vlog(QStringLiteral("TaskDetail: redial after a decision failed"));
    } catch (...) {
        vlog(QStringLiteral("TaskDetail: redial after a decision failed"));
    }
}

QString TaskDetailModel::transcriptCopyText() const
{
    const std::optional<OutboundTask> current = task();
    if (!current)
        return QString();
    return TaskDetailTexts::formatTranscriptForCopy(current->transcript, m_transcriptMode,
                                                    [](const QString &key) { return L(key); });
}

void TaskDetailModel::copyTranscript() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    const QString text = transcriptCopyText();
    clipboard->clear();
    clipboard->setText(text);
}
