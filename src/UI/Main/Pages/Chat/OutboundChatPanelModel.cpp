/*
 * Runs the planning chat: it keeps the conversation rows, sends every message turn to the planner
 * backend, and turns each reply into assistant text plus, when a plan comes back, an editable
 * card. sendMessage appends the user's row, sets the typing flag and starts callPlan; the reply or
 * the failure clears the flag and appends rows, and a new card then asks fetchNarrative for its
 * sentence. Every card change goes through mutatePlanItem, which replaces the row and emits
 * itemReplaced only on a real difference. confirm checks the card's numbers, adds a task to the
 * store and schedules or dials it, then reports back either as a task row with an assistant
 * message or as the card's error text. Each coroutine holds a QPointer to the model and stops
 * after any wait that the model did not survive.
 */
#include "UI/Main/Pages/Chat/OutboundChatPanelModel.h"

#include "App/AppState.h"
#include "Utilities/DebugLog.h"
#include "Core/OutboundTaskStore.h"
#include "Network/ErrorDescription.h"
#include "Network/OutboundEndpoint.h"
#include "Platform/UserDefaults.h"
#include "UI/Main/Pages/Chat/PhoneNumberInput.h"
#include "UI/Main/Pages/Chat/PhoneText.h"
#include "Utilities/Graphemes.h"
#include "Utilities/L10n.h"
#include "Utilities/TimerSleep.h"

#include <QTimeZone>

#include <exception>
#include <utility>

namespace {

// Sent as the dialling user's language with every task and dial that confirm() creates.
const QString kUserLanguage = QStringLiteral("zh");
// The fewest graphemes accepted in a normalized number: always for the callee, and for the user's
// own number when the plan needs it.
constexpr int kMinimumDialLength = 6;
// A scheduled time at most this many seconds after the store's now dials at once: a card set 20
// seconds ahead becomes a calling task, while one set 60 seconds ahead becomes a pending one.
constexpr double kImmediateWindowSeconds = 30;

// Line breaks inside a log excerpt: each becomes " ⏎ ", so that one message stays one log line.
QString withVisibleLineBreaks(QString text)
{
    const QString mark = QStringLiteral(" \u23CE ");
    // The two-character break is replaced first, so a Windows line break becomes one mark instead
    // of two.
    text.replace(QStringLiteral("\r\n"), mark);
    text.replace(QLatin1Char('\n'), mark);
    text.replace(QLatin1Char('\r'), mark);
    return text;
}

// Cuts by grapheme before marking breaks, so a cut never splits a character cluster; the marks can
// make the result longer than `characters`.
QString logExcerpt(const QString &text, qsizetype characters)
{
    return withVisibleLineBreaks(Graphemes::prefix(text, characters));
}

// One log token for an extraction's plan: NIL when there is none, else target and objective, with
// goal standing in for a missing objective and a dash for whatever is still absent.
QString planSummaryForLog(const std::optional<OutboundPlan> &plan)
{
    if (!plan)
        return QStringLiteral("NIL");
    const QString none = QStringLiteral("\u2014");
    return QStringLiteral("ok target=") + plan->target.value_or(none) + QStringLiteral(" objective=")
        + plan->objective.value_or(plan->goal.value_or(none));
}

// Blank means nothing but whitespace, so a draft of spaces and newlines is treated as empty.
bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

} // namespace

// The first row of every conversation, appended by the constructor; as an assistant message it is
// also the first "model" turn sent to the planner.
const QString OutboundChatPanelModel::kGreeting =
    QStringLiteral("您好，我是您的 AI 电话助理。开始之前，请问我该怎么称呼您？");
const QString OutboundChatPanelModel::kPlaceholderName = QStringLiteral("朋友");
const QString OutboundChatPanelModel::kUserPhoneKey = QStringLiteral("userOutboundPhone");
// Shown as an assistant row when a reply yields neither text nor a plan, so the user still sees
// that an answer came.
const QString OutboundChatPanelModel::kEmptyReplyText = QStringLiteral("(empty reply \u2014 try again)");

