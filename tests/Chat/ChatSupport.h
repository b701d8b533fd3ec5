/*
 * Builds a gtest fixture for the chat panel model: user defaults and a task store kept in a
 * temporary folder, plus helpers that send a message, propose a plan card, find cards, and read
 * back the rows and the persisted tasks. SetUp builds the defaults, app state, store and model in
 * that order, because each later object takes references to the earlier ones. TearDown tears them
 * down in reverse. A test steers the store's time through `now`, the region through `m_region` and
 * the model's pauses through `pauseClock`. It sees the model's signals through `appended` and
 * `replaced`.
 */
#pragma once
// The planning chat model against the fake call backend on loopback: a task store on the test's
// clock, the pause before the assistant's confirmations on a virtual clock, the region of the
// locale set by the test.
#include "App/AppState.h"
#include "support/WiredAppState.h"
#include "Calls/QtPrinters.h"
#include "Utilities/DebugLog.h"
#include "Core/OutboundTaskStore.h"
#include "Platform/UserDefaults.h"
#include "UI/Main/Pages/Chat/OutboundChatPanelModel.h"
#include "UI/Main/Pages/Chat/PhoneNumberInput.h"
#include "fakes/FakeCallBackend.h"
#include "support/DebugLogCapture.h"
#include "support/RunSync.h"
#include "support/ScopedEnv.h"
#include "support/VirtualTimerSource.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QTest>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>

namespace chat_test {

using testing_support::runSync;
using testing_support::waitUntil;

// A fixed starting instant, so every test begins at the same time; a test moves the store's time
// by assigning `now`.
inline const ReferenceDate kStart = ReferenceDate::fromSecondsSinceReferenceDate(800000000.0);

// A planner reply that is wholly a ready plan.
inline QString readyPlanReply(const QJsonObject &plan)
{
    // QJsonObject keeps its keys sorted, so the compact text reads {"plan":{...},"ready":true}
    // whatever the order written here.
    const QJsonObject envelope{{QStringLiteral("ready"), true}, {QStringLiteral("plan"), plan}};
    return QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

// A complete plan with target, objective, language and bow-out phrase; it is the default for
// proposeCard and a base that tests modify.
inline QJsonObject dentistPlan()
{
    return {{QStringLiteral("target"), QStringLiteral("Dr. Weber's practice")},
            {QStringLiteral("objective"), QStringLiteral("Book a check-up")},
            {QStringLiteral("language"), QStringLiteral("de")},
            {QStringLiteral("bow_out_phrase"), QStringLiteral("Danke, auf Wiederhören")}};
}

class ChatModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every path below lives in this folder, so a failure here is fatal, and gtest then skips
        // the test body.
        ASSERT_TRUE(m_dir.isValid());
        // The lambda reads m_region on every call, so a test that assigns m_region changes the
        // region the phone input sees from then on.
        PhoneNumberInput::setRegionSourceForTesting([this] { return m_region; });
        defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.json")));
        appState = std::make_unique<testing_support::WiredAppState>(*defaults);
        OutboundTaskStore::Environment environment;
        // The store asks this lambda for the time on each call, so assigning the fixture's `now`
        // moves the store's clock.
        environment.now = [this] { return now; };
        environment.sweepInterval = std::chrono::hours(1);
        environment.scheduleRecheck = std::chrono::milliseconds(5);
        environment.asideFolder = m_dir.filePath(QStringLiteral("aside"));
        store = std::make_unique<OutboundTaskStore>(*defaults, environment);
        model = makeModel();
    }

    void TearDown() override
    {
        // The model has no parent and holds references to the store and app state, so it goes
        // first; its QPointer turns null.
        delete model.data();
        // A pause cut short by the model's end wakes through the event loop.
        QCoreApplication::sendPostedEvents();
        // Reverse of construction; `defaults` and then the temporary folder go later, with the
        // fixture's members.
        store.reset();
        appState.reset();
        // Clears the region source, so no later code calls a lambda bound to this destroyed
        // fixture.
        PhoneNumberInput::setRegionSourceForTesting({});
    }

