/*
 * Tests how the chat model turns typed text into planner requests and planner replies into rows.
 * The parts covered are: the request body, timezone and display-name rules, blank input,
 * overlapping sends, new cards with their phone defaults and narrative fetch, in-place edits,
 * failure rows, and the log lines written along the way. Each test drives the fixture's model
 * against a fake backend that records every request. Results are read back through rowTags,
 * assistantTexts, card, and the appended and replaced lists that record the model's row signals.
 */
#include "Chat/ChatSupport.h"

#include <QTcpServer>

namespace chat_test {
namespace {

using fakes::ScriptedResponse;

class ChatPlannerTest : public ChatModelTest {};

TEST_F(ChatPlannerTest, FirstRequestCarriesTheGreetingAndTheTrimmedText)
{
    // TZ is set only for this scope, and the request reports it as the timezone.
    testing_support::ScopedEnv zone("TZ", "Asia/Tokyo");
    // A fresh model holds just the greeting row.
    EXPECT_EQ(rowTags(), QStringList{QStringLiteral("assistant:") + OutboundChatPanelModel::kGreeting});
    model->setDraft(QStringLiteral("  \n Call my dentist\t\n"));
    EXPECT_TRUE(model->canSend());
    // With no argument, the trimmed draft is what gets sent, and the draft is then cleared.
    model->sendMessage();
    EXPECT_EQ(model->draft(), QString());
    // While the request runs, the typing flag is on and sending is off.
    EXPECT_TRUE(model->isAITyping());
    EXPECT_FALSE(model->canSend());
    ASSERT_TRUE(waitUntil([&] { return !model->isAITyping(); }));

    ASSERT_EQ(backend.planRequests().size(), 1);
    const fakes::RecordedRequest request = backend.planRequests().at(0);
    // The planner request goes out with no Authorization header and with a JSON content type.
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    const QJsonObject body = request.json();
    QStringList keys = body.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"messages", "timezone", "userDisplayName"}));
    // The greeting goes out as a "model" turn, so assistant rows travel under role "model" ahead
    // of the user's trimmed text.
    const QJsonArray expected{
        QJsonObject{{"role", "model"}, {"content", OutboundChatPanelModel::kGreeting}},
        QJsonObject{{"role", "user"}, {"content", "Call my dentist"}},
    };
    EXPECT_EQ(body.value("messages").toArray(), expected);
    EXPECT_EQ(body.value("timezone").toString(), QStringLiteral("Asia/Tokyo"));
    // With neither a user name nor an email set, the placeholder name is sent.
    EXPECT_EQ(body.value("userDisplayName").toString(), OutboundChatPanelModel::kPlaceholderName);
}

TEST_F(ChatPlannerTest, AZoneTheDatabaseDoesNotKnowIsSentAsUtc)
{
    // A TZ value the zone database does not know is sent as Etc/UTC; known zones are sent
    // unchanged.
    const QList<std::pair<QByteArray, QString>> cases{
        {"garbage", QStringLiteral("Etc/UTC")},
        {"Asia/Tokyo", QStringLiteral("Asia/Tokyo")},
        {"Europe/Berlin", QStringLiteral("Europe/Berlin")},
    };
    for (const auto &[tz, sent] : cases) {
        testing_support::ScopedEnv zone("TZ", tz);
        send(QStringLiteral("hello"));
        EXPECT_EQ(backend.planRequests().last().json().value("timezone").toString(), sent) << tz.constData();
    }
}

TEST_F(ChatPlannerTest, BlankDraftSendsNothingAndStays)
{
    // The last case includes U+3000, the ideographic space, which also counts as blank.
    for (const QString &blank : {QStringLiteral(""), QStringLiteral("   "), QStringLiteral(" \n\t\u3000")}) {
        model->setDraft(blank);
        EXPECT_FALSE(model->canSend());
        model->sendMessage();
        // A refused send leaves the draft exactly as typed.
        EXPECT_EQ(model->draft(), blank);
        EXPECT_FALSE(model->isAITyping());
        // Passing blank text explicitly is refused the same way.
        model->sendMessage(blank);
    }
    EXPECT_EQ(model->items().size(), 1);
    EXPECT_TRUE(appended.isEmpty());
    // Waits 50 ms so a request sent by mistake would have had time to reach the fake.
    QTest::qWait(50);
    EXPECT_TRUE(backend.planRequests().isEmpty());
}

