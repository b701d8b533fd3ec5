#pragma once
#include "Models/OutboundTask.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <QCoroTask>

#include <optional>

class OutboundTaskStore;

// The state and actions of one open task detail: which task (by id, read afresh from the store on
// every change), the view's own choices (the transcript mode, the phone field's text) and what its
// buttons do. It outlives the widgets that a store update replaces, so an action started from a
// button finishes even when that button is gone. Tests drive it without a window.
class TaskDetailModel final : public QObject {
    Q_OBJECT
public:
    TaskDetailModel(OutboundTaskStore &store, QUuid taskId, QObject *parent = nullptr);

    QUuid taskId() const { return m_taskId; }
    // The store's current copy of the task; none once it has left the store.
    std::optional<OutboundTask> task() const;

    TranscriptMode transcriptMode() const { return m_transcriptMode; }
    void setTranscriptMode(TranscriptMode mode);
    QString phoneEdit() const { return m_phoneEdit; }
    void setPhoneEdit(const QString &text);
    // The phone row's redial: the edited number is written into the stored task first, then the
    // task is dialled again as the user and language of its last dial, and once the dial request
    // has returned this detail closes (only if it still shows this task). Nothing unless the
    // edited number differs from the stored one.
    void redialWithEditedNumber();

    // Asks the page to close this detail (back, Escape, the window's close).
    void close();
    // An option of a task awaiting the user's decision: "cancel" removes the task; any other option
    // is written into the plan and dialled again, without waiting. The detail closes at once.
    void chooseOption(const OutboundTask::DecisionOption &option);

    // The footer's actions. `shown` is the snapshot the detail showed at the click; an action for
    // a snapshot of another task does nothing. None of them waits: what awaits the network runs
    // on without the buttons (and without this model, should the detail close meanwhile).
    //
    // Dial now and redial: the task is dialled again for the user and language of its last dial
    // (an empty user, "zh" without one). The detail stays open and follows the task into its call.
    void dialNow(const OutboundTask &shown);
    void redial(const OutboundTask &shown);
    // Asks the call backend to hang up the shown call, then marks the task cancelled, unless the
    // call ended or was dialled again while the hang-up was on its way; then closes this detail.
    void forceEnd(const OutboundTask &shown);
    // Marks the task done (an empty summary says the user confirmed it) and closes the detail.
    void markDone(const OutboundTask &shown);
    // Removes the task, without a question and without a hang-up, and closes the detail.
    void removeTask(const OutboundTask &shown);
    // The whole transcript in the current mode, as the copy button puts it on the clipboard.
    QString transcriptCopyText() const;
    void copyTranscript() const;

Q_SIGNALS:
    // Carries the task id, so that a late request closes nothing but this task's detail.
    void closeRequested(const QUuid &taskId);
    void transcriptModeChanged(TranscriptMode mode);
    void phoneEditChanged(const QString &text);

private:
    // Fire and forget: nobody awaits it, so it catches its own errors.
    static QCoro::Task<> redialDetached(QPointer<OutboundTaskStore> store, QUuid taskId,
                                        OutboundTask::DecisionOption option);

    QPointer<OutboundTaskStore> m_store;
    QUuid m_taskId;
    TranscriptMode m_transcriptMode = TranscriptMode::bilingual;
    QString m_phoneEdit;
};