OutboundChatPanelModel::OutboundChatPanelModel(OutboundTaskStore &store, AppState &appState, QObject *parent)
    : OutboundChatPanelModel(store, appState, Environment{}, parent)
{
}

OutboundChatPanelModel::OutboundChatPanelModel(OutboundTaskStore &store, AppState &appState,
                                               Environment environment, QObject *parent)
    : QObject(parent)
    , m_store(&store)
    , m_appState(appState)
    , m_environment(std::move(environment))
{
    // An Environment whose timers were cleared falls back to Qt's timers, so pauseBeforeReply
    // always has a clock.
    if (!m_environment.timers)
        m_environment.timers = TimerSource::qt();
    // Appended directly, without itemAppended, since nothing can be connected to this object while
    // it is being constructed.
    m_items.append(MessageItem{QUuid::createUuid(), MessageItem::Sender::assistant, kGreeting});
    // Either account field can change which fallback userDisplayName picks, so both forward to its
    // one notify signal.
    connect(&appState, &AppState::userNameChanged, this, &OutboundChatPanelModel::userDisplayNameChanged);
    connect(&appState, &AppState::userEmailChanged, this, &OutboundChatPanelModel::userDisplayNameChanged);
}

// Stopping the source ends a pending pauseBeforeReply at once; a confirm() waiting in it then
// finds its QPointer null and returns.
OutboundChatPanelModel::~OutboundChatPanelModel() { m_lifetime.request_stop(); }

std::optional<qsizetype> OutboundChatPanelModel::indexOf(const QUuid &itemId) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (chatItemId(m_items.at(i)) == itemId)
            return i;
    }
    return std::nullopt;
}

// Returns a copy, so later replacements of the card do not reach the caller; nullopt also when the
// id belongs to a row that is not a card.
std::optional<PlanItem> OutboundChatPanelModel::planItem(const QUuid &itemId) const
{
    for (const ChatItem &item : m_items) {
        if (const auto *card = std::get_if<PlanItem>(&item); card && card->id == itemId)
            return *card;
    }
    return std::nullopt;
}

// canSend is compared before and after, so canSendChanged fires only when the answer flips (blank
// to text, or back) and not on every keystroke.
void OutboundChatPanelModel::setDraft(const QString &draft)
{
    if (draft == m_draft)
        return;
    const bool couldSend = canSend();
    m_draft = draft;
    Q_EMIT draftChanged();
    if (canSend() != couldSend)
        Q_EMIT canSendChanged();
}

bool OutboundChatPanelModel::canSend() const { return !isBlank(m_draft) && !m_isAITyping; }

// Same pattern as setDraft: typing also gates canSend, so starting a request turns it false and
// ending one restores it when the draft has text.
void OutboundChatPanelModel::setIsAITyping(bool value)
{
    if (value == m_isAITyping)
        return;
    const bool couldSend = canSend();
    m_isAITyping = value;
    Q_EMIT isAITypingChanged();
    if (canSend() != couldSend)
        Q_EMIT canSendChanged();
}

QString OutboundChatPanelModel::userDisplayName() const
{
    if (const auto name = m_appState.userName())
        return *name;
    if (const auto email = m_appState.userEmail())
        return *email;
    return kPlaceholderName;
}

QString OutboundChatPanelModel::timeZoneIdentifier()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    // TZ comes back verbatim, whatever it holds: only a zone the database knows is sent.
    if (!id.isEmpty() && QTimeZone::isTimeZoneIdAvailable(id))
        return QString::fromUtf8(id);
    return QStringLiteral("Etc/UTC");
}

