/*
 * Drives live call-event handling end to end: each test dials a sample task, feeds event frames
 * for its call id through deliver, and reads back the stored task. The fixture launches after the
 * base set-up. dialled can edit the stored task before any event arrives. The tests pin how
 * status, progress, call_complete, report_ready, call_audit, call_failed and error events change a
 * task's status, summary and other fields, and when the client closes the socket. Times the
 * handlers stamp equal m_now, which tests move to tell moments apart.
 */
#include "CallsLive/CallsLiveSupport.h"

namespace calls_live {
namespace {

class CallEventHandlersTest : public LiveStoreTest {
protected:
    void SetUp() override
    {
        LiveStoreTest::SetUp();
        launch();
    }

    // A dialled task and its call id.
    std::pair<QUuid, QString> dialled(const std::function<void(OutboundTask &)> &prepare = {})
    {
        OutboundTask task = sampleTask();
        const QString callId = addAndDial(task);
        if (prepare) {
            // Edits the stored copy rather than the local task, because dialling has already moved
            // the stored task on (its status and calledAt, for example). The edit is written back
            // before any event arrives.
            OutboundTask current = store().task(task.id).value();
            prepare(current);
            store().update(current);
        }
        return {task.id, callId};
    }
};

// These are the texts an end-of-call failure writes, with %1 filled by whole seconds. The first is
// for a call that never got a connected event. The other two are for a connected call that lasted
// under 25 seconds or at least 25 seconds, as the cases below show.
const QString kNeverAnswered = QStringLiteral("通话在 %1 秒后结束，对方未接通（可能没接听，或运营商无法到达该号码）。");
const QString kNoReport = QStringLiteral("通话在 %1 秒后结束，但没有收到结构化的通话报告（AI 在挂断前未调用 end_call）。");
const QString kShortCall = QStringLiteral("通话仅持续 %1 秒，AI 还没来得及说话对方就挂断了。常见原因是 AI 首句响应太慢。");

TEST_F(CallEventHandlersTest, EndedWithoutAReportFailsTheCallWithItsExplanation)
{
    // storedDuration is what lands in task.duration. It differs from the sent value when that
    // value is fractional, too large, or not a number.
    struct Case {
        const char *name;
        bool connected;
        QJsonValue duration;
        QString summary;
        std::optional<double> storedDuration;
    };
    // 24 and 25 seconds sit on either side of the short-call boundary. 31.9 shows that seconds are
    // cut to 31 for both the text and the stored duration. 1e300, which no 64-bit integer can
    // hold, and the string 30 both count as 0 and store no duration.
    const QList<Case> cases{
        {"short call", true, 24, kShortCall.arg(24), 24},
        {"no report", true, 25, kNoReport.arg(25), 25},
        {"no duration", true, QJsonValue(), kShortCall.arg(0), std::nullopt},
        {"never answered", false, 31.9, kNeverAnswered.arg(31), 31},
        {"duration beyond 64 bits", true, 1e300, kShortCall.arg(0), std::nullopt},
        {"duration of another type", false, QStringLiteral("30"), kNeverAnswered.arg(0), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case dials a fresh task, so events from one case cannot reach another.
        const auto [taskId, callId] = dialled();
        QList<EventFrame> frames;
        if (c.connected)
            frames.append(event({{"type", "status"}, {"status", "connected"}}));
        QJsonObject ended{{"type", "status"}, {"status", "ended"}};
        // A default QJsonValue is null, so the no-duration case sends an ended event without the
        // key.
        if (!c.duration.isUndefined() && !c.duration.isNull())
            ended.insert("duration", c.duration);
        frames.append(event(ended));
        deliver(callId, frames);

        const OutboundTask task = storedTask(taskId);
        // No call_complete arrives before ended, so every case fails the task and ends with the
        // client closing the socket.
        EXPECT_EQ(task.status, Status::failed);
        EXPECT_EQ(task.summary, std::optional<QString>(c.summary));
        EXPECT_EQ(task.duration, c.storedDuration);
        EXPECT_EQ(task.connectedAt.has_value(), c.connected);
        expectClosedByClient(callId, taskId);
    }
}

TEST_F(CallEventHandlersTest, ConnectedAndRingingMoveAPendingTaskToCalling)
{
    // Starts the task pending with no calledAt, so the test can see which event sets each of them.
    const auto [taskId, callId] = dialled([](OutboundTask &task) {
        task.status = Status::pending;
        task.calledAt.reset();
    });
    m_now = kStart.addingSeconds(7);
    // Ringing moves a pending task to calling but stamps no time.
    deliver(callId, {event({{"type", "status"}, {"status", "ringing"}})});
    EXPECT_EQ(storedTask(taskId).status, Status::calling);
    EXPECT_FALSE(storedTask(taskId).calledAt);

    deliver(callId, {event({{"type", "status"}, {"status", "connected"}})});
    OutboundTask task = storedTask(taskId);
    // Connected stamps both calledAt and connectedAt with the current clock, here kStart plus 7
    // seconds.
    EXPECT_EQ(task.calledAt, std::optional<ReferenceDate>(m_now));
    EXPECT_EQ(task.connectedAt, std::optional<ReferenceDate>(m_now));

    // A second "connected" keeps the first moments.
    m_now = kStart.addingSeconds(9);
    deliver(callId, {event({{"type", "status"}, {"status", "connected"}}),
                     event({{"type", "status"}, {"status", "in-progress"}})});
    task = storedTask(taskId);
    // The second connected leaves connectedAt at kStart plus 7 rather than moving it to plus 9.
    // The in-progress after it keeps the status calling and the socket attached.
    EXPECT_EQ(task.connectedAt, std::optional<ReferenceDate>(kStart.addingSeconds(7)));
    EXPECT_EQ(task.status, Status::calling);
    EXPECT_TRUE(store().hasSocket(taskId));
}

TEST_F(CallEventHandlersTest, EndedReplacesAnEmptySummaryAndLeavesAFinalTaskAlone)
{
    // A QString() summary counts as none, so ended writes the never-answered text with 3 seconds.
    const auto [emptyId, emptyCall] = dialled([](OutboundTask &task) { task.summary = QString(); });
    deliver(emptyCall, {event({{"type", "status"}, {"status", "ended"}, {"duration", 3}})});
    EXPECT_EQ(storedTask(emptyId).summary, std::optional<QString>(kNeverAnswered.arg(3)));

    const auto [keptId, keptCall] = dialled([](OutboundTask &task) { task.summary = QStringLiteral("voicemail"); });
    deliver(keptCall, {event({{"type", "status"}, {"status", "ended"}, {"duration", 3}})});
    // A non-empty summary survives, but the status still becomes failed.
    EXPECT_EQ(storedTask(keptId).status, Status::failed);
    EXPECT_EQ(storedTask(keptId).summary, std::optional<QString>(QStringLiteral("voicemail")));

    const auto [reportId, reportCall] = dialled();
    // After a call_complete, ended keeps the reported status and summary, only adds the duration,
    // and then closes the socket.
    deliver(reportCall, {event({{"type", "call_complete"}, {"outcome", "success"}, {"summary", "Booked"}}),
                         event({{"type", "status"}, {"status", "ended"}, {"duration", 40}})});
    const OutboundTask reported = storedTask(reportId);
    EXPECT_EQ(reported.status, Status::done);
    EXPECT_EQ(reported.summary, std::optional<QString>(QStringLiteral("Booked")));
    EXPECT_EQ(reported.duration, std::optional<double>(40));
    expectClosedByClient(reportCall, reportId);
}

TEST_F(CallEventHandlersTest, ProgressShowsTheDetailsElseTheStatus)
{
    const auto [taskId, callId] = dialled();
    // Non-empty details win over the status. Empty details fall back to the status. With neither
    // present, liveProgress becomes an empty string rather than being cleared. Progress never
    // changes the status.
    deliver(callId, {event({{"type", "progress"}, {"status", "dialing"}, {"details", "Asking for Tuesday"}})});
    EXPECT_EQ(storedTask(taskId).liveProgress, std::optional<QString>(QStringLiteral("Asking for Tuesday")));
    deliver(callId, {event({{"type", "progress"}, {"status", "on hold"}, {"details", ""}})});
    EXPECT_EQ(storedTask(taskId).liveProgress, std::optional<QString>(QStringLiteral("on hold")));
    deliver(callId, {event({{"type", "progress"}})});
    EXPECT_EQ(storedTask(taskId).liveProgress, std::optional<QString>(QString()));
    EXPECT_EQ(storedTask(taskId).status, Status::calling);
}

TEST_F(CallEventHandlersTest, CallCompleteStoresTheReport)
{
    struct Case {
        QString outcome;
        Status status;
    };
    // Only success and needs_user_decision map to their own statuses. Any other outcome, including
    // an empty one, fails the task.
    for (const Case &c : {Case{"success", Status::done}, Case{"needs_user_decision", Status::needsDecision},
                          Case{"declined", Status::failed}, Case{"unreachable", Status::failed}, Case{"", Status::failed}}) {
        SCOPED_TRACE(c.outcome.toStdString());
        const auto [taskId, callId] = dialled();
        deliver(callId, {event({{"type", "progress"}, {"details", "talking"}}),
                         event({{"type", "call_complete"}, {"outcome", c.outcome}, {"summary", "Sent as is"}})});
        const OutboundTask task = storedTask(taskId);
        EXPECT_EQ(task.status, c.status);
        EXPECT_EQ(task.summary, std::optional<QString>(QStringLiteral("Sent as is")));
        // The liveProgress set by the progress event just before is cleared once the report is
        // applied.
        EXPECT_FALSE(task.liveProgress);
    }

    // The whole report. The facts keep the order the backend wrote them in.
    const auto [taskId, callId] = dialled();
    // This is 100 characters, more than the 80 that the log line keeps.
    const QString longSummary = QString(QStringLiteral("预约成功")).repeated(25);
    // Sent as raw text, so the collected_info keys reach the handler in the order written. A
    // QJsonObject would have sorted them.
    const QByteArray report = R"({"type":"call_complete","outcome":"success","summary":")" + longSummary.toUtf8()
        + R"(","summary_translated":"Booked","collected_info":{"zeta":"Tue 9:00","alpha":42,"mid":true,"big":1.5},)"
          R"("what_i_tried":["asked for Monday","asked for Tuesday"],"unresolved_question":"Fasting needed?",)"
          R"("transcript":[{"role":"user","content":"","text":"ignored"},{"role":"assistant","text":"Guten Tag","text_translated":"你好"},)"
          R"({"role":"user","content":"Praxis Weber"},{"content":"Danke"}]})";
    deliver(callId, {EventFrame::text(report)});
    const OutboundTask task = storedTask(taskId);
    EXPECT_EQ(task.status, Status::done);
    EXPECT_EQ(task.summary, std::optional<QString>(longSummary));
    EXPECT_EQ(task.summaryTranslated, std::optional<QString>(QStringLiteral("Booked")));
    // Non-string values are stored as their JSON text, so 42, true and 1.5 become strings.
    EXPECT_EQ(task.collectedInfo, (QList<OutboundTask::InfoField>{{"zeta", "Tue 9:00"}, {"alpha", "42"}, {"mid", "true"}, {"big", "1.5"}}));
    EXPECT_EQ(task.whatITried, std::optional<QList<QString>>({QStringLiteral("asked for Monday"), QStringLiteral("asked for Tuesday")}));
    EXPECT_EQ(task.unresolvedQuestion, std::optional<QString>(QStringLiteral("Fasting needed?")));
    // Four transcript entries give three turns. The entry whose content is empty is dropped even
    // though it has text, because text is used only when content is absent. user maps to callee,
    // while assistant and a missing role both map to ai. Every turn is stamped with m_now.
    ASSERT_EQ(task.transcript.size(), 3);
    EXPECT_EQ(task.transcript[0].speaker, OutboundTask::Speaker::ai);
    EXPECT_EQ(task.transcript[0].text, QStringLiteral("Guten Tag"));
    EXPECT_EQ(task.transcript[0].textTranslated, std::optional<QString>(QStringLiteral("你好")));
    EXPECT_EQ(task.transcript[1].speaker, OutboundTask::Speaker::callee);
    EXPECT_EQ(task.transcript[1].text, QStringLiteral("Praxis Weber"));
    EXPECT_EQ(task.transcript[2].speaker, OutboundTask::Speaker::ai);
    EXPECT_EQ(task.transcript[2].at, m_now);
    // The log line carries the outcome and the summary cut to its first 80 characters.
    EXPECT_TRUE(logLines().contains(QStringLiteral("OutboundCallSocket[") + callId + "] call_complete outcome=success summary="
                                    + longSummary.left(80)));
}

TEST_F(CallEventHandlersTest, CallCompleteLeavesFieldsItHasNothingFor)
{
    const QList<OutboundTask::InfoField> planned{{QStringLiteral("Name"), QStringLiteral("Li Wei")}};
    // Fills the fields the report below has nothing for, so the test can see that they are kept.
    const auto [taskId, callId] = dialled([&](OutboundTask &task) {
        task.collectedInfo = planned;
        task.summaryTranslated = QStringLiteral("kept");
        task.transcript = {OutboundTask::Turn{QUuid::createUuid(), OutboundTask::Speaker::ai, QStringLiteral("Hallo"), std::nullopt, kStart}};
    });
    const OutboundTask before = storedTask(taskId);
    // The empty collected_info keeps the planned fields. The empty what_i_tried and
    // unresolved_question leave those fields absent. The transcript containing the number 7 is
    // ignored as a whole, so the earlier turns stay.
    deliver(callId, {event({{"type", "call_complete"},
                            {"outcome", "needs_user_decision"},
                            {"collected_info", QJsonObject{}},
                            {"what_i_tried", QJsonArray{}},
                            {"unresolved_question", ""},
                            {"transcript", QJsonArray{QJsonObject{{"role", "user"}}, 7}}})});
    const OutboundTask task = storedTask(taskId);
    EXPECT_EQ(task.status, Status::needsDecision);
    // A report without a summary still stores an empty string, while a missing summary_translated
    // leaves the earlier value.
    EXPECT_EQ(task.summary, std::optional<QString>(QString()));
    EXPECT_EQ(task.summaryTranslated, std::optional<QString>(QStringLiteral("kept")));
    EXPECT_EQ(task.collectedInfo, planned);
    EXPECT_FALSE(task.whatITried);
    EXPECT_FALSE(task.unresolvedQuestion);
    EXPECT_EQ(task.transcript, before.transcript);

    // A transcript of objects none of which makes a turn empties it.
    deliver(callId, {event({{"type", "call_complete"}, {"outcome", "success"}, {"transcript", QJsonArray{QJsonObject{{"content", ""}}}}})});
    EXPECT_TRUE(storedTask(taskId).transcript.isEmpty());
}

TEST_F(CallEventHandlersTest, TheReportIsFollowedByItsOptionsAndAuditOnTheSameSocket)
{
    const auto [taskId, callId] = dialled();
    deliver(callId, {event({{"type", "call_complete"}, {"outcome", "needs_user_decision"}, {"summary", "Two slots"}})});
    // needs_user_decision leaves the socket open, so report_ready and call_audit can still arrive
    // on it.
    EXPECT_EQ(storedTask(taskId).status, Status::needsDecision);
    EXPECT_TRUE(store().hasSocket(taskId));
    EXPECT_TRUE(backend.isEventSocketOpen(callId));

    // Of the four options, only the two with both an id and a title are kept. A detail that is not
    // a string becomes empty.
    deliver(callId, {event({{"type", "report_ready"},
                            {"options", QJsonArray{QJsonObject{{"id", "tue"}, {"title", "Tuesday 9:00"}, {"detail", "earliest"}},
                                                   QJsonObject{{"id", "thu"}, {"title", "Thursday 14:00"}, {"detail", 3}},
                                                   QJsonObject{{"id", "x"}},
                                                   QJsonObject{{"title", "no id"}}}}}),
                     event({{"type", "call_audit"}, {"overall_status", "needs_user_decision"}, {"reason", "Callee offered two slots"}})});
    OutboundTask task = storedTask(taskId);
    ASSERT_TRUE(task.decisionOptions);
    EXPECT_EQ(*task.decisionOptions,
              (QList<OutboundTask::DecisionOption>{{"tue", "Tuesday 9:00", QStringLiteral("earliest")}, {"thu", "Thursday 14:00", std::nullopt}}));
    EXPECT_EQ(task.status, Status::needsDecision);
    // The audit's grade matches the status, so only its reason changes anything here, replacing
    // the summary.
    EXPECT_EQ(task.summary, std::optional<QString>(QStringLiteral("Callee offered two slots")));
    ASSERT_TRUE(task.audit);
    EXPECT_EQ(task.audit->overallStatus, QStringLiteral("needs_user_decision"));

    // An empty list is stored; a missing one stores nothing.
    deliver(callId, {event({{"type", "report_ready"}, {"options", QJsonArray{}}})});
    EXPECT_EQ(storedTask(taskId).decisionOptions, std::optional<QList<OutboundTask::DecisionOption>>(QList<OutboundTask::DecisionOption>{}));
    OutboundTask withOptions = storedTask(taskId);
    withOptions.decisionOptions = QList<OutboundTask::DecisionOption>{{QStringLiteral("a"), QStringLiteral("A"), std::nullopt}};
    store().update(withOptions);
    // The user's own update of a final status closes the socket, as the store always did.
    expectClosedByClient(callId, taskId);
}

TEST_F(CallEventHandlersTest, ReportReadyWithoutOptionsStoresNothing)
{
    const auto [taskId, callId] = dialled([](OutboundTask &task) {
        task.decisionOptions = QList<OutboundTask::DecisionOption>{{QStringLiteral("a"), QStringLiteral("A"), std::nullopt}};
    });
    const OutboundTask before = storedTask(taskId);
    // Neither a report_ready without options nor one whose list holds a non-object entry changes
    // the task. The non-object entry rejects the whole list instead of being skipped.
    deliver(callId, {event({{"type", "report_ready"}}),
                     event({{"type", "report_ready"}, {"options", QJsonArray{QJsonObject{{"id", "b"}, {"title", "B"}}, "c"}}})});
    EXPECT_EQ(storedTask(taskId), before);
}

TEST_F(CallEventHandlersTest, TheAuditOnlyEverWorsensTheOutcome)
{
    struct Case {
        const char *name;
        Status before;
        QString overall;
        Status after;
        bool downgradeLogged;
    };
    // The ranks follow from these cases: partial is worse than done, and failed is worse than
    // uncertain. An unknown grade such as excellent is ignored. A calling or cancelled task takes
    // the audit's status. Only an actual change is logged as a downgrade.
    const QList<Case> cases{
        {"partial on done", Status::done, "partial", Status::partial, true},
        {"success on partial", Status::partial, "success", Status::partial, false},
        {"failed on failed", Status::failed, "failed", Status::failed, false},
        {"uncertain on failed", Status::failed, "uncertain", Status::failed, false},
        {"unknown grade", Status::done, "excellent", Status::done, false},
        {"equal rank", Status::uncertain, "uncertain", Status::uncertain, false},
        {"success while calling", Status::calling, "success", Status::done, true},
        {"failed on cancelled", Status::cancelled, "failed", Status::failed, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [taskId, callId] = dialled();
        // The task's status as the report left it: set through the socket's own events.
        OutboundTask current = store().task(taskId).value();
        current.status = c.before;
        current.summary = QStringLiteral("report summary");
        // For a final status, update would close the socket, as the earlier report test shows, and
        // the audit could then not reach the task.
        store().applyCallEvent(current);
        deliver(callId, {event({{"type", "call_audit"}, {"overall_status", c.overall}, {"reason", "Evidence is thin"}})});
        const OutboundTask task = storedTask(taskId);
        EXPECT_EQ(task.status, c.after);
        // The reason replaces the summary whatever the grade, even when the status is left
        // unchanged.
        EXPECT_EQ(task.summary, std::optional<QString>(QStringLiteral("Evidence is thin")));
        const QString line = QStringLiteral("OutboundCallSocket[") + callId + "] audit DOWNGRADED status "
            + OutboundTask::statusText(c.before) + " → " + OutboundTask::statusText(c.after);
        // Expects exactly one downgrade line when the status changed and none otherwise, so an
        // equal or better grade logs nothing.
        EXPECT_EQ(logLines().count(line), c.downgradeLogged ? 1 : 0) << line.toStdString();
    }
}

TEST_F(CallEventHandlersTest, TheAuditVerdictIsStoredAsSent)
{
    const auto [taskId, callId] = dialled([](OutboundTask &task) { task.summary = QStringLiteral("kept"); });
    deliver(callId, {event({{"type", "call_audit"},
                            {"overall_status", "partial"},
                            {"reason", ""},
                            {"callee_engagement", ""},
                            {"evidence_quality", "low"},
                            {"user_action_needed", ""},
                            {"items", QJsonArray{QJsonObject{{"fact", "Slot booked"}, {"verified", true}, {"evidence", ""}},
                                                 QJsonObject{{"fact", "Fasting"}, {"verified", "unknown"}},
                                                 QJsonObject{{"fact", "Referral"}},
                                                 QJsonObject{{"fact", ""}, {"verified", false}}}}})});
    const OutboundTask task = storedTask(taskId);
    ASSERT_TRUE(task.audit);
    const OutboundTask::AuditVerdict &audit = *task.audit;
    EXPECT_EQ(audit.overallStatus, QStringLiteral("partial"));
    // An empty reason and an empty user_action_needed are dropped, but an empty callee_engagement
    // is stored as an empty string.
    EXPECT_FALSE(audit.reason);
    EXPECT_EQ(audit.calleeEngagement, std::optional<QString>(QString()));
    EXPECT_EQ(audit.evidenceQuality, std::optional<QString>(QStringLiteral("low")));
    EXPECT_FALSE(audit.userActionNeeded);
    ASSERT_TRUE(audit.items);
    // verified true becomes the text true, and a missing verified becomes uncertain. An empty
    // evidence stays an empty string. The item with an empty fact is dropped.
    EXPECT_EQ(*audit.items, (QList<OutboundTask::AuditVerdict::Item>{{"Slot booked", "true", QString()},
                                                                    {"Fasting", "unknown", std::nullopt},
                                                                    {"Referral", "uncertain", std::nullopt}}));
    // The dialled task is calling, so it takes the audit's grade, here partial.
    EXPECT_EQ(task.status, Status::partial);
    // Because the reason was empty, the earlier summary stays in place.
    EXPECT_EQ(task.summary, std::optional<QString>(QStringLiteral("kept")));

    // A second audit replaces the first; items that are not all objects count as absent.
    deliver(callId, {event({{"type", "call_audit"}, {"items", QJsonArray{QJsonObject{{"fact", "x"}}, "y"}}})});
    const OutboundTask replaced = storedTask(taskId);
    // A missing overall_status becomes an empty string, and the evidenceQuality from the first
    // audit does not carry over.
    EXPECT_EQ(replaced.audit->overallStatus, QString());
    EXPECT_FALSE(replaced.audit->items);
    EXPECT_FALSE(replaced.audit->evidenceQuality);
}

TEST_F(CallEventHandlersTest, CallFailedExplainsAndClosesTheSocket)
{
    // Known statuses get their own text, other statuses get a generic text naming them, and a
    // missing status reads as failed. An error key wins over any status, even when it is empty,
    // and the result replaces the earlier summary.
    const QList<std::pair<QJsonObject, QString>> cases{
        {{}, QStringLiteral("拨号失败 (failed)")},
        {{{"status", "busy"}}, QStringLiteral("对方占线")},
        {{{"status", "no-answer"}}, QStringLiteral("对方未接听")},
        {{{"status", "canceled"}}, QStringLiteral("拨号被取消")},
        {{{"status", "rejected"}}, QStringLiteral("拨号失败 (rejected)")},
        {{{"status", "busy"}, {"error", ""}}, QString()},
        {{{"error", "Number blocked"}}, QStringLiteral("Number blocked")},
    };
    for (const auto &[members, summary] : cases) {
        SCOPED_TRACE(summary.toStdString());
        const auto [taskId, callId] = dialled([](OutboundTask &task) { task.summary = QStringLiteral("earlier"); });
        QJsonObject failed = members;
        failed.insert("type", "call_failed");
        // The progress behind it arrives after the socket closed itself and is not applied.
        deliver(callId, {event(failed)});
        backend.pushEvent(callId, event({{"type", "progress"}, {"details", "late"}}));
        const OutboundTask task = storedTask(taskId);
        EXPECT_EQ(task.status, Status::failed);
        EXPECT_EQ(task.summary, std::optional<QString>(summary));
        expectClosedByClient(callId, taskId);
        // Lets the event loop run, so the missing liveProgress shows that the late frame was
        // dropped rather than simply not yet delivered.
        QTest::qWait(10);
        EXPECT_FALSE(storedTask(taskId).liveProgress);
    }
}

TEST_F(CallEventHandlersTest, ErrorIsAppendedToTheSummary)
{
    const auto [pendingId, pendingCall] = dialled([](OutboundTask &task) {
        task.status = Status::pending;
        task.summary = QStringLiteral("Line busy at first");
    });
    deliver(pendingCall, {event({{"type", "error"}, {"message", "TTS unavailable"}})});
    // The message is appended after a blank line with a fixed prefix, and a pending task stays
    // pending.
    EXPECT_EQ(storedTask(pendingId).summary, std::optional<QString>(QStringLiteral("Line busy at first\n\n后端错误：TTS unavailable")));
    EXPECT_EQ(storedTask(pendingId).status, Status::pending);

    const auto [emptyId, emptyCall] = dialled([](OutboundTask &task) { task.summary = QString(); });
    deliver(emptyCall, {event({{"type", "error"}, {"message", 5}})});
    // A non-string message reads as Unknown error, and an empty summary still gets the blank-line
    // separator.
    EXPECT_EQ(storedTask(emptyId).summary, std::optional<QString>(QStringLiteral("\n\n后端错误：Unknown error")));

    const auto [callingId, callingCall] = dialled();
    deliver(callingCall, {event({{"type", "error"}})});
    // The default dialled task has no summary, so no separator is added, and its calling status
    // becomes failed.
    EXPECT_EQ(storedTask(callingId).summary, std::optional<QString>(QStringLiteral("后端错误：Unknown error")));
    EXPECT_EQ(storedTask(callingId).status, Status::failed);
    // The socket stays open for what follows the error.
    EXPECT_TRUE(backend.isEventSocketOpen(callingCall));
    deliver(callingCall, {event({{"type", "call_complete"}, {"outcome", "success"}, {"summary", "Booked after all"}})});
    // The failed status set by the error is not final: the later report still moves the task to
    // done.
    EXPECT_EQ(storedTask(callingId).status, Status::done);
}

} // namespace
} // namespace calls_live