TEST_F(ChatPlannerTest, AnExplicitTextLeavesTheDraftAlone)
{
    model->setDraft(QStringLiteral("half typed"));
    // Explicit text is trimmed ("  sent  " becomes "sent") and leaves the draft alone.
    send(QStringLiteral("  sent  "));
    EXPECT_EQ(model->draft(), QStringLiteral("half typed"));
    EXPECT_EQ(rowTags().at(1), QStringLiteral("user:sent"));
}

TEST_F(ChatPlannerTest, OverlappingRequestsEachCarryTheirOwnTurns)
{
    // The first answer is slow; a second message goes out meanwhile (only the composer holds it back).
    backend.route("POST", "/plan", [](const fakes::RecordedRequest &request) {
        // Each answer echoes the last turn of its own request. Only the answer to "first" is held
        // back by 300 ms, so the second request finishes first.
        const QJsonArray turns = request.json().value("messages").toArray();
        const QString last = turns.last().toObject().value("content").toString();
        ScriptedResponse answer = ScriptedResponse::json(200, QJsonObject{{"reply", "re " + last}});
        return last == QLatin1String("first") ? answer.after(std::chrono::milliseconds(300)) : answer;
    });
    model->sendMessage(QStringLiteral("first"));
    ASSERT_TRUE(waitUntil([&] { return backend.planRequests().size() == 1; }));
    model->sendMessage(QStringLiteral("second"));
    ASSERT_TRUE(waitUntil([&] { return assistantTexts().contains(QStringLiteral("re second")); }));
    EXPECT_FALSE(model->isAITyping()); // the first completion clears it
    ASSERT_TRUE(waitUntil([&] { return assistantTexts().contains(QStringLiteral("re first")); }));

    // The first request carries greeting and "first" (2 turns). The second adds "second" to those
    // (3 turns), so the unanswered "first" is already history.
    EXPECT_EQ(backend.planRequests().at(0).json().value("messages").toArray().size(), 2);
    EXPECT_EQ(backend.planRequests().at(1).json().value("messages").toArray().size(), 3);
    // Replies become rows in the order their answers arrive, not the order the messages were sent.
    EXPECT_EQ(rowTags().mid(1), (QStringList{"user:first", "user:second", "assistant:re second", "assistant:re first"}));
}

TEST_F(ChatPlannerTest, DisplayNameFallsThroughOnlyForMissingValues)
{
    struct Case {
        std::optional<QString> name;
        std::optional<QString> email;
        QString sent;
    };
    // Only a missing name falls back to the email, and only a missing email falls back to the
    // placeholder. An empty name that is present is sent as empty.
    const QList<Case> cases{
        {QStringLiteral("Mei"), QStringLiteral("mei@example.com"), QStringLiteral("Mei")},
        {std::nullopt, QStringLiteral("mei@example.com"), QStringLiteral("mei@example.com")},
        {QString(), QStringLiteral("mei@example.com"), QString()},
        {std::nullopt, std::nullopt, OutboundChatPanelModel::kPlaceholderName},
    };
    for (const Case &c : cases) {
        appState->setUserName(c.name);
        appState->setUserEmail(c.email);
        // userDisplayName on the model already shows the value that the next request will carry.
        EXPECT_EQ(model->userDisplayName(), c.sent);
        send(QStringLiteral("hi"));
        EXPECT_EQ(backend.planRequests().last().json().value("userDisplayName").toString(), c.sent);
    }
}