// Every row after the greeting goes through here; since rows are only appended, the announced
// index is always the last position.
void OutboundChatPanelModel::append(ChatItem item)
{
    const QUuid id = chatItemId(item);
    m_items.append(std::move(item));
    Q_EMIT itemAppended(int(m_items.size() - 1), id);
}

void OutboundChatPanelModel::appendMessage(MessageItem::Sender sender, const QString &text)
{
    append(MessageItem{QUuid::createUuid(), sender, text});
}

void OutboundChatPanelModel::sendMessage(std::optional<QString> text)
{
    const bool fromDraft = !text.has_value();
    // The trimmed text is what is stored and sent, so leading and trailing blanks never reach the
    // planner; an explicit text leaves the draft untouched.
    const QString trimmed = (fromDraft ? m_draft : *text).trimmed();
    if (trimmed.isEmpty())
        return;
    appendMessage(MessageItem::Sender::user, trimmed);
    if (fromDraft)
        setDraft(QString());
    // Set before the request starts, so canSend stays false until handleReply or handleFailure
    // clears the flag.
    setIsAITyping(true);
    // Nobody waits for the reply here: it arrives as new rows. callPlan() catches its own errors.
    callPlan();
}

QCoro::Task<> OutboundChatPanelModel::callPlan()
{
    QList<OutboundEndpoint::ChatTurn> turns;
    // Every message row, including the greeting and error rows, becomes a turn: user rows as
    // "user", every other sender as "model". Cards and task rows are left out.
    for (const ChatItem &item : m_items) {
        if (const auto *message = std::get_if<MessageItem>(&item)) {
            const QString role = message->sender == MessageItem::Sender::user ? QStringLiteral("user")
                                                                               : QStringLiteral("model");
            turns.append({role, message->text});
        }
    }
    vlog(QStringLiteral("PLAN attempt \u2192 POST /plan with ") + QString::number(turns.size())
         + QStringLiteral(" message(s), last user msg: ")
         + (turns.isEmpty() ? QString() : logExcerpt(turns.last().content, 120)));

    OutboundEndpoint::PlanRequest request;
    request.messages = turns;
    request.userDisplayName = userDisplayName();
    request.timezone = timeZoneIdentifier();

    // Taken before the wait: if the model is destroyed while the request is out, the code after
    // co_await must not touch its members.
    QPointer<OutboundChatPanelModel> self(this);
    // Reply and failure are held until after the guard, so neither handler runs on a destroyed
    // model.
    std::optional<QString> reply;
    std::exception_ptr failure;
    try {
        const OutboundEndpoint::PlanResponse response = co_await OutboundEndpoint::requestPlan(std::move(request));
        reply = response.reply;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Handler errors are logged, not rethrown, since nobody awaits this task.
    try {
        if (reply)
            handleReply(*reply);
        else
            handleFailure(failure);
    } catch (const std::exception &error) {
        vlog(QStringLiteral("PLAN handling failed: ") + describeForLog(error));
    }
}

void OutboundChatPanelModel::handleReply(const QString &reply)
{
    setIsAITyping(false);
    // The reply is split into prose and an optional plan; the prose row is appended before any
    // card, so the card follows its explanation.
    const OutboundPlan::Extraction extraction = OutboundPlan::extract(reply);
    vlog(QStringLiteral("PLAN reply (") + QString::number(Graphemes::count(reply)) + QStringLiteral(" chars): ")
         + logExcerpt(reply, 800));
    vlog(QStringLiteral("PLAN extract \u2192 text=") + QString::number(Graphemes::count(extraction.text))
         + QStringLiteral(" chars, plan=") + planSummaryForLog(extraction.plan));

    if (!extraction.text.isEmpty())
        appendMessage(MessageItem::Sender::assistant, extraction.text);
    // Without a plan, a reply that had text ends here; only one with neither falls back to
    // kEmptyReplyText.
    if (!extraction.plan) {
        if (extraction.text.isEmpty())
            appendMessage(MessageItem::Sender::assistant, kEmptyReplyText);
        return;
    }

    PlanItem card;
    card.id = QUuid::createUuid();
    card.plan = *extraction.plan;
    // The callee number starts as the locale's code and a space, e.g. "+44 " in GB, for the user
    // to complete; the user's own number is prefilled from the last one confirm() saved.
    card.phoneNumber = PhoneNumberInput::localeDefaultCode() + QLatin1Char(' ');
    card.userPhone = m_appState.defaults().stringValue(kUserPhoneKey).value_or(QString());
    // Id and plan are copied out before the card is moved into the list.
    const QUuid cardId = card.id;
    const OutboundPlan plan = card.plan;
    append(std::move(card));
    // Requested only after the card has been announced, so the narrative's later arrival is a
    // replacement of an existing row.
    fetchNarrative(cardId, plan);
}

void OutboundChatPanelModel::handleFailure(const std::exception_ptr &error)
{
    setIsAITyping(false);
    const ErrorDiagnostic diagnostic = ErrorDiagnostic::of(error);
    const QString none = QStringLiteral("\u2014");
    // Our errors carry neither the failing address nor an underlying error: both parts stay empty.
    const QString line = QStringLiteral("code=") + diagnostic.code + QStringLiteral(" domain=") + diagnostic.domain
        + QStringLiteral(" url=") + none + QStringLiteral(" underlying=") + none + QStringLiteral(" desc=")
        + diagnostic.description;
    vlog(QStringLiteral("PLAN FAILED \u2192 ") + line);
    // The failure becomes an assistant row, and therefore also a "model" turn in the next planner
    // request.
    appendMessage(MessageItem::Sender::assistant,
                  QStringLiteral("Couldn't reach the planner backend. Is the phone server running on ")
                      + OutboundEndpoint::addressText() + QStringLiteral("?\n\n") + diagnostic.description
                      + QStringLiteral("\n\n[debug] ") + line);
}

QCoro::Task<> OutboundChatPanelModel::fetchNarrative(QUuid itemId, OutboundPlan plan)
{
    OutboundEndpoint::PlanNarrativeRequest request;
    request.plan = std::move(plan);
    request.userDisplayName = userDisplayName();
    QPointer<OutboundChatPanelModel> self(this);
    std::optional<QString> narrative;
    try {
        const OutboundEndpoint::PlanNarrativeResponse response =
            co_await OutboundEndpoint::requestPlanNarrative(std::move(request));
        narrative = response.narrative;
    } catch (...) {
        // A card without a narrative is complete as it is.
    }
    // Nothing happens when the model went away or the request failed. Otherwise the narrative
    // lands through mutatePlanItem, so an edited or confirmed card keeps its other fields.
    if (!self || !narrative)
        co_return;
    mutatePlanItem(itemId, [&narrative](PlanItem &card) { card.narrative = *narrative; });
}

void OutboundChatPanelModel::mutatePlanItem(const QUuid &itemId, const std::function<void(PlanItem &)> &change)
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const auto *card = std::get_if<PlanItem>(&m_items.at(i));
        if (!card || card->id != itemId)
            continue;
        // The change is applied to a copy and compared with the stored card: only a real
        // difference replaces the row and emits itemReplaced, so a no-op edit refreshes no view.
        PlanItem changed = *card;
        change(changed);
        changed.id = itemId; // a card keeps its identity
        if (changed == *card)
            return;
        m_items[i] = std::move(changed);
        Q_EMIT itemReplaced(int(i), itemId);
        return;
    }
}

