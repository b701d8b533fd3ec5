#pragma once
#include "Models/OutboundPlan.h"
#include "Models/OutboundTask.h"
#include "Models/ReferenceDate.h"
#include "UI/Main/Pages/Chat/ChatItem.h"
#include "Utilities/TimerSource.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class AppState;
class OutboundTaskStore;

// The planning chat of the AI call page: the conversation with the planner backend, the proposed
// calls its replies carry as editable cards, and the confirmation that turns a card into a call
// task of the store. The conversation lives as long as this object; only the tasks and the user's
// own number ("userOutboundPhone") outlast it. Views observe the rows through itemAppended and
// itemReplaced and update one row in place.
class OutboundChatPanelModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool isAITyping READ isAITyping NOTIFY isAITypingChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(QString userDisplayName READ userDisplayName NOTIFY userDisplayNameChanged)

public:
    // What the model takes from its surroundings; tests put the pause on a virtual clock.
    struct Environment {
        std::shared_ptr<TimerSource> timers = TimerSource::qt();
        // Between the task-created row and the assistant's confirmation.
        std::chrono::milliseconds replyPause{300};
    };

    static const QString kGreeting;
    // Sent as the user's name when the account gives neither a name nor an e-mail address.
    static const QString kPlaceholderName;
    static const QString kUserPhoneKey; // "userOutboundPhone"
    static const QString kEmptyReplyText;

    OutboundChatPanelModel(OutboundTaskStore &store, AppState &appState, QObject *parent = nullptr);
    OutboundChatPanelModel(OutboundTaskStore &store, AppState &appState, Environment environment,
                           QObject *parent = nullptr);
    ~OutboundChatPanelModel() override;

    // The rows, oldest first. Rows are only appended; a card changes in place.
    const QList<ChatItem> &items() const { return m_items; }
    std::optional<qsizetype> indexOf(const QUuid &itemId) const;
    std::optional<PlanItem> planItem(const QUuid &itemId) const;

    QString draft() const { return m_draft; }
    void setDraft(const QString &draft);
    bool isAITyping() const { return m_isAITyping; }
    // A draft with more than blanks, and no planner request outstanding.
    bool canSend() const;
    // The user's name, else the e-mail address, else kPlaceholderName (an empty name is a name).
    QString userDisplayName() const;

    // Sends `text`, or the draft when absent (and then empties the draft). Text that is blank after
    // trimming sends nothing. Starts the planner request without waiting for it.
    void sendMessage(std::optional<QString> text = std::nullopt);
    // One planner request for the conversation as it stands; never throws.
    QCoro::Task<> callPlan();
    // Asks for the card's narrative sentence and stores it on the card whatever its state; a
    // failure is ignored. Never throws.
    QCoro::Task<> fetchNarrative(QUuid itemId, OutboundPlan plan);

    // Applies `change` to the card with this id, in place; nothing when no card has it.
    void mutatePlanItem(const QUuid &itemId, const std::function<void(PlanItem &)> &change);
    // The card's edits: each sets one field.
    void updatePlan(const QUuid &itemId, const OutboundPlan &plan);
    void updatePhone(const QUuid &itemId, const QString &phone);
    void updateUserPhone(const QUuid &itemId, const QString &phone);
    void updateSchedule(const QUuid &itemId, const std::optional<ReferenceDate> &at);

    // The card's confirm button: starts confirm() without waiting for it.
    void requestConfirm(const QUuid &itemId);
    // Turns the card into a call task, dialled now or at its time; a refused number or a failed
    // dial comes back as the card's error text. Never throws.
    QCoro::Task<> confirm(QUuid itemId);

    // The plan condensed into the task's collected-information rows.
    static QList<OutboundTask::InfoField> planSummaryFields(const OutboundPlan &plan);
    // The zone sent to the planner: the system's, when it names a known zone, else "Etc/UTC".
    static QString timeZoneIdentifier();

Q_SIGNALS:
    void itemAppended(int index, const QUuid &itemId);
    void itemReplaced(int index, const QUuid &itemId);
    void draftChanged();
    void isAITypingChanged();
    void canSendChanged();
    void userDisplayNameChanged();

private:
    friend class OutboundChatPanelPreview;
    void append(ChatItem item);
    void appendMessage(MessageItem::Sender sender, const QString &text);
    void setIsAITyping(bool value);
    void setCardError(const QUuid &itemId, const QString &text);
    void handleReply(const QString &reply);
    void handleFailure(const std::exception_ptr &error);
    QCoro::Task<> pauseBeforeReply();

    QPointer<OutboundTaskStore> m_store;
    AppState &m_appState;
    Environment m_environment;
    QList<ChatItem> m_items;
    QString m_draft;
    bool m_isAITyping = false;
    bool m_canSend = false;
    std::stop_source m_lifetime; // stopped when the model goes: a pending pause ends at once
};
