/*
 * Tests what happens when the user confirms a proposed task card in the chat model, against a fake
 * store, backend and pause clock. requestConfirm checks the phone numbers, creates the task, and
 * then either dials at once or schedules it. The choice depends on whether the chosen time lies
 * more than 30 s ahead. After that a task-created row is added, and the assistant's reply follows
 * once the pause clock has advanced 300 ms. Helpers make a card ready, confirm it until it stops
 * submitting, and finish the pause so each case starts with no reply pending.
 */
#include "Chat/ChatSupport.h"

#include "UI/Main/Pages/Chat/WhenToCallPicker.h"
#include "Utilities/L10n.h"

#include <QRegularExpression>

namespace chat_test {
namespace {

using fakes::ScriptedResponse;
using Status = OutboundTask::Status;

// Assistant reply after a confirmed card is scheduled for later.
const QString kScheduledReply = QStringLiteral("好的，我已为您预约了这次通话。到时候会自动拨号，并把结果同步给您。");
// Assistant reply after a confirmed card is dialled right away.
const QString kDialledReply = QStringLiteral("好的，我现在就拨过去，结束后给您报告。");

class ChatConfirmationTest : public ChatModelTest {
protected:
    // A card with a number ready to dial and, when given, a time.
    PlanItem readyCard(const QJsonObject &plan = dentistPlan(), const QString &phone = QStringLiteral("+1 5550100"))
    {
        // Proposes a card from the plan, then sets its phone. The returned copy is read again so
        // it holds the edit.
        const PlanItem proposed = proposeCard(plan);
        model->updatePhone(proposed.id, phone);
        return card(proposed.id);
    }

    // Confirms and waits until the card settles (confirmed, or back to editable).
    void confirmAndSettle(const QUuid &id)
    {
        model->requestConfirm(id);
        // Allows up to 10 s because a dial goes through the fake backend. A failed ASSERT here
        // ends only this helper, not the calling test.
        ASSERT_TRUE(waitUntil([&] { return !card(id).isSubmitting; }, std::chrono::seconds(10)));
    }

    // 300 ms is exactly the pause after which the assistant's reply is added.
    void finishPause() { pauseClock->advance(std::chrono::milliseconds(300)); }