void OutboundChatPanelModel::updatePlan(const QUuid &itemId, const OutboundPlan &plan)
{
    mutatePlanItem(itemId, [&plan](PlanItem &card) { card.plan = plan; });
}

void OutboundChatPanelModel::updatePhone(const QUuid &itemId, const QString &phone)
{
    mutatePlanItem(itemId, [&phone](PlanItem &card) { card.phoneNumber = phone; });
}

void OutboundChatPanelModel::updateUserPhone(const QUuid &itemId, const QString &phone)
{
    mutatePlanItem(itemId, [&phone](PlanItem &card) { card.userPhone = phone; });
}

void OutboundChatPanelModel::updateSchedule(const QUuid &itemId, const std::optional<ReferenceDate> &at)
{
    mutatePlanItem(itemId, [&at](PlanItem &card) { card.scheduledAt = at; });
}

void OutboundChatPanelModel::requestConfirm(const QUuid &itemId)
{
    // Fire and forget: confirm() catches its own errors and re-checks this object after each wait.
    confirm(itemId);
}

void OutboundChatPanelModel::setCardError(const QUuid &itemId, const QString &text)
{
    mutatePlanItem(itemId, [&text](PlanItem &card) { card.errorText = text; });
}

QCoro::Task<> OutboundChatPanelModel::pauseBeforeReply()
{
    // Held as a local of the coroutine frame, so the clock stays alive while the sleep is pending;
    // the stop token ends the sleep when the destructor requests stop.
    const std::shared_ptr<TimerSource> timers = m_environment.timers;
    TimerSleep pause(timers, m_environment.replyPause, m_lifetime.get_token());
    co_await pause;
}