    QPointer<OutboundChatPanelModel> makeModel()
    {
        OutboundChatPanelModel::Environment environment;
        environment.timers = pauseClock;
        // No parent: the fixture owns it and deletes it in TearDown, and a test can call this
        // again for a second model on the same store.
        auto *made = new OutboundChatPanelModel(*store, *appState, environment);
        // With the model as context, these connections end when it is destroyed; each signal
        // records its (index, id) pair in emission order.
        QObject::connect(made, &OutboundChatPanelModel::itemAppended, made,
                         [this](int index, const QUuid &id) { appended.append({index, id}); });
        QObject::connect(made, &OutboundChatPanelModel::itemReplaced, made,
                         [this](int index, const QUuid &id) { replaced.append({index, id}); });
        return made;
    }

    // Sends the text and waits for the planner's answer to be handled.
    void send(const QString &text)
    {
        // Counting before and after checks that this one message caused exactly one planner
        // request.
        const int before = int(backend.planRequests().size());
        model->sendMessage(text);
        // A fatal assertion in a helper only returns from the helper, so the calling test goes on
        // after a failure here.
        ASSERT_TRUE(waitUntil([&] { return !model->isAITyping(); })) << "no planner answer";
        ASSERT_EQ(backend.planRequests().size(), before + 1);
    }

    // Sends a message whose answer is a ready plan; the new card.
    PlanItem proposeCard(const QJsonObject &plan = dentistPlan())
    {
        backend.setPlanReply(readyPlanReply(plan));
        send(QStringLiteral("Call my dentist"));
        const auto card = lastCard();
        // EXPECT rather than ASSERT, so a missing card yields a default PlanItem instead of ending
        // the helper early.
        EXPECT_TRUE(card.has_value());
        return card.value_or(PlanItem{});
    }

    std::optional<PlanItem> lastCard() const
    {
        // Scans from the end, so the newest card wins; the result is a copy that later model
        // changes do not update.
        for (qsizetype i = model->items().size() - 1; i >= 0; --i) {
            if (const auto *card = std::get_if<PlanItem>(&model->items().at(i)))
                return *card;
        }
        return std::nullopt;
    }

    PlanItem card(const QUuid &id) const
    {
        const auto found = model->planItem(id);
        // A non-fatal check, so an unknown id fails the test but still hands back a default
        // PlanItem.
        EXPECT_TRUE(found.has_value());
        return found.value_or(PlanItem{});
    }

    QStringList assistantTexts() const
    {
        QStringList texts;
        for (const ChatItem &item : model->items()) {
            // Keeps only assistant messages; user messages, cards and task rows are skipped.
            if (const auto *message = std::get_if<MessageItem>(&item); message && message->sender == MessageItem::Sender::assistant)
                texts.append(message->text);
        }
        return texts;
    }

    // The rows as short tags: "user:<text>", "assistant:<text>", "card", "task".
    QStringList rowTags() const
    {
        QStringList tags;
        for (const ChatItem &item : model->items()) {
            // Any item that is neither a message nor a plan card falls to the last branch and is
            // tagged "task".
            if (const auto *message = std::get_if<MessageItem>(&item))
                tags.append((message->sender == MessageItem::Sender::user ? QStringLiteral("user:") : QStringLiteral("assistant:"))
                            + message->text);
            else if (std::holds_alternative<PlanItem>(item))
                tags.append(QStringLiteral("card"));
            else
                tags.append(QStringLiteral("task"));
        }
        return tags;
    }

    QList<OutboundTask> storedTasks() const
    {
        // Reads what the store persisted under its defaults key, not its in-memory list; absent
        // data, or JSON that listFromJson rejects, gives an empty list.
        const auto data = defaults->dataValue(OutboundTaskStore::kDefaultsKey);
        if (!data)
            return {};
        return OutboundTask::listFromJson(QJsonDocument::fromJson(*data).array()).value_or(QList<OutboundTask>());
    }

    // Declared first, so it is destroyed last, after everything that writes files into it.
    QTemporaryDir m_dir;
    fakes::FakeCallBackend backend;
    QString m_region = QStringLiteral("US");
    ReferenceDate now = kStart;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<OutboundTaskStore> store;
    // Shared with every model makeModel builds, which takes it as its timer source.
    std::shared_ptr<VirtualTimerSource> pauseClock = std::make_shared<VirtualTimerSource>();
    QPointer<OutboundChatPanelModel> model;
    QList<std::pair<int, QUuid>> appended;
    QList<std::pair<int, QUuid>> replaced;
};

} // namespace chat_test
