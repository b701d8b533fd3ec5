/*
 * Tests the store's dial path against a fake call backend. It covers dispatchDial,
 * redialWithUserDecision and scheduleDial, and checks each through the requests the backend
 * recorded, the task read back from the store and the store's log lines. A dial first opens the
 * event socket for a fresh callId and only then POSTs /calls. A failure at either step leaves the
 * task failed, with a readable summary and no socket kept. The fake clock m_now decides when
 * scheduled dials fire. The error texts come from OutboundTaskStore::humanReadableDialError, which
 * is also tested directly.
 */
#include "CallsLive/CallsLiveSupport.h"

#include "Network/HttpTransport.h"
#include "support/ScopedEnv.h"

#include <QRegularExpression>
#include <QTcpServer>

namespace calls_live {
namespace {

using fakes::ScriptedResponse;

class DiallingTest : public LiveStoreTest {
protected:
    // Builds the log prefix the store writes for one task: "dispatchDial[" plus the first 8
    // characters of the id's text form. Callers append "] ..." to get a whole line.
    QString prefixOf(const QUuid &id) const { return QStringLiteral("dispatchDial[") + OutboundTask::idText(id).left(8); }

    // Counts POST /calls requests the fake backend has seen, so it shows how many calls were
    // actually asked for, whatever their outcome.
    int startCalls() const { return int(backend.startCallRequests().size()); }
};

TEST_F(DiallingTest, OpensTheEventSocketBeforeAskingForTheCall)
{
    launch();
    OutboundTask task = sampleTask();
    // Blanks and hyphens are stripped from the number but parentheses stay: the body expects
    // "+1(555)0100199".
    task.phoneNumber = QStringLiteral("+1 (555) 010-0199");
    // Without a plan language the body's targetLanguage falls back to "en". The next test, with
    // the sample plan's language, sends "de".
    task.plan->language.reset();
    // Only blanks and hyphens, so nothing is left after stripping and the body carries no
    // user_phone key at all.
    task.dialUserPhone = QStringLiteral(" - -");
    // Left from an earlier call: a dial clears the call's own record and keeps the rest.
    task.status = Status::needsDecision;
    task.callId = QStringLiteral("out_1");
    task.scheduledAt = kStart.addingSeconds(3600);
    task.connectedAt = kStart.addingSeconds(-30);
    task.duration = 12;
    task.summary = QStringLiteral("old");
    task.summaryTranslated = QStringLiteral("alt");
    task.liveProgress = QStringLiteral("talking");
    task.whatITried = QList<QString>{QStringLiteral("asked")};
    task.unresolvedQuestion = QStringLiteral("which day?");
    task.decisionOptions = QList<OutboundTask::DecisionOption>{{QStringLiteral("a"), QStringLiteral("A"), std::nullopt}};
    task.transcript = {OutboundTask::Turn{QUuid::createUuid(), OutboundTask::Speaker::ai, QStringLiteral("Hallo"), std::nullopt, kStart}};
    task.collectedInfo = {{QStringLiteral("Date"), QStringLiteral("Monday")}};
    task.audit = OutboundTask::AuditVerdict{QStringLiteral("success"), {}, {}, {}, {}, {}};
    store().add(task);

    // Moving the fake clock lets calledAt be compared exactly with m_now below.
    m_now = kStart.addingSeconds(5);
    EXPECT_TRUE(runSync(store().dispatchDial(task.id, QStringLiteral("user-7"), QStringLiteral("zh"))));

    const OutboundTask dialled = storedTask(task.id);
    // The stored callId is rewritten by the dial and must have the form out_ followed by digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^out_\\d+$")).match(dialled.callId).hasMatch()) << dialled.callId.toStdString();
    // Exactly two requests, in this order: the WebSocket GET for the new callId, then POST /calls.
    // Reversing them would let events arrive before anyone listens.
    EXPECT_EQ(backend.callOrder(), (QList<QByteArray>{"GET /ws/" + dialled.callId.toUtf8(), "POST /calls"}));

    const QJsonObject body = backend.startCallRequests().at(0).json();
    EXPECT_EQ(body.value("callId").toString(), dialled.callId);
    EXPECT_EQ(body.value("userId").toString(), QStringLiteral("user-7"));
    EXPECT_EQ(body.value("phoneNumber").toString(), QStringLiteral("+1(555)0100199"));
    EXPECT_EQ(body.value("targetLanguage").toString(), QStringLiteral("en"));
    EXPECT_EQ(body.value("userLanguage").toString(), QStringLiteral("zh"));
    EXPECT_EQ(body.value("task").toString(), task.plan->toTaskBriefing());
    EXPECT_EQ(body.value("plan").toObject(), task.plan->toJson());
    // The instructions key is present with an empty string, not left out.
    EXPECT_EQ(body.value("instructions"), QJsonValue(QString()));
    EXPECT_FALSE(body.contains("user_phone"));

    EXPECT_EQ(dialled.status, Status::calling);
    EXPECT_EQ(dialled.calledAt, std::optional<ReferenceDate>(m_now));
    // Every per-call field is cleared. collectedInfo and audit (checked next) survive the dial
    // unchanged.
    EXPECT_FALSE(dialled.scheduledAt || dialled.connectedAt || dialled.duration || dialled.summary
                 || dialled.summaryTranslated || dialled.liveProgress || dialled.whatITried
                 || dialled.unresolvedQuestion || dialled.decisionOptions);
    EXPECT_TRUE(dialled.transcript.isEmpty());
    EXPECT_EQ(dialled.collectedInfo, task.collectedInfo);
    EXPECT_EQ(dialled.audit, task.audit);
    EXPECT_EQ(dialled.dialUserId, std::optional<QString>(QStringLiteral("user-7")));
    EXPECT_EQ(dialled.dialUserLanguage, std::optional<QString>(QStringLiteral("zh")));
    // After a successful start the store keeps the event socket for this task open.
    EXPECT_TRUE(store().hasSocket(task.id));

    const QString prefix = prefixOf(task.id);
    const QStringList lines = logLines();
    // The three lines must all be logged and appear in this order. The success/error values are
    // printed as shown, e.g. Optional(true) and nil.
    const QStringList expected{prefix + "] enter",
                               prefix + "] WS opened, callId=" + dialled.callId + ", about to POST /calls",
                               prefix + "] POST /calls returned: success=Optional(true) error=nil"};
    for (const QString &line : expected)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    EXPECT_LT(lines.indexOf(expected[0]), lines.indexOf(expected[1]));
    EXPECT_LT(lines.indexOf(expected[1]), lines.indexOf(expected[2]));
}

TEST_F(DiallingTest, SendsTheUserPhoneWhenItHasCharactersLeft)
{
    launch();
    OutboundTask task = sampleTask();
    // Once blanks and hyphens are removed this still has digits, so it is sent as user_phone
    // "+8613800138000".
    task.dialUserPhone = QStringLiteral("+86 138-0013 8000");
    addAndDial(task);
    const QJsonObject body = backend.startCallRequests().at(0).json();
    EXPECT_EQ(body.value("user_phone").toString(), QStringLiteral("+8613800138000"));
    EXPECT_EQ(body.value("phoneNumber").toString(), QStringLiteral("+4930123456" "78"));
    EXPECT_EQ(body.value("targetLanguage").toString(), QStringLiteral("de"));
}

TEST_F(DiallingTest, MissingTaskOrPlanDialsNothing)
{
    launch();
    const QUuid unknown = QUuid::createUuid();
    // An unknown id returns false and only logs the abort. There is no task to mark failed.
    EXPECT_FALSE(runSync(store().dispatchDial(unknown, QString(), QStringLiteral("zh"))));
    EXPECT_TRUE(logLines().contains(prefixOf(unknown) + "] ABORT: task not in store"));

    OutboundTask task = sampleTask();
    // A stored task without a plan is marked failed, and its earlier summary is overwritten with
    // the fixed text checked below.
    task.plan.reset();
    task.summary = QStringLiteral("earlier");
    store().add(task);
    EXPECT_FALSE(runSync(store().dispatchDial(task.id, QString(), QStringLiteral("zh"))));
    const OutboundTask failed = storedTask(task.id);
    EXPECT_EQ(failed.status, Status::failed);
    EXPECT_EQ(failed.summary, std::optional<QString>(QStringLiteral("任务计划缺失，无法拨号。请删除此任务后重新创建。")));
    EXPECT_TRUE(logLines().contains(prefixOf(task.id) + "] ABORT: task.plan is nil"));
    // Neither abort reaches the backend: no socket GET and no POST.
    EXPECT_TRUE(backend.callOrder().isEmpty());
}

// A closed port on loopback: connections to it are refused.
quint16 closedPort()
{
    // Listening on port 0 makes the OS pick a free port. Once closed, nothing listens there, so
    // connecting is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// One scripted failure of a dial, with the summary and log line it must produce.
struct DialErrorCase {
    const char *name;
    // Sets the fake backend's answer for POST /calls. It is empty for the refused connection,
    // which fails before any request.
    std::function<void(fakes::FakeCallBackend &)> script;
    QString summary;
    QString logLine; // after "dispatchDial[XXXXXXXX]"
    // Set when the summary ends with text that varies, here the socket error after the fixed
    // start, so only the start is compared.
    bool summaryIsPrefix = false;
};

TEST_F(DiallingTest, FailedStartsEndAsFailedTasksWithReadableTexts)
{
    const quint16 refusedPort = closedPort();
    const QList<DialErrorCase> cases{
        {"refused call",
         [](fakes::FakeCallBackend &b) {
             // HTTP 200 but success false: the backend's error string is appended to the fixed
             // lead-in.
             b.setStartCallAnswer(ScriptedResponse::json(200, QJsonObject{{"success", false}, {"error", "Forbidden"}}));
         },
         QStringLiteral("通话没有打出去：Forbidden"), QStringLiteral("] POST /calls returned: success=Optional(false) error=Forbidden")},
        {"refusal without a reason",
         [](fakes::FakeCallBackend &b) { b.setStartCallAnswer(ScriptedResponse::json(200, QJsonObject{})); },
         QStringLiteral("通话没有接通。后端没有返回具体原因，请重试一次。"), QStringLiteral("] POST /calls returned: success=nil error=nil")},
        {"server error",
         [](fakes::FakeCallBackend &b) {
             // A 500 makes the POST throw. The body's error field becomes both the log message and
             // the summary's tail.
             b.setStartCallAnswer(ScriptedResponse::json(500, QJsonObject{{"error", "Agent crashed"}}));
         },
         QStringLiteral("通话没有打出去：Agent crashed"),
         QStringLiteral("] POST /calls THREW (in detached): OutboundEndpointError(500): Agent crashed")},
        {"country permission",
         [](fakes::FakeCallBackend &b) {
             // A 403 whose user_message contains D13 maps to the country-permission text rather
             // than the generic lead-in plus message.
             b.setStartCallAnswer(ScriptedResponse::json(
                 403, QJsonObject{{"user_message", "Dialing this destination is not allowed (D13)"}}));
         },
         QStringLiteral("号码所在国家未开通拨打权限，请到 Telnyx 控制台为该国家开通后重试。"),
         QStringLiteral("] POST /calls THREW (in detached): OutboundEndpointError(403): Dialing this destination is not allowed (D13)")},
        // The event socket fails first, and with it the task: no call is asked for.
        {"refused connection", [](fakes::FakeCallBackend &) {}, QStringLiteral("通话连接中断："),
         QStringLiteral("] ABORT: event socket failed before POST /calls, call not placed"), true},
        {"silence", [](fakes::FakeCallBackend &b) {
             // The 5 s delay is far beyond the scaled 300 ms timeout, so the request times out
             // even though the answer would be success.
             b.setStartCallAnswer(ScriptedResponse::json(200, QJsonObject{{"success", true}}).after(std::chrono::seconds(5)));
         },
         QStringLiteral("拨号请求超时。可能是网络不稳定，请重试。"),
         QStringLiteral("] POST /calls THREW (in detached): URLError.timedOut: The request timed out.")},
    };

    launch();
    // 60 s become 300 ms.
    HttpTransport::setTimeoutScaleForTesting(0.005);
    for (const DialErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The base-URL override exists only during the refused-connection case. The ScopedEnv is
        // destroyed at the end of that iteration, so later cases reach the fake backend again.
        std::optional<testing_support::ScopedEnv> unreachable;
        if (QByteArray(c.name) == "refused connection")
            unreachable.emplace("TALWEN_PHONE_BASE_URL", "http://127.0.0.1:" + QByteArray::number(refusedPort));
        // Resets the answer before each script so a previous case's scripted response cannot leak
        // into the next.
        backend.setStartCallAnswer(std::nullopt);
        c.script(backend);

        const OutboundTask task = sampleTask(QString::fromLatin1(c.name));
        store().add(task);
        EXPECT_FALSE(runSync(store().dispatchDial(task.id, QStringLiteral("user-1"), QStringLiteral("zh"))));

        const OutboundTask failed = storedTask(task.id);
        EXPECT_EQ(failed.status, Status::failed);
        // Only the refused connection compares by prefix. Every other case must match the summary
        // exactly.
        if (c.summaryIsPrefix)
            EXPECT_TRUE(failed.summary && failed.summary->startsWith(c.summary));
        else
            EXPECT_EQ(failed.summary, std::optional<QString>(c.summary));
        // A failed dial keeps no socket for the task, whichever step failed.
        EXPECT_FALSE(store().hasSocket(task.id));
        EXPECT_TRUE(logLines().contains(prefixOf(task.id) + c.logLine)) << c.logLine.toStdString();
        // When the socket had been opened, the store closes it from the client side with code
        // 1001. With the refused connection no socket ever reached the backend, so there is
        // nothing to check.
        if (!unreachable) {
            EXPECT_TRUE(waitUntil([&] { return backend.clientCloseCode(failed.callId) == std::optional<int>(1001); }));
        }
    }
    // Restores real timeouts so tests run later in the process do not inherit the 300 ms limit.
    HttpTransport::setTimeoutScaleForTesting(1.0);
}

TEST_F(DiallingTest, DialErrorTextsFollowTheFirstMatchingRule)
{
    // The network text names the backend's host and port, here taken from the fake backend's own
    // address.
    const QString network = QStringLiteral("网络连接失败。请检查后端服务（%1）和网络连接后重试。").arg(backend.baseUrl().authority());
    // Matching is case-insensitive ("Timed Out", "TIMEOUT"). An empty error gets the no-reason
    // text, and anything matching no rule is shown as the generic lead-in plus the raw message, as
    // with "Forbidden".
    const QList<std::pair<QString, QString>> cases{
        {QString(), QStringLiteral("通话没有接通。后端没有返回具体原因，请重试一次。")},
        {QStringLiteral("The request Timed Out"), QStringLiteral("拨号请求超时。可能是网络不稳定，请重试。")},
        {QStringLiteral("gateway TIMEOUT"), QStringLiteral("拨号请求超时。可能是网络不稳定，请重试。")},
        {QStringLiteral("lost the Network connection"), network},
        {QStringLiteral("The Internet connection appears to be offline."), network},
        {QStringLiteral("Cancelled because the network went away"), QStringLiteral("拨号请求被打断了。请重试。")},
        {QStringLiteral("account Disabled"), QStringLiteral("Telnyx 账户余额不足，请充值后重试。")},
        {QStringLiteral("error D17"), QStringLiteral("Telnyx 账户余额不足，请充值后重试。")},
        {QStringLiteral("D13"), QStringLiteral("号码所在国家未开通拨打权限，请到 Telnyx 控制台为该国家开通后重试。")},
        {QStringLiteral("not on the whitelist"), QStringLiteral("号码所在国家未开通拨打权限，请到 Telnyx 控制台为该国家开通后重试。")},
        {QStringLiteral("Forbidden"), QStringLiteral("通话没有打出去：Forbidden")},
    };
    // The cancellation message also mentions the network yet gets the interruption text, so for
    // this input the cancellation rule decides, not the network one.
    for (const auto &[error, text] : cases)
        EXPECT_EQ(OutboundTaskStore::humanReadableDialError(error), text) << error.toStdString();
}

TEST_F(DiallingTest, TheDefaultAddressIsNamedAsBuilt)
{
    testing_support::ScopedEnv defaultAddress("TALWEN_PHONE_BASE_URL", "http://127.0.0.1:3004");
    EXPECT_EQ(OutboundTaskStore::humanReadableDialError(QStringLiteral("Could not connect to the server.")),
              QStringLiteral("网络连接失败。请检查后端服务（127.0.0.1:3004）和网络连接后重试。"));
}

TEST_F(DiallingTest, RedialWithADecisionTellsTheAIAndDialsANewCall)
{
    launch();
    OutboundTask task = sampleTask();
    task.plan->context = QStringLiteral("Patient since 2019.");
    task.status = Status::needsDecision;
    task.callId = QStringLiteral("out_1");
    task.summary = QStringLiteral("Two slots offered");
    task.whatITried = QList<QString>{QStringLiteral("asked for Monday")};
    task.unresolvedQuestion = QStringLiteral("Tuesday 9:00 or Thursday 14:00?");
    task.decisionOptions = QList<OutboundTask::DecisionOption>{
        {QStringLiteral("tue"), QStringLiteral("Tuesday 9:00"), QStringLiteral("earliest")}};
    task.audit = OutboundTask::AuditVerdict{QStringLiteral("needs_user_decision"), {}, {}, {}, {}, {}};
    task.dialUserId = QStringLiteral("user-3");
    store().add(task);

    const OutboundTask::DecisionOption picked{QStringLiteral("tue"), QStringLiteral("Tuesday 9:00"), QStringLiteral("earliest")};
    // A note is given, so the appended block has both a PICKED line (title — detail) and an ADDED
    // line.
    EXPECT_TRUE(runSync(store().redialWithUserDecision(task.id, picked, QStringLiteral("bring the referral"))));

    const QString firstBlock = QStringLiteral("\n\n[USER 已对上轮的 needs_user_decision 做了决定]"
                                              "\n  USER PICKED: Tuesday 9:00 — earliest"
                                              "\n  USER ADDED: bring the referral"
                                              "\n  → 本轮通话请按此决定继续，不要再问对方相同的问题。");
    OutboundTask redialled = storedTask(task.id);
    // The decision is appended to the existing context after a blank line, never replacing it.
    EXPECT_EQ(redialled.plan->context, std::optional<QString>(QStringLiteral("Patient since 2019.") + firstBlock));
    EXPECT_NE(redialled.callId, task.callId);
    EXPECT_EQ(redialled.status, Status::calling);
    // Unlike a plain dispatchDial, which keeps the audit, a redial also drops the audit verdict
    // along with the other results of the previous round.
    EXPECT_FALSE(redialled.whatITried || redialled.unresolvedQuestion || redialled.decisionOptions || redialled.audit
                 || redialled.summary);
    const QJsonObject body = backend.startCallRequests().at(0).json();
    EXPECT_EQ(body.value("callId").toString(), redialled.callId);
    // The user id comes from the task's stored dialUserId, because the redial call takes none.
    EXPECT_EQ(body.value("userId").toString(), QStringLiteral("user-3"));
    EXPECT_EQ(body.value("userLanguage").toString(), QStringLiteral("zh"));
    // The POST carries the updated plan, so the AI reads the decision block in both the plan and
    // the briefing.
    EXPECT_EQ(body.value("plan").toObject().value("context").toString(), *redialled.plan->context);
    EXPECT_EQ(body.value("task").toString(), redialled.plan->toTaskBriefing());

    // A second decision: title only, no note; the first call's socket is closed by the store.
    const QString firstCall = redialled.callId;
    // Waiting for the socket to be open on the backend means the close checked at 276 really
    // follows an open.
    ASSERT_TRUE(waitUntil([&] { return backend.isEventSocketOpen(firstCall); }));
    const OutboundTask::DecisionOption titleOnly{QStringLiteral("thu"), QStringLiteral("Thursday 14:00"), std::nullopt};
    // With no note and no detail, the second block has only the PICKED line with the bare title,
    // and it is appended after the first block.
    EXPECT_TRUE(runSync(store().redialWithUserDecision(task.id, titleOnly, std::nullopt)));
    redialled = storedTask(task.id);
    EXPECT_EQ(redialled.plan->context,
              std::optional<QString>(QStringLiteral("Patient since 2019.") + firstBlock
                                     + QStringLiteral("\n\n[USER 已对上轮的 needs_user_decision 做了决定]"
                                                      "\n  USER PICKED: Thursday 14:00"
                                                      "\n  → 本轮通话请按此决定继续，不要再问对方相同的问题。")));
    EXPECT_NE(redialled.callId, firstCall);
    // Starting the new call makes the store close the old call's socket with code 1001.
    EXPECT_TRUE(waitUntil([&] { return backend.clientCloseCode(firstCall) == std::optional<int>(1001); }));

    // Events of the first call no longer reach the task.
    backend.pushEvent(firstCall, event({{"type", "call_failed"}, {"status", "busy"}}));
    // Gives a stray event time to arrive. The task must still be calling, so events are routed
    // only by the current callId.
    QTest::qWait(50);
    EXPECT_EQ(storedTask(task.id).status, Status::calling);
}

TEST_F(DiallingTest, RedialWithoutTaskOrPlanChangesNothing)
{
    launch();
    OutboundTask task = sampleTask();
    task.plan.reset();
    task.status = Status::needsDecision;
    task.unresolvedQuestion = QStringLiteral("?");
    store().add(task);
    const OutboundTask::DecisionOption option{QStringLiteral("a"), QStringLiteral("A"), std::nullopt};
    EXPECT_FALSE(runSync(store().redialWithUserDecision(task.id, option, std::nullopt)));
    EXPECT_FALSE(runSync(store().redialWithUserDecision(QUuid::createUuid(), option, std::nullopt)));
    EXPECT_EQ(storedTask(task.id), task);
    EXPECT_TRUE(backend.callOrder().isEmpty());
}

TEST_F(DiallingTest, ScheduledDialFiresAtItsTimeWithTheScheduledUser)
{
    launch();
    OutboundTask task = sampleTask();
    task.scheduledAt = kStart.addingSeconds(600);
    store().add(task);
    // Arming stores the user and language on the task right away and leaves it pending until the
    // time comes.
    store().scheduleDial(task.id, *task.scheduledAt, QStringLiteral("user-5"), QStringLiteral("en"));
    const OutboundTask armed = storedTask(task.id);
    EXPECT_EQ(armed.dialUserId, std::optional<QString>(QStringLiteral("user-5")));
    EXPECT_EQ(armed.dialUserLanguage, std::optional<QString>(QStringLiteral("en")));
    EXPECT_EQ(armed.status, Status::pending);
    EXPECT_EQ(armed.scheduledAt, task.scheduledAt);

    QTest::qWait(40);
    // Half a second early must not fire: the dial waits for the fake clock to reach scheduledAt
    // itself.
    m_now = kStart.addingSeconds(599.5);
    QTest::qWait(40);
    EXPECT_EQ(startCalls(), 0);
    // At exactly the scheduled time the dial goes out, using the stored user and language.
    m_now = kStart.addingSeconds(600);
    ASSERT_TRUE(waitUntil([&] { return startCalls() == 1; }));
    const QJsonObject body = backend.startCallRequests().at(0).json();
    EXPECT_EQ(body.value("userId").toString(), QStringLiteral("user-5"));
    EXPECT_EQ(body.value("userLanguage").toString(), QStringLiteral("en"));
    EXPECT_TRUE(waitUntil([&] { return storedTask(task.id).status == Status::calling; }));
    // A scheduled dial clears scheduledAt once the task is calling.
    EXPECT_FALSE(storedTask(task.id).scheduledAt);
}

TEST_F(DiallingTest, ScheduledDialDoesNothingForATaskNoLongerPending)
{
    launch();
    OutboundTask byHand = sampleTask(QStringLiteral("by hand"));
    OutboundTask cancelled = sampleTask(QStringLiteral("cancelled"));
    store().add(byHand);
    store().add(cancelled);
    store().scheduleDial(byHand.id, kStart.addingSeconds(60), QString(), QStringLiteral("zh"));
    store().scheduleDial(cancelled.id, kStart.addingSeconds(60), QString(), QStringLiteral("zh"));

    // Dialling by hand moves this task out of pending, so its schedule later finds nothing to do.
    dial(byHand.id);
    OutboundTask cancel = store().task(cancelled.id).value();
    cancel.status = Status::cancelled;
    store().update(cancel);

    m_now = kStart.addingSeconds(120);
    QTest::qWait(80);
    // Only the manual dial reached the backend: neither timer dialled when it fired.
    EXPECT_EQ(startCalls(), 1);
    EXPECT_EQ(storedTask(cancelled.id).status, Status::cancelled);
}

TEST_F(DiallingTest, ScheduledDialInThePastDialsAtOnce)
{
    launch();
    const OutboundTask task = sampleTask();
    store().add(task);
    // A time 30 s in the past fires without any change to the clock.
    store().scheduleDial(task.id, kStart.addingSeconds(-30), QStringLiteral("user-1"), QStringLiteral("zh"));
    EXPECT_TRUE(waitUntil([&] { return startCalls() == 1; }));
}

TEST_F(DiallingTest, ScheduledDialAMonthAheadIsNotEarly)
{
    launch();
    const OutboundTask task = sampleTask();
    store().add(task);
    const ReferenceDate at = kStart.addingSeconds(30 * 24 * 3600.0);
    store().scheduleDial(task.id, at, QStringLiteral("user-1"), QStringLiteral("zh"));
    // The machine wakes up days later, then a second before the time.
    for (double ahead : {29 * 24 * 3600.0, 3600.0, 1.0}) {
        // Firing depends on the fake clock, not on elapsed wall time, so the large jumps stand for
        // a machine waking after days. 29 days, 1 hour and 1 second early must all stay silent.
        m_now = at.addingSeconds(-ahead);
        QTest::qWait(30);
        EXPECT_EQ(startCalls(), 0) << ahead;
    }
    // One millisecond past the time is enough to fire.
    m_now = at.addingSeconds(0.001);
    EXPECT_TRUE(waitUntil([&] { return startCalls() == 1; }));
}

TEST_F(DiallingTest, LaunchRearmsFutureScheduledDialsOnly)
{
    OutboundTask future = sampleTask(QStringLiteral("future"));
    future.scheduledAt = kStart.addingSeconds(300);
    future.dialUserId = QStringLiteral("user-9");
    OutboundTask past = sampleTask(QStringLiteral("past"));
    past.scheduledAt = kStart.addingSeconds(-300);
    // Seeding before launch() means only the launch can arm these schedules.
    seed({future, past});

    launch();
    QTest::qWait(30);
    // The past schedule is not dialled at launch, and the future one waits for its time.
    EXPECT_EQ(startCalls(), 0);
    m_now = kStart.addingSeconds(300);
    ASSERT_TRUE(waitUntil([&] { return startCalls() == 1; }));
    const QJsonObject body = backend.startCallRequests().at(0).json();
    EXPECT_EQ(body.value("userId").toString(), QStringLiteral("user-9"));
    // Only the user id was seeded, yet the body carries language "zh".
    EXPECT_EQ(body.value("userLanguage").toString(), QStringLiteral("zh"));
    EXPECT_TRUE(waitUntil([&] { return storedTask(future.id).status == Status::calling; }));
    QTest::qWait(30);
    EXPECT_EQ(startCalls(), 1);
    // The past schedule was dropped rather than fired late: the task stays pending and there is
    // still only one POST.
    EXPECT_EQ(storedTask(past.id).status, Status::pending);
}

TEST_F(DiallingTest, DeletingATaskCancelsItsScheduledDial)
{
    launch();
    const OutboundTask task = sampleTask();
    store().add(task);
    store().scheduleDial(task.id, kStart.addingSeconds(60), QString(), QStringLiteral("zh"));
    // Deleting the task also removes its armed dial, so moving the clock past the time starts
    // nothing.
    store().deleteTask(task.id);
    m_now = kStart.addingSeconds(61);
    QTest::qWait(40);
    EXPECT_EQ(startCalls(), 0);
}

} // namespace
} // namespace calls_live

namespace calls_live {
namespace {

TEST_F(DiallingTest, ALateFailureOfAnEarlierStartLeavesTheNewerCallAlone)
{
    launch();
    int starts = 0;
    // Counts POST /calls requests. The first is answered with a failure after a delay; later ones
    // succeed and echo the request's callId back.
    backend.route("POST", "/calls", [&starts](const fakes::RecordedRequest &request) {
        if (++starts == 1)
            return ScriptedResponse::json(200, QJsonObject{{"success", false}, {"error", "Too slow"}}).after(std::chrono::milliseconds(300));
        return ScriptedResponse::json(200, QJsonObject{{"success", true}, {"callId", request.json().value("callId")}});
    });
    const OutboundTask task = sampleTask();
    store().add(task);
    QCoro::Task<bool> first = store().dispatchDial(task.id, QStringLiteral("user-1"), QStringLiteral("zh"));
    ASSERT_TRUE(waitUntil([&] { return starts == 1; }));
    // The second dial starts and succeeds while the first POST is still waiting for its slow
    // answer.
    const QString secondCall = dial(task.id);

    // The first dial still reports failure, but it must not mark failed, summarise or close the
    // socket of the newer call that now owns the task.
    EXPECT_FALSE(runSync(std::move(first)));
    const OutboundTask current = storedTask(task.id);
    EXPECT_EQ(current.callId, secondCall);
    EXPECT_EQ(current.status, Status::calling);
    EXPECT_FALSE(current.summary);
    EXPECT_TRUE(store().hasSocket(task.id));
    EXPECT_TRUE(backend.isEventSocketOpen(secondCall));
}

} // namespace
} // namespace calls_live