QCoro::Task<> OutboundChatPanelModel::confirm(QUuid itemId)
{
    try {
        const std::optional<qsizetype> index = indexOf(itemId);
        if (!index)
            co_return;
        const auto *found = std::get_if<PlanItem>(&m_items.at(*index));
        // A card that is already confirmed or still submitting is left alone, so a second click
        // while one confirm runs creates no second task; a store that has gone also stops here.
        if (!found || found->confirmed || found->isSubmitting || !m_store)
            co_return;
        const PlanItem card = *found;
        // Only an explicit true in the plan's validation strategy makes the user's number
        // mandatory; absent or false leaves it optional.
        const bool needsUserPhone = card.plan.validationStrategy
            && card.plan.validationStrategy->needsUserPhone == std::optional<bool>(true);

        // Numbers are dialled and kept in ASCII digits; a code outside the table is never guessed.
        const std::optional<QString> phone = PhoneText::forDialling(card.phoneNumber);
        if (!phone) {
            setCardError(itemId, L("chat.phone.unsupportedCode"));
            co_return;
        }
        if (Graphemes::count(*phone) < kMinimumDialLength) {
            setCardError(itemId, QStringLiteral("Phone number looks too short."));
            co_return;
        }
        // An unsupported code in the user's own number blocks the call even when the plan does not
        // require that number.
        const std::optional<QString> ownPhone = PhoneText::forDialling(card.userPhone);
        if (!ownPhone) {
            setCardError(itemId, L("chat.phone.unsupportedCode"));
            co_return;
        }
        if (needsUserPhone && Graphemes::count(*ownPhone) < kMinimumDialLength) {
            setCardError(itemId, L("请填写您的手机号 — AI 需要把它告诉对方用于短信/回拨确认。"));
            co_return;
        }
        // Saved before dialling, so the next card is prefilled with this number even if the dial
        // fails.
        if (!ownPhone->isEmpty())
            m_appState.defaults().setString(kUserPhoneKey, *ownPhone);

        // Set before any wait, so the guard above refuses another confirm of this card until it is
        // cleared below.
        mutatePlanItem(itemId, [](PlanItem &c) {
            c.isSubmitting = true;
            c.errorText.reset();
        });

        const ReferenceDate now = m_store->now();
        // No time, a time within the window, or a past time all dial now.
        const bool scheduled = card.scheduledAt && card.scheduledAt->secondsSince(now) > kImmediateWindowSeconds;
        // Users who are not signed in dial under AppState's anonymous id.
        const QString dialUser = m_appState.userId().value_or(AppState::anonymousUserId());

        OutboundTask task;
        task.id = QUuid::createUuid();
        task.callId = QString();
        task.title = card.plan.target.value_or(L("通话任务"));
        task.phoneNumber = *phone;
        task.scheduledAt = scheduled ? card.scheduledAt : std::nullopt;
        // A scheduled task waits as pending; an immediate one is already marked calling before the
        // dial is accepted.
        task.status = scheduled ? OutboundTask::Status::pending : OutboundTask::Status::calling;
        task.createdAt = now;
        task.collectedInfo = planSummaryFields(card.plan);
        task.plan = card.plan;
        task.dialUserId = dialUser;
        task.dialUserLanguage = kUserLanguage;
        if (!ownPhone->isEmpty())
            task.dialUserPhone = *ownPhone;
        // Added before scheduling or dialling, so both find the task by its id, and a refused dial
        // still leaves it in the store.
        m_store->add(task);

        // Built now but appended only on success; it carries the normalized number, and a time
        // only for scheduled tasks.
        TaskCreatedItem created{QUuid::createUuid(), task.id, task.title, *phone, task.scheduledAt};
        QPointer<OutboundChatPanelModel> self(this);

        // Scheduling is not awaited: the card is confirmed at once, then the task row is appended,
        // then the assistant's confirmation follows after replyPause.
        if (scheduled) {
            m_store->scheduleDial(task.id, *card.scheduledAt, dialUser, kUserLanguage);
            mutatePlanItem(itemId, [](PlanItem &c) {
                c.confirmed = true;
                c.isSubmitting = false;
            });
            append(std::move(created));
            co_await pauseBeforeReply();
            if (!self)
                co_return;
            appendMessage(MessageItem::Sender::assistant,
                          QStringLiteral("好的，我已为您预约了这次通话。到时候会自动拨号，并把结果同步给您。"));
            co_return;
        }

        // The dial runs in the store: if this chat goes meanwhile, the task still reaches its state.
        const QPointer<OutboundTaskStore> store = m_store;
        const bool accepted = co_await store->dispatchDial(task.id, dialUser, kUserLanguage);
        if (!self)
            co_return;
        if (accepted) {
            mutatePlanItem(itemId, [](PlanItem &c) {
                c.confirmed = true;
                c.isSubmitting = false;
            });
            append(std::move(created));
            co_await pauseBeforeReply();
            if (!self)
                co_return;
            appendMessage(MessageItem::Sender::assistant, QStringLiteral("好的，我现在就拨过去，结束后给您报告。"));
            co_return;
        }

        // On refusal the card reopens for another try, with the store's summary for the task as
        // its error when there is one; no task row is appended.
        QString message = QStringLiteral("拨号失败。");
        if (store) {
            if (const auto failed = store->task(task.id); failed && failed->summary)
                message = *failed->summary;
        }
        mutatePlanItem(itemId, [&message](PlanItem &c) {
            c.isSubmitting = false;
            c.errorText = message;
        });
    } catch (const std::exception &error) {
        // Logged only, since requestConfirm starts this task without an awaiter.
        vlog(QStringLiteral("PLAN confirm failed: ") + describeForLog(error));
    }
}

// Rows appear only for fields the plan has, in a fixed order; objective falls back to goal, and
// the language is upper-cased, so "th" becomes "TH".
QList<OutboundTask::InfoField> OutboundChatPanelModel::planSummaryFields(const OutboundPlan &plan)
{
    QList<OutboundTask::InfoField> fields;
    if (plan.target)
        fields.append({QStringLiteral("Target"), *plan.target});
    if (const auto objective = plan.objective ? plan.objective : plan.goal)
        fields.append({QStringLiteral("Objective"), *objective});
    if (plan.context)
        fields.append({QStringLiteral("Context"), *plan.context});
    if (plan.language)
        fields.append({QStringLiteral("Language"), plan.language->toUpper()});
    return fields;
}
