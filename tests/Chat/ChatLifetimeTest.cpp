/*
 * Deleting the chat model while its requests are still running must leave the deleted model
 * untouched. Late planner answers, failures and narratives are dropped, while dial tasks keep
 * going in the store. Most tests script a fake reply delayed by 150 ms, start the request and wait
 * until the fake has recorded it. They then delete the object behind model, while that answer is
 * still pending. drainAnswers then makes sure the late answer has been delivered before anything
 * is checked.
 */
#include "Chat/ChatSupport.h"

#include "Network/OutboundEndpoint.h"

namespace chat_test {
namespace {

using fakes::ScriptedResponse;
using Status = OutboundTask::Status;

// The chat may go (its page closed, a new conversation started) while its requests run. Nothing
// of it may be touched afterwards; the call task goes on in the store.
class ChatLifetimeTest : public ChatModelTest {
protected:
    // Waits until every answer the fake sent before now has been taken in by the client: a later
    // request on the same delay comes back after them.
    void drainAnswers(const QByteArray &path)
    {
        // A throwaway request sent straight through the endpoint, not the deleted model. The same
        // route and delay apply to it, so by the time runSync returns, every earlier answer on
        // that path has been taken in.
        OutboundEndpoint::PlanRequest request;
        request.messages = {{QStringLiteral("user"), QStringLiteral("sentinel")}};
        request.timezone = QStringLiteral("Etc/UTC");
        // "/plan" gets a plan request; any other path gets an empty narrative request.
        if (path == "/plan") {
            // runSync throws if the sentinel fails, so the route must answer with success when
            // this runs.
            EXPECT_NO_THROW(runSync(OutboundEndpoint::requestPlan(request)));
        } else {
            OutboundEndpoint::PlanNarrativeRequest narrative;
            EXPECT_NO_THROW(runSync(OutboundEndpoint::requestPlanNarrative(narrative)));
        }
    }
};

TEST_F(ChatLifetimeTest, APlannerAnswerAfterTheChatIsGoneIsDropped)
{
    backend.route("POST", "/plan",
                  ScriptedResponse::json(200, QJsonObject{{"reply", readyPlanReply(dentistPlan())}})
                      .after(std::chrono::milliseconds(150)));
    model->sendMessage(QStringLiteral("Call my dentist"));
    // Deleting only after the fake recorded the request puts the deletion inside the 150 ms delay
    // of the answer.
    ASSERT_TRUE(waitUntil([&] { return backend.planRequests().size() == 1; }));
    delete model.data();
    drainAnswers("/plan");
    EXPECT_TRUE(model.isNull());
    // The ready plan would have made a card, and each new card asks for a narrative. No narrative
    // request shows the late plan never became a card.
    EXPECT_TRUE(backend.narrativeRequests().isEmpty());
}

TEST_F(ChatLifetimeTest, AFailureAfterTheChatIsGoneIsDropped)
{
    backend.route("POST", "/plan", ScriptedResponse::json(503, QJsonObject{{"user_message", "busy"}}).after(std::chrono::milliseconds(150)));
    model->sendMessage(QStringLiteral("Call my dentist"));
    ASSERT_TRUE(waitUntil([&] { return backend.planRequests().size() == 1; }));
    // The capture starts after the request went out, so it records only how the late 503 is
    // handled.
    const testing_support::DebugLogCapture log;
    delete model.data();
    // The 503 route would make the sentinel in drainAnswers throw. The 200 route, with the same
    // delay, answers it after the failure has arrived.
    backend.route("POST", "/plan", ScriptedResponse::json(200, QJsonObject{{"reply", "ok"}}).after(std::chrono::milliseconds(150)));
    drainAnswers("/plan");
    // A "PLAN FAILED" line would mean the dropped failure still reached the model's failure
    // handling.
    EXPECT_TRUE(log.matching(QStringLiteral("PLAN FAILED")).isEmpty());
}

TEST_F(ChatLifetimeTest, ANarrativeAfterTheChatIsGoneIsDropped)
{
    backend.route("POST", "/plan-narrative",
                  ScriptedResponse::json(200, QJsonObject{{"narrative", "late"}}).after(std::chrono::milliseconds(150)));
    // A proposed card asks for its narrative on its own, which gives a delayed narrative request
    // to outlive the model.
    proposeCard();
    ASSERT_TRUE(waitUntil([&] { return backend.narrativeRequests().size() == 1; }));
    delete model.data();
    // This test makes no assertion; it passes as long as delivering the late narrative with no
    // model left does not fail.
    drainAnswers("/plan-narrative");
}

TEST_F(ChatLifetimeTest, ADialOutlivesTheChatInTheStore)
{
    // name labels the pass, answer is the scripted start-call reply, and status is what the
    // store's task must reach after the chat is gone.
    struct Case {
        const char *name;
        ScriptedResponse answer;
        Status status;
    };
    const QList<Case> cases{
        {"refused", ScriptedResponse::json(500, QJsonObject{{"error", "no route"}}).after(std::chrono::milliseconds(150)), Status::failed},
        {"accepted", ScriptedResponse::json(200, QJsonObject{{"success", true}}).after(std::chrono::milliseconds(150)), Status::calling},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass deleted the model, so each later pass builds a new one.
        if (!model)
            model = makeModel();
        backend.setStartCallAnswer(c.answer);
        const PlanItem proposed = proposeCard();
        model->updatePhone(proposed.id, QStringLiteral("+1 5550100"));
        // Start-call requests pile up across passes, so the wait below compares against the count
        // taken before this confirmation.
        const int calls = int(backend.startCallRequests().size());
        model->requestConfirm(proposed.id);
        ASSERT_TRUE(waitUntil([&] { return backend.startCallRequests().size() == calls + 1; }));
        const QUuid taskId = store->tasks().first().id;
        delete model.data();

        ASSERT_TRUE(waitUntil([&] {
            const auto task = store->task(taskId);
            // A failed task must also have its summary written before the wait ends, so the
            // summary check below does not race the status change.
            return task && task->status == c.status && (c.status != Status::failed || task->summary);
        }));
        if (c.status == Status::failed) {
            // The summary is a fixed prefix followed by the server's error text, "no route".
            EXPECT_EQ(store->task(taskId)->summary, std::optional<QString>(QStringLiteral("通话没有打出去：no route")));
        } else {
            // The accepted dial resumed the gone chat's confirmation, which stopped at once.
            backend.setStartCallAnswer(ScriptedResponse::json(200, QJsonObject{{"success", true}}).after(std::chrono::milliseconds(150)));
            // A copy of the task under a fresh id, dispatched by the store alone, must still
            // succeed after the chat that made the original is gone.
            OutboundTask another = *store->task(taskId);
            another.id = QUuid::createUuid();
            store->add(another);
            EXPECT_TRUE(runSync(store->dispatchDial(another.id, QStringLiteral("u"), QStringLiteral("zh"))));
        }
    }
}

TEST_F(ChatLifetimeTest, APauseCutShortByTheChatsEndResumesNothing)
{
    // Scheduling an hour ahead makes confirmation create the task and then wait, instead of
    // dialing at once.
    const PlanItem proposed = proposeCard();
    model->updatePhone(proposed.id, QStringLiteral("+1 5550100"));
    model->updateSchedule(proposed.id, now.addingSeconds(3600));
    model->requestConfirm(proposed.id);
    // The task row is already there before the deletion, so the pause is really running when the
    // chat goes.
    ASSERT_TRUE(std::holds_alternative<TaskCreatedItem>(model->items().last()));
    delete model.data();
    // Delivers events posted so far before the clock moves, so nothing queued by the deletion is
    // left undelivered when the pause clock advances.
    QCoreApplication::sendPostedEvents();
    // Advancing the pause clock would let a pending pause go on; the task staying pending shows
    // nothing resumed.
    pauseClock->advance(std::chrono::seconds(1));
    EXPECT_EQ(store->tasks().first().status, Status::pending);
}

} // namespace
} // namespace chat_test
