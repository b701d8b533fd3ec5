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
