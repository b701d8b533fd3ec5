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