    int startCalls() const { return int(backend.startCallRequests().size()); }
};

TEST_F(ChatConfirmationTest, TheTimeDecidesBetweenDiallingAndScheduling)
{
    struct Case {
        const char *name;
        std::optional<double> ahead; // seconds after now; absent: no time chosen
        bool scheduled;
    };
    // The boundary is strict: 30 s ahead still dials, 31 s schedules, and a past time dials at
    // once.
    const QList<Case> cases{
        {"no time", std::nullopt, false},
        {"in the past", -600, false},
        {"30 s ahead", 30, false},
        {"31 s ahead", 31, true},
        {"an hour ahead", 3600, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PlanItem ready = readyCard();
        if (c.ahead)
            model->updateSchedule(ready.id, now.addingSeconds(*c.ahead));
        const int callsBefore = startCalls();
        confirmAndSettle(ready.id);

        const PlanItem settled = card(ready.id);
        EXPECT_TRUE(settled.confirmed);
        EXPECT_FALSE(settled.errorText.has_value());
        // first() is the task just created, because the store lists the newest first, as the retry
        // test shows with at(1) being the earlier failed task.
        const OutboundTask task = store->tasks().first();
        EXPECT_EQ(task.title, QStringLiteral("Dr. Weber's practice"));
        // The typed "+1 5550100" is stored without its blank.
        EXPECT_EQ(task.phoneNumber, QStringLiteral("+15550100"));
        EXPECT_EQ(task.createdAt, now);
        const auto created = std::get_if<TaskCreatedItem>(&model->items().last());
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->taskId, task.id);
        EXPECT_EQ(created->title, task.title);
        EXPECT_EQ(created->phoneNumber, QStringLiteral("+15550100"));
        if (c.scheduled) {
            EXPECT_EQ(task.status, Status::pending);
            EXPECT_EQ(task.scheduledAt, std::optional<ReferenceDate>(now.addingSeconds(*c.ahead)));
            EXPECT_EQ(created->scheduledAt, task.scheduledAt);
            EXPECT_EQ(startCalls(), callsBefore);
        } else {
            EXPECT_EQ(task.status, Status::calling);
            EXPECT_FALSE(task.scheduledAt.has_value());
            EXPECT_FALSE(created->scheduledAt.has_value());
            EXPECT_EQ(startCalls(), callsBefore + 1);
            // The event socket of the call opened before the call was asked for.
            const QList<QByteArray> order = backend.callOrder();
            ASSERT_GE(order.size(), 2);
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^GET /ws/out_\\d+$")).match(QString::fromLatin1(order.at(order.size() - 2))).hasMatch());
            EXPECT_EQ(order.last(), QByteArray("POST /calls"));
            // The socket GET just before the POST is for this task's own callId.
            EXPECT_EQ(order.at(order.size() - 2), "GET /ws/" + task.callId.toLatin1());
        }
        // The assistant's reply follows the task-created row after the pause.
        pauseClock->advance(std::chrono::milliseconds(299));
        EXPECT_TRUE(std::holds_alternative<TaskCreatedItem>(model->items().last()));
        pauseClock->advance(std::chrono::milliseconds(1));
        EXPECT_EQ(assistantTexts().last(), c.scheduled ? kScheduledReply : kDialledReply);
    }
}

TEST_F(ChatConfirmationTest, AnUntouchedCardIsCalledAtItsPickerTime)
{
    // The picker reports the moment the card is first shown plus five minutes, then the same
    // minute without its seconds.
    now = kStart.addingSeconds(17.25);
    const PlanItem ready = readyCard();
    // The picker's first value is the moment shown plus its default lead, 300 s as the check at
    // 693 confirms.
    const ReferenceDate shown = now.addingSeconds(WhenToCallPicker::kDefaultLeadSeconds);
    model->updateSchedule(ready.id, shown);
    // Combining the value with itself yields the same minute with seconds and milliseconds
    // dropped.
    const std::optional<ReferenceDate> minute = WhenToCallPicker::combine(shown, shown);
    ASSERT_TRUE(minute.has_value());
    model->updateSchedule(ready.id, minute);

    // Confirming at start+77.25 s: the truncated time lies at most a minute before start+317.25 s,
    // so it is still minutes ahead and the task is scheduled.
    now = now.addingSeconds(60); // confirmed a minute later: still more than 30 s ahead
    confirmAndSettle(ready.id);
    const OutboundTask task = store->tasks().first();
    EXPECT_EQ(task.status, Status::pending);
    ASSERT_TRUE(task.scheduledAt.has_value());
    const QDateTime at = task.scheduledAt->toDateTime().toLocalTime();
    EXPECT_EQ(at.time().second(), 0);
    EXPECT_EQ(at.time().msec(), 0);
    const QDateTime firstShown = kStart.addingSeconds(17.25).toDateTime().toLocalTime();
    EXPECT_EQ(at, firstShown.addSecs(300).addSecs(-firstShown.time().second()).addMSecs(-firstShown.time().msec()));
    EXPECT_EQ(startCalls(), 0);
}

TEST_F(ChatConfirmationTest, TheCallCarriesTheDiallingUserAndLanguage)
{
    struct Case {
        const char *name;
        std::optional<QString> userId;
        QString userPhone; // on the card
        bool needsUserPhone;
    };
    const QList<Case> cases{
        {"signed in, no own number", QStringLiteral("user-42"), QString(), false},
        {"signed out, own number", std::nullopt, QStringLiteral("+86 138 0013-8000"), false},
        {"own number asked for", QStringLiteral("user-42"), QStringLiteral("+86 13800138000"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        appState->setUserId(c.userId);
        QJsonObject plan = dentistPlan();
        if (c.needsUserPhone)
            plan.insert("validation_strategy", QJsonObject{{"needs_user_phone", true}});
        const PlanItem ready = readyCard(plan);
        model->updateUserPhone(ready.id, c.userPhone);
        confirmAndSettle(ready.id);
        ASSERT_TRUE(card(ready.id).confirmed);

        // Signed out, the call goes out under the anonymous user id.
        const QString dialUser = c.userId.value_or(AppState::anonymousUserId());
        const OutboundTask task = store->tasks().first();
        EXPECT_EQ(task.dialUserId, std::optional<QString>(dialUser));
        EXPECT_EQ(task.dialUserLanguage, std::optional<QString>(QStringLiteral("zh")));
        // The task takes the card's plan unchanged, with summary fields derived from it and an
        // empty transcript.
        EXPECT_EQ(task.plan, std::optional<OutboundPlan>(ready.plan));
        EXPECT_EQ(task.collectedInfo, OutboundChatPanelModel::planSummaryFields(ready.plan));
        EXPECT_TRUE(task.transcript.isEmpty());
        const QJsonObject body = backend.startCallRequests().last().json();
        EXPECT_EQ(body.value("userId").toString(), dialUser);
        EXPECT_EQ(body.value("userLanguage").toString(), QStringLiteral("zh"));
        EXPECT_EQ(body.value("targetLanguage").toString(), QStringLiteral("de"));
        EXPECT_EQ(body.value("phoneNumber").toString(), QStringLiteral("+15550100"));
        // An own number typed on the card is sent and stored in normalised form even when the plan
        // did not ask for one.
        if (c.userPhone.isEmpty()) {
            EXPECT_FALSE(body.contains("user_phone"));
            EXPECT_FALSE(task.dialUserPhone.has_value());
        } else {
            EXPECT_EQ(body.value("user_phone").toString(), QStringLiteral("+8613800138000"));
            EXPECT_EQ(task.dialUserPhone, std::optional<QString>(QStringLiteral("+8613800138000")));
        }
        finishPause();
    }
}

TEST_F(ChatConfirmationTest, ASecondConfirmMakesNoSecondTask)
{
    // While the dial runs, and once the card is confirmed.
    const PlanItem now_ = readyCard();
    // A second request while the first is still submitting is ignored, and so is one after the
    // card is confirmed.
    model->requestConfirm(now_.id);
    EXPECT_TRUE(card(now_.id).isSubmitting);
    model->requestConfirm(now_.id);
    ASSERT_TRUE(waitUntil([&] { return card(now_.id).confirmed; }));
    model->requestConfirm(now_.id);
    finishPause();

    const PlanItem later = readyCard();
    model->updateSchedule(later.id, now.addingSeconds(3600));
    model->requestConfirm(later.id);
    // Two synchronous confirms of the scheduled card still yield one task and one reply.
    model->requestConfirm(later.id);
    finishPause();

    EXPECT_EQ(store->tasks().size(), 2);
    EXPECT_EQ(startCalls(), 1);
    EXPECT_EQ(assistantTexts().count(kDialledReply), 1);
    EXPECT_EQ(assistantTexts().count(kScheduledReply), 1);
    // Confirming a row that is not a card, or no row, does nothing.
    runSync(model->confirm(chatItemId(model->items().first())));
    runSync(model->confirm(QUuid::createUuid()));
    EXPECT_EQ(store->tasks().size(), 2);
}

TEST_F(ChatConfirmationTest, NumbersAreCheckedBeforeAnythingIsStored)
{
    const QString tooShort = QStringLiteral("Phone number looks too short.");
    const QString ownMissing = L("请填写您的手机号 — AI 需要把它告诉对方用于短信/回拨确认。");
    const QString unsupported = L("chat.phone.unsupportedCode");
    struct Case {
        const char *name;
        QString phone;
        QString userPhone;
        std::optional<bool> needsUserPhone; // absent: no validation strategy
        std::optional<QString> error;       // absent: accepted
    };
    // Blanks and hyphens are removed before counting, and at least 6 characters must remain, e.g.
    // "+1 555" becomes "+1555", 5, too short. The own number is checked only when the plan asks
    // for it. Characters like ½, ² and Ⅻ do not count toward the length.
    const QList<Case> cases{
        {"5 characters", QStringLiteral("+1 555"), QString(), std::nullopt, tooShort},
        {"6 characters", QStringLiteral("+1 5550"), QString(), std::nullopt, std::nullopt},
        {"hyphens and blanks do not count", QStringLiteral("+1 5-5 5"), QString(), std::nullopt, tooShort},
        {"own number of 5 when asked", QStringLiteral("+1 5550100"), QStringLiteral("+86 12"), true, ownMissing},
        {"own number of 6 when asked", QStringLiteral("+1 5550100"), QStringLiteral("+86 123"), true, std::nullopt},
        {"own number empty when asked", QStringLiteral("+1 5550100"), QString(), true, ownMissing},
        {"own number empty, not asked", QStringLiteral("+1 5550100"), QString(), false, std::nullopt},
        {"short own number, not asked", QStringLiteral("+1 5550100"), QStringLiteral("+1 2"), false, std::nullopt},
        {"short own number, no strategy", QStringLiteral("+1 5550100"), QStringLiteral("+1 2"), std::nullopt, std::nullopt},
        {"unknown code", QStringLiteral("+49 301234567"), QString(), std::nullopt, unsupported},
        {"unknown own code", QStringLiteral("+1 5550100"), QStringLiteral("+7 4951234567"), true, unsupported},
        {"fractions do not make a number long", QStringLiteral("+1 55½²Ⅻ"), QString(), std::nullopt, tooShort},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the saved number so an earlier case cannot prefill this card's own number.
        defaults->remove(OutboundChatPanelModel::kUserPhoneKey);
        QJsonObject plan = dentistPlan();
        if (c.needsUserPhone)
            plan.insert("validation_strategy", QJsonObject{{"needs_user_phone", *c.needsUserPhone}});
        const PlanItem ready = readyCard(plan, c.phone);
        model->updateUserPhone(ready.id, c.userPhone);
        const qsizetype tasksBefore = store->tasks().size();
        const qsizetype rowsBefore = model->items().size();
        confirmAndSettle(ready.id);

        const PlanItem settled = card(ready.id);
        if (c.error) {
            EXPECT_EQ(settled.errorText, c.error);
            EXPECT_FALSE(settled.confirmed);
            EXPECT_EQ(store->tasks().size(), tasksBefore);
            EXPECT_EQ(model->items().size(), rowsBefore);
            // A rejected confirmation stores no task, adds no row and saves no own number.
            EXPECT_FALSE(defaults->contains(OutboundChatPanelModel::kUserPhoneKey));
        } else {
            EXPECT_TRUE(settled.confirmed);
            EXPECT_FALSE(settled.errorText.has_value());
            EXPECT_EQ(store->tasks().size(), tasksBefore + 1);
            // An accepted own number is saved for later cards, and an empty one saves nothing.
            EXPECT_EQ(defaults->contains(OutboundChatPanelModel::kUserPhoneKey), !c.userPhone.isEmpty());
            finishPause();
        }
    }
}

TEST_F(ChatConfirmationTest, AnEmptyOwnNumberKeepsTheSavedOne)
{
    defaults->setString(OutboundChatPanelModel::kUserPhoneKey, QStringLiteral("+6681234"));
    const PlanItem ready = readyCard();
    // A new card is prefilled from the saved own number.
    EXPECT_EQ(ready.userPhone, QStringLiteral("+6681234"));
    model->updateUserPhone(ready.id, QString());
    confirmAndSettle(ready.id);
    EXPECT_TRUE(card(ready.id).confirmed);
    // Confirming with the field emptied neither clears the saved number nor sends one with the
    // task.
    EXPECT_EQ(defaults->stringValue(OutboundChatPanelModel::kUserPhoneKey), std::optional<QString>(QStringLiteral("+6681234")));
    EXPECT_FALSE(store->tasks().first().dialUserPhone.has_value());
    finishPause();
}

TEST_F(ChatConfirmationTest, DigitsOfAnyScriptAreDialledAsAscii)
{
    QJsonObject plan = dentistPlan();
    plan.insert("validation_strategy", QJsonObject{{"needs_user_phone", true}});
    const PlanItem ready = readyCard(plan, QStringLiteral("+66 ０８１２３４５６７"));
    // Fullwidth and Arabic-Indic digits become ASCII, and the blank and hyphen are dropped.
    model->updateUserPhone(ready.id, QStringLiteral("+86 １３８-٠٠١٣ 8000"));
    confirmAndSettle(ready.id);
    ASSERT_TRUE(card(ready.id).confirmed);

    // Only the stored task, the request body and the saved own number are normalised. The card
    // keeps what was typed.
    EXPECT_EQ(card(ready.id).phoneNumber, QStringLiteral("+66 ０８１２３４５６７")); // the card shows what was typed
    const OutboundTask task = store->tasks().first();
    EXPECT_EQ(task.phoneNumber, QStringLiteral("+66081234567"));
    EXPECT_EQ(task.dialUserPhone, std::optional<QString>(QStringLiteral("+8613800138000")));
    EXPECT_EQ(storedTasks().first().phoneNumber, QStringLiteral("+66081234567"));
    EXPECT_EQ(defaults->stringValue(OutboundChatPanelModel::kUserPhoneKey), std::optional<QString>(QStringLiteral("+8613800138000")));
    const QJsonObject body = backend.startCallRequests().last().json();
    EXPECT_EQ(body.value("phoneNumber").toString(), QStringLiteral("+66081234567"));
    EXPECT_EQ(body.value("user_phone").toString(), QStringLiteral("+8613800138000"));
    const auto created = std::get_if<TaskCreatedItem>(&model->items().last());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->phoneNumber, QStringLiteral("+66081234567"));
    finishPause();
}

TEST_F(ChatConfirmationTest, AFailedDialShowsTheStoresReasonAndCanBeRetried)
{
    backend.setStartCallAnswer(ScriptedResponse::json(500, QJsonObject{{"error", "no route"}}));
    const PlanItem ready = readyCard();
    model->updateUserPhone(ready.id, QStringLiteral("+86 13800138000"));
    const qsizetype rows = model->items().size();
    confirmAndSettle(ready.id);

    PlanItem settled = card(ready.id);
    // The card shows the store's failure summary for the task.
    EXPECT_EQ(settled.errorText, std::optional<QString>(QStringLiteral("通话没有打出去：no route")));
    EXPECT_FALSE(settled.confirmed);
    EXPECT_EQ(model->items().size(), rows);
    ASSERT_EQ(storedTasks().size(), 1);
    EXPECT_EQ(storedTasks().first().status, Status::failed);
    // The own number is saved even though the dial failed.
    EXPECT_EQ(defaults->stringValue(OutboundChatPanelModel::kUserPhoneKey), std::optional<QString>(QStringLiteral("+8613800138000")));

    // Edits keep the error; a second confirmation makes a second task.
    model->updatePhone(ready.id, QStringLiteral("+1 5550111"));
    EXPECT_EQ(card(ready.id).errorText, settled.errorText);
    backend.setStartCallAnswer(std::nullopt);
    confirmAndSettle(ready.id);
    settled = card(ready.id);
    EXPECT_TRUE(settled.confirmed);
    EXPECT_FALSE(settled.errorText.has_value());
    // A retry after failure creates a second, separate task. The failed one stays stored beside
    // it.
    ASSERT_EQ(store->tasks().size(), 2);
    EXPECT_NE(store->tasks().at(0).id, store->tasks().at(1).id);
    EXPECT_EQ(store->tasks().at(1).status, Status::failed);
    finishPause();
}

TEST_F(ChatConfirmationTest, AFailedDialWithoutAnExplanationSaysSo)
{
    // The task is gone by the time the dial reports back: nothing explains the failure.
    backend.route("POST", "/calls", ScriptedResponse::json(500, QJsonObject{{"error", "x"}}).after(std::chrono::milliseconds(200)));
    const PlanItem ready = readyCard();
    model->requestConfirm(ready.id);
    ASSERT_TRUE(waitUntil([&] { return backend.startCallRequests().size() == 1; }));
    store->deleteTask(store->tasks().first().id);
    ASSERT_TRUE(waitUntil([&] { return !card(ready.id).isSubmitting; }));
    // With the task gone there is no summary to show, so the card gets the plain fallback text.
    EXPECT_EQ(card(ready.id).errorText, std::optional<QString>(QStringLiteral("拨号失败。")));
}

TEST_F(ChatConfirmationTest, TitleFallsBackOnlyWithoutATarget)
{
    // A present but empty target gives an empty title. Only a missing target uses the default
    // title.
    const QList<std::pair<QJsonObject, QString>> cases{
        {QJsonObject{{"objective", "Ask"}, {"target", ""}}, QString()},
        {QJsonObject{{"objective", "Ask"}}, L("通话任务")},
    };
    for (const auto &[plan, title] : cases) {
        const PlanItem ready = readyCard(plan);
        model->updateSchedule(ready.id, now.addingSeconds(3600));
        confirmAndSettle(ready.id);
        EXPECT_EQ(store->tasks().first().title, title);
        finishPause();
    }
}

TEST_F(ChatConfirmationTest, PlanSummaryFieldsKeepPresentValuesInOrder)
{
    const auto plan = [](const QJsonObject &json) { return *OutboundPlan::fromJson(json); };
    using Fields = QList<OutboundTask::InfoField>;
    // Fields appear in the order Target, Objective, Context, Language, each only when present. An
    // empty target is kept, and goal stands in for objective only when objective is absent. The
    // language is uppercased, and other keys such as bow_out_phrase are ignored.
    const QList<std::pair<OutboundPlan, Fields>> cases{
        {plan({}), {}},
        {plan({{"goal", "Ask for hours"}, {"language", "th"}}),
         {{"Objective", "Ask for hours"}, {"Language", "TH"}}},
        {plan({{"objective", "A"}, {"goal", "B"}, {"target", ""}, {"context", "C"}, {"language", "zh-hans"}}),
         {{"Target", ""}, {"Objective", "A"}, {"Context", "C"}, {"Language", "ZH-HANS"}}},
        {plan({{"target", "Luigi's"}, {"bow_out_phrase", "Bye"}}), {{"Target", "Luigi's"}}},
    };
    for (const auto &[given, fields] : cases)
        EXPECT_EQ(OutboundChatPanelModel::planSummaryFields(given), fields);
}

} // namespace
} // namespace chat_test