TEST_F(ChatPlannerTest, RepliesBecomeRowsInOrder)
{
    struct Case {
        const char *name;
        // reply is what the fake planner returns; rows are the tags expected after the user's "go"
        // row.
        QString reply;
        QStringList rows; // after the user's message
    };
    const QString plan = readyPlanReply(dentistPlan());
    const QList<Case> cases{
        {"text only", QStringLiteral("Whom should I call?"), {QStringLiteral("assistant:Whom should I call?")}},
        {"plan only", plan, {QStringLiteral("card")}},
        {"text and plan", QStringLiteral("Here you go. ") + plan,
         {QStringLiteral("assistant:Here you go."), QStringLiteral("card")}},
        {"empty", QString(), {QStringLiteral("assistant:(empty reply \u2014 try again)")}},
        {"fenced plan with prose", QStringLiteral("Plan:\n```\n{\"target\": \"Dentist\"}\n```"),
         {QStringLiteral("assistant:Plan:\n```"), QStringLiteral("card")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.setPlanReply(c.reply);
        const qsizetype before = model->items().size();
        appended.clear();
        send(QStringLiteral("go"));
        // rowTags().mid(before) keeps only the rows added by this pass, so rows left from earlier
        // passes do not matter.
        EXPECT_EQ(rowTags().mid(before), QStringList{QStringLiteral("user:go")} + c.rows);
        // Each new row was announced once, with its place.
        ASSERT_EQ(appended.size(), 1 + c.rows.size());
        for (int i = 0; i < appended.size(); ++i) {
            // Signal i must carry index before + i and the id of the row now there. For "text and
            // plan" with one earlier row, that gives rows 1, 2 and 3.
            EXPECT_EQ(appended.at(i).first, before + i);
            EXPECT_EQ(appended.at(i).second, chatItemId(model->items().at(before + i)));
        }
    }
}

TEST_F(ChatPlannerTest, ANewCardTakesTheRegionCodeAndTheSavedOwnNumber)
{
    // m_region stands in for the region the card reads. "DE" and an empty region both give "+1 ".
    const QList<std::pair<QString, QString>> regions{
        {QStringLiteral("JP"), QStringLiteral("+81 ")},
        {QStringLiteral("TH"), QStringLiteral("+66 ")},
        {QStringLiteral("DE"), QStringLiteral("+1 ")},
        {QString(), QStringLiteral("+1 ")},
    };
    for (const auto &[region, phone] : regions) {
        m_region = region;
        const PlanItem card = proposeCard();
        EXPECT_EQ(card.phoneNumber, phone) << region.toStdString();
        // A card's own number stays empty until a number has been saved.
        EXPECT_EQ(card.userPhone, QString());
        EXPECT_EQ(card.plan, OutboundPlan::fromJson(dentistPlan()));
        EXPECT_FALSE(card.confirmed || card.isSubmitting || card.errorText || card.scheduledAt);
    }
    // Saving under kUserPhoneKey makes later cards start with that own number.
    defaults->setString(OutboundChatPanelModel::kUserPhoneKey, QStringLiteral("+66812345678"));
    EXPECT_EQ(proposeCard().userPhone, QStringLiteral("+66812345678"));
}

TEST_F(ChatPlannerTest, EachCardAsksOnceForItsNarrative)
{
    backend.setNarrative(QStringLiteral("I'll call Dr. Weber's practice to book a check-up."));
    appState->setUserName(QStringLiteral("Mei"));
    const PlanItem first = proposeCard();
    // The narrative arrives after the card exists, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return card(first.id).narrative.has_value(); }));
    EXPECT_EQ(card(first.id).narrative, std::optional<QString>(QStringLiteral("I'll call Dr. Weber's practice to book a check-up.")));
    // Storing the narrative replaced the card in place exactly once, at the card's index.
    EXPECT_EQ(replaced, (QList<std::pair<int, QUuid>>{{int(*model->indexOf(first.id)), first.id}}));

    ASSERT_EQ(backend.narrativeRequests().size(), 1);
    const fakes::RecordedRequest request = backend.narrativeRequests().at(0);
    EXPECT_FALSE(request.hasHeader("Authorization"));
    const QJsonObject body = request.json();
    EXPECT_EQ(body.value("userDisplayName").toString(), QStringLiteral("Mei"));
    // The plan goes out as the same JSON object the planner returned, compared whole against
    // dentistPlan().
    EXPECT_EQ(body.value("plan").toObject(), dentistPlan()); // snake case, as the planner wrote it

    // Editing the plan asks for nothing more; a second card asks for its own.
    OutboundPlan edited = first.plan;
    edited.context = QStringLiteral("Morning only");
    model->updatePlan(first.id, edited);
    proposeCard();
    ASSERT_TRUE(waitUntil([&] { return backend.narrativeRequests().size() == 2; }));
    // Waits 50 ms more so that a third narrative request, if one were sent, would be counted.
    QTest::qWait(50);
    EXPECT_EQ(backend.narrativeRequests().size(), 2);
}

TEST_F(ChatPlannerTest, AFailedNarrativeAddsNothing)
{
    // The failure comes after 100 ms, so it lands after the rows and the log capture below have
    // been taken.
    backend.route("POST", "/plan-narrative",
                  ScriptedResponse::json(500, QJsonObject{{"error", "down"}}).after(std::chrono::milliseconds(100)));
    const PlanItem proposed = proposeCard();
    const testing_support::DebugLogCapture log;
    const QStringList rows = rowTags();
    ASSERT_TRUE(waitUntil([&] { return backend.narrativeRequests().size() == 1; }));
    // 250 ms is well past the 100 ms delay, so the failure has been handled before the checks.
    QTest::qWait(250);
    EXPECT_EQ(rowTags(), rows);
    EXPECT_FALSE(card(proposed.id).narrative.has_value());
    EXPECT_TRUE(replaced.isEmpty());
    // A failed narrative writes no log line, adds no row and does not touch the card.
    EXPECT_TRUE(log.messages().isEmpty()) << log.text().toStdString();
}

TEST_F(ChatPlannerTest, ANarrativeAfterConfirmationIsStillStored)
{
    // The 300 ms delay makes the narrative arrive after the card is confirmed.
    backend.route("POST", "/plan-narrative",
                  ScriptedResponse::json(200, QJsonObject{{"narrative", "Late words"}}).after(std::chrono::milliseconds(300)));
    const PlanItem proposed = proposeCard();
    model->updatePhone(proposed.id, QStringLiteral("+1 5550100"));
    // An hour after kStart, so confirmation schedules the call instead of dialing at once.
    model->updateSchedule(proposed.id, kStart.addingSeconds(3600));
    model->requestConfirm(proposed.id);
    ASSERT_TRUE(card(proposed.id).confirmed);
    ASSERT_FALSE(card(proposed.id).narrative.has_value());
    ASSERT_TRUE(waitUntil([&] { return card(proposed.id).narrative.has_value(); }));
    EXPECT_EQ(card(proposed.id).narrative, std::optional<QString>(QStringLiteral("Late words")));
    // Storing the late narrative leaves the card confirmed.
    EXPECT_TRUE(card(proposed.id).confirmed);
}

// A closed port on loopback: connections to it are refused.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port; closing the server leaves nothing listening on it.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

TEST_F(ChatPlannerTest, FailuresBecomeARowThatTravelsBack)
{
    struct Case {
        // script sets up the failure, description is the user-facing error text, and diagnostic is
        // the debug line that the row and the log both end with.
        const char *name;
        std::function<void()> script;
        QString description;
        QString diagnostic;
    };
    const quint16 refused = closedPort();
    // When set, this points the base URL at the refused port for the rest of the pass.
    std::optional<testing_support::ScopedEnv> unreachable;
    const QList<Case> cases{
        {"overloaded",
         [&] { backend.route("POST", "/plan", ScriptedResponse::json(503, QJsonObject{{"user_message", "overloaded"}})); },
         QStringLiteral("overloaded"),
         QStringLiteral("code=503 domain=OutboundEndpoint url=\u2014 underlying=\u2014 desc=overloaded")},
        {"not json",
         [&] { backend.route("POST", "/plan", ScriptedResponse::raw(200, "<html>http://oops</html>", "text/html")); },
         QStringLiteral("The data couldn't be read because it isn't in the correct format."),
         QStringLiteral("code=\u2014 domain=DecodingError url=\u2014 underlying=\u2014 desc=The data couldn't be read because it isn't in the correct format.")},
        {"refused port",
         [&] { unreachable.emplace("TALWEN_PHONE_BASE_URL", "http://127.0.0.1:" + QByteArray::number(refused)); },
         QStringLiteral("Could not connect to the server."),
         QStringLiteral("code=cannotConnectToHost domain=URLError url=\u2014 underlying=\u2014 desc=Could not connect to the server.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        // The row names the server as host and port, with no scheme.
        const QString address = unreachable ? QStringLiteral("127.0.0.1:%1").arg(refused) : backend.baseUrl().authority();
        const testing_support::DebugLogCapture log;
        model->sendMessage(QStringLiteral("go"));
        ASSERT_TRUE(waitUntil([&] { return !model->isAITyping(); }));

        // A fixed question naming the address, then the description, then the diagnostic after
        // "[debug] ", separated by blank lines.
        const QString row = QStringLiteral("Couldn't reach the planner backend. Is the phone server running on ") + address
            + QStringLiteral("?\n\n") + c.description + QStringLiteral("\n\n[debug] ") + c.diagnostic;
        EXPECT_EQ(assistantTexts().last(), row);
        EXPECT_EQ(log.matching(QStringLiteral("PLAN FAILED")), QStringList{QStringLiteral("PLAN FAILED \u2192 ") + c.diagnostic});
        EXPECT_FALSE(row.contains(QLatin1String("http"), Qt::CaseInsensitive));
        EXPECT_FALSE(log.text().contains(QLatin1String("http"), Qt::CaseInsensitive)) << log.text().toStdString();

        // The failure row is part of the next request, as the assistant's turn.
        unreachable.reset();
        backend.route("POST", "/plan", ScriptedResponse::json(200, QJsonObject{{"reply", "Back again"}}));
        send(QStringLiteral("retry"));
        const QJsonArray turns = backend.planRequests().last().json().value("messages").toArray();
        ASSERT_GE(turns.size(), 3);
        // The failure row goes back as the "model" turn just before the retry.
        EXPECT_EQ(turns.at(turns.size() - 2).toObject(), (QJsonObject{{"role", "model"}, {"content", row}}));
        EXPECT_EQ(turns.last().toObject(), (QJsonObject{{"role", "user"}, {"content", "retry"}}));
    }
}

TEST_F(ChatPlannerTest, LogLinesKeepOneMessageOnOneLine)
{
    // The reply mixes \r\n, \n and a lone \r. Its logged length is 32, which holds when \r\n
    // counts as one character.
    backend.setPlanReply(QStringLiteral("Line one\r\nline two\nline three\rend"));
    const testing_support::DebugLogCapture log;
    // Mixes the three kinds of line break and adds 130 x's, so the logged excerpt must be cut.
    const QString message = QStringLiteral("first\r\nsecond\nthird\rfourth ") + QString(130, QLatin1Char('x'));
    send(message);
    const QString mark = QStringLiteral(" \u23CE ");
    const QString excerpt = QStringLiteral("first") + mark + QStringLiteral("second") + mark + QStringLiteral("third")
        + mark + QStringLiteral("fourth ") + QString(120 - 26, QLatin1Char('x'));
    EXPECT_EQ(log.matching(QStringLiteral("PLAN attempt")),
              QStringList{QStringLiteral("PLAN attempt \u2192 POST /plan with 2 message(s), last user msg: ") + excerpt});
    EXPECT_EQ(log.matching(QStringLiteral("PLAN reply")),
              QStringList{QStringLiteral("PLAN reply (32 chars): Line one") + mark + QStringLiteral("line two") + mark
                          + QStringLiteral("line three") + mark + QStringLiteral("end")});
    EXPECT_EQ(log.matching(QStringLiteral("PLAN extract")),
              QStringList{QStringLiteral("PLAN extract \u2192 text=32 chars, plan=NIL")});
    // Nothing else slipped in as a line of its own.
    for (const QString &line : log.messages())
        EXPECT_TRUE(line.startsWith(QLatin1String("PLAN "))) << line.toStdString();
}

TEST_F(ChatPlannerTest, ThePlanSummaryOfTheLogNamesTargetAndObjective)
{
    const QList<std::pair<QJsonObject, QString>> cases{
        {dentistPlan(), QStringLiteral("ok target=Dr. Weber's practice objective=Book a check-up")},
        {QJsonObject{{"goal", "Ask for hours"}}, QStringLiteral("ok target=\u2014 objective=Ask for hours")},
        {QJsonObject{{"target", "Luigi's"}}, QStringLiteral("ok target=Luigi's objective=\u2014")},
    };
    for (const auto &[plan, summary] : cases) {
        const testing_support::DebugLogCapture log;
        backend.setPlanReply(readyPlanReply(plan));
        send(QStringLiteral("plan"));
        EXPECT_EQ(log.matching(QStringLiteral("PLAN extract")),
                  QStringList{QStringLiteral("PLAN extract \u2192 text=0 chars, plan=") + summary});
    }
}

TEST_F(ChatPlannerTest, EditsSetOneFieldInPlace)
{
    const PlanItem proposed = proposeCard();
    // Waiting for the narrative first keeps its replaced signal out of the count below.
    ASSERT_TRUE(waitUntil([&] { return card(proposed.id).narrative.has_value(); }));
    // An error set directly on the card, to show that edits leave other fields alone.
    model->mutatePlanItem(proposed.id, [](PlanItem &c) { c.errorText = QStringLiteral("Earlier error"); });
    replaced.clear();
    const int index = int(*model->indexOf(proposed.id));
    const qsizetype rows = model->items().size();

    OutboundPlan edited = proposed.plan;
    edited.goal = QStringLiteral("Ask for hours");
    model->updatePlan(proposed.id, edited);
    model->updatePhone(proposed.id, QStringLiteral("+66 812"));
    model->updateUserPhone(proposed.id, QStringLiteral("+86 1380"));
    model->updateSchedule(proposed.id, kStart.addingSeconds(600));
    model->updateSchedule(proposed.id, kStart.addingSeconds(600)); // unchanged: no signal

    // The edits change only the fields they name. The earlier error and the narrative stay, and
    // the card stays unconfirmed.
    PlanItem expected = card(proposed.id);
    EXPECT_EQ(expected.plan, edited);
    EXPECT_EQ(expected.phoneNumber, QStringLiteral("+66 812"));
    EXPECT_EQ(expected.userPhone, QStringLiteral("+86 1380"));
    EXPECT_EQ(expected.scheduledAt, std::optional<ReferenceDate>(kStart.addingSeconds(600)));
    EXPECT_EQ(expected.errorText, std::optional<QString>(QStringLiteral("Earlier error")));
    EXPECT_TRUE(expected.narrative.has_value());
    EXPECT_FALSE(expected.confirmed || expected.isSubmitting);
    model->updateSchedule(proposed.id, std::nullopt);
    EXPECT_FALSE(card(proposed.id).scheduledAt.has_value());

    // Five signals: plan, phone, own phone, the first schedule change, and clearing the schedule.
    // The repeated schedule adds none.
    EXPECT_EQ(replaced.size(), 5);
    for (const auto &[at, id] : replaced) {
        EXPECT_EQ(at, index);
        EXPECT_EQ(id, proposed.id);
    }
    EXPECT_EQ(model->items().size(), rows);

    // Unknown ids and rows that are not cards change nothing.
    replaced.clear();
    model->updatePhone(QUuid::createUuid(), QStringLiteral("+1 555"));
    // The first row is the greeting, which is not a card, so updating it changes nothing.
    model->updatePhone(chatItemId(model->items().first()), QStringLiteral("+1 555"));
    EXPECT_TRUE(replaced.isEmpty());
}

} // namespace
} // namespace chat_test
