// What call events may put into a task: every text within its bound, the list within its size.
#include "Core/CallTextBounds.h"

#include "Calls/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

using CallTextBounds::cut;
using Status = OutboundTask::Status;

const QString family = QStringLiteral("👨‍👩‍👧"); // one character of five code points

// Limits count user-visible characters, not UTF-16 units; a text over the limit keeps limit minus
// one characters plus an ellipsis, so "abcdef" at 5 becomes "abcd…".
TEST(CallTextBounds, ATextIsCutToItsLimitInCharactersWithAnEllipsis)
{
    struct Case {
        const char *what;
        QString text;
        int limit;
        QString expected;
    };
    const QList<Case> cases{
        {"shorter", QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {"exactly the limit", QStringLiteral("abcde"), 5, QStringLiteral("abcde")},
        {"one over", QStringLiteral("abcdef"), 5, QStringLiteral("abcd…")},
        {"a character of several code points counts once", family.repeated(5), 5, family.repeated(5)},
        {"and is never split", family.repeated(6), 5, family.repeated(4) + QStringLiteral("…")},
        {"combining marks stay with their letter", QStringLiteral("e\u0301").repeated(6), 5,
         QStringLiteral("e\u0301").repeated(4) + QStringLiteral("…")},
        {"empty", QString(), 5, QString()},
    };
    // Each case name is streamed into the failure message so a mismatch shows which case failed.
    for (const Case &c : cases)
        EXPECT_EQ(cut(c.text, c.limit), c.expected) << c.what;

    // Far more UTF-16 units than characters within the head that is looked at: still exact.
    const QString dense = QStringLiteral("e\u0301\u0302\u0303").repeated(100);
    // 100 groups of one letter and three combining marks make 400 units but only 100 characters,
    // so a limit of 100 leaves the text whole.
    EXPECT_EQ(cut(dense, 100), dense);
}

TEST(CallTextBounds, AHugeTextIsCutToItsBound)
{
    // Five million characters check that the cut result is exactly the bound long and still ends
    // with the last kept character and the ellipsis.
    const QString huge(5 * 1000 * 1000, QLatin1Char('x'));
    const QString bounded = cut(huge, CallTextBounds::line);
    EXPECT_EQ(bounded.size(), CallTextBounds::line);
    EXPECT_TRUE(bounded.endsWith(QStringLiteral("x…")));
}

// Builds a task whose texts and lists all lie within their bounds: 40 transcript turns of 300
// characters, two collected entries, and short texts elsewhere.
OutboundTask ordinaryTask()
{
    OutboundTask task;
    task.id = QUuid::createUuid();
    task.title = QStringLiteral("Check-up");
    task.status = OutboundTask::Status::done;
    task.summary = QStringLiteral("Termin am Dienstag um 9 Uhr gebucht.");
    task.summaryTranslated = QStringLiteral("已预约周二上午 9 点。");
    task.liveProgress = QStringLiteral("Warteschleife");
    for (int i = 0; i < 40; ++i)
        task.transcript.append({QUuid::createUuid(), OutboundTask::Speaker::ai, QString(300, QLatin1Char('t')),
                                QStringLiteral("译文"), ReferenceDate::fromSecondsSinceReferenceDate(i)});
    task.collectedInfo = {{QStringLiteral("Datum"), QStringLiteral("Dienstag")}, {QStringLiteral("Uhrzeit"), QStringLiteral("9:00")}};
    task.whatITried = QList<QString>{QStringLiteral("Nach einem Termin gefragt")};
    task.unresolvedQuestion = QStringLiteral("Nüchtern kommen?");
    task.decisionOptions = QList<OutboundTask::DecisionOption>{{QStringLiteral("a"), QStringLiteral("Ja"), QStringLiteral("Details")}};
    OutboundTask::AuditVerdict audit;
    audit.overallStatus = QStringLiteral("success");
    audit.reason = QStringLiteral("Bestätigt");
    audit.items = QList<OutboundTask::AuditVerdict::Item>{{QStringLiteral("Termin"), QStringLiteral("true"), QStringLiteral("Zitat")}};
    task.audit = audit;
    return task;
}

TEST(CallTextBounds, AnOrdinaryTaskIsLeftAsItIs)
{
    OutboundTask task = ordinaryTask();
    const OutboundTask before = task;
    // apply returns the names of the fields it cut, so an empty list means nothing changed.
    EXPECT_TRUE(CallTextBounds::apply(task).isEmpty());
    EXPECT_EQ(task, before);
    // Comparing the serialized JSON as well shows that the task round-trips unchanged, not just
    // equal by operator.
    EXPECT_EQ(QJsonDocument(task.toJson()).toJson(), QJsonDocument(before.toJson()).toJson());

    QList<OutboundTask> list{task, ordinaryTask()};
    const QList<OutboundTask> listBefore = list;
    // Called without a size bound, dropOldestFinished leaves this two-task list as it is.
    EXPECT_TRUE(CallTextBounds::dropOldestFinished(list).isEmpty());
    EXPECT_EQ(list, listBefore);
}

TEST(CallTextBounds, EveryEventTextHasItsBound)
{
    // 100,000 characters exceed every bound, so each field set to this text must come back cut.
    const QString huge(100 * 1000, QLatin1Char('h'));
    OutboundTask task = ordinaryTask();
    task.liveProgress = huge;
    task.summary = huge;
    task.summaryTranslated = huge;
    task.unresolvedQuestion = huge;
    task.transcript.last().text = huge;
    task.collectedInfo.append({huge, huge});
    task.whatITried->append(huge);
    task.decisionOptions->append({huge, huge, huge});
    task.audit->reason = huge;
    task.audit->items->append({huge, huge, huge});

    const QStringList cut = CallTextBounds::apply(task);
    // The names come back in a fixed field order, one name per field however many of its entries
    // were cut.
    EXPECT_EQ(cut, (QStringList{"liveProgress", "summary", "summaryTranslated", "unresolvedQuestion", "transcript",
                                "collectedInfo", "whatITried", "decisionOptions", "audit"}));
    // Short single-line fields are cut to line, and prose fields such as summary, the transcript
    // text and the audit reason are cut to longText.
    EXPECT_EQ(task.liveProgress->size(), CallTextBounds::line);
    EXPECT_EQ(task.summary->size(), CallTextBounds::longText);
    EXPECT_TRUE(task.summary->endsWith(QStringLiteral("…")));
    EXPECT_EQ(task.summaryTranslated->size(), CallTextBounds::longText);
    EXPECT_EQ(task.unresolvedQuestion->size(), CallTextBounds::longText);
    EXPECT_EQ(task.transcript.last().text.size(), CallTextBounds::longText);
    EXPECT_EQ(task.collectedInfo.last().value.size(), CallTextBounds::line);
    EXPECT_EQ(task.whatITried->last().size(), CallTextBounds::line);
    EXPECT_EQ(task.decisionOptions->last().detail->size(), CallTextBounds::line);
    EXPECT_EQ(task.audit->reason->size(), CallTextBounds::longText);
    EXPECT_EQ(task.audit->items->last().evidence->size(), CallTextBounds::line);
    // What was within its bound is untouched.
    EXPECT_EQ(task.collectedInfo.first(), ordinaryTask().collectedInfo.first());
    EXPECT_EQ(task.transcript.first().text, QString(300, QLatin1Char('t')));
}

// 100 turns of about 5,000 characters each exceed the transcript budget, and 300 collected entries
// exceed listEntries.
TEST(CallTextBounds, ATranscriptKeepsItsNewestTurnsAndListsTheirFirstEntries)
{
    OutboundTask task = ordinaryTask();
    task.transcript.clear();
    for (int i = 0; i < 100; ++i)
        task.transcript.append({QUuid::createUuid(), OutboundTask::Speaker::callee, QString::number(i) + QString(5000, QLatin1Char('w')),
                                std::nullopt, ReferenceDate::fromSecondsSinceReferenceDate(i)});
    for (int i = 0; i < 300; ++i)
        task.collectedInfo.append({QString::number(i), QStringLiteral("v")});
    EXPECT_EQ(CallTextBounds::apply(task), (QStringList{"transcript", "collectedInfo"}));
    qsizetype total = 0;
    for (const OutboundTask::Turn &turn : task.transcript)
        total += turn.text.size();
    EXPECT_LE(total, CallTextBounds::transcriptCharacters);
    // Each turn holds its number and 5,000 letters, so keeping whole turns leaves the total below
    // the budget by less than one turn, under 5,100 characters.
    EXPECT_GT(total, CallTextBounds::transcriptCharacters - 5100);
    // The turn numbered 99 was appended last, so its survival shows the newest turns are the ones
    // kept.
    EXPECT_TRUE(task.transcript.last().text.startsWith(QStringLiteral("99w")));
    EXPECT_EQ(task.collectedInfo.size(), CallTextBounds::listEntries);
}

// needsDecision is expected to count as finished here, alongside done, failed and cancelled, while
// calling and pending do not.
TEST(CallTextBounds, AnOversizedListLosesWholeOldestFinishedTasksOnly)
{
    // Newest first, as the store keeps them; the two oldest are still to be dialled or running.
    const Status statuses[] = {Status::done, Status::failed, Status::needsDecision, Status::cancelled,
                               Status::calling, Status::pending};
    QList<OutboundTask> list;
    for (int t = 0; t < 6; ++t) {
        OutboundTask task = ordinaryTask();
        task.status = statuses[t];
        // createdAt falls by one second per index, so index 5 is the oldest and index 0 the
        // newest.
        task.createdAt = ReferenceDate::fromSecondsSinceReferenceDate(1000 - t);
        list.append(task);
    }
    // Size is measured as compact JSON of the whole list, the same form the bound applies to.
    const auto bytes = [](const QList<OutboundTask> &tasks) {
        return QJsonDocument(OutboundTask::listToJson(tasks)).toJson(QJsonDocument::Compact).size();
    };
    const QList<OutboundTask> before = list;
    // Room for four tasks and a little: the two oldest finished ones must go, whole.
    const qsizetype bound = bytes({list[0], list[1], list[4], list[5]}) + 100;

    const QList<QUuid> dropped = CallTextBounds::dropOldestFinished(list, bound);
    // Dropped ids come oldest first: index 3, created at 997, before index 2, created at 998; the
    // finished tasks at 0 and 1 are newer and stay.
    EXPECT_EQ(dropped, (QList<QUuid>{before[3].id, before[2].id}));
    EXPECT_EQ(list, (QList<OutboundTask>{before[0], before[1], before[4], before[5]}));
    EXPECT_LE(bytes(list), bound);

    // Nothing finished is left to drop: the pending and running tasks stay even past the bound.
    QList<OutboundTask> unfinished{before[4], before[5]};
    // A 10-byte bound cannot be met, yet nothing is dropped and the list stays unchanged because
    // neither task is finished.
    EXPECT_TRUE(CallTextBounds::dropOldestFinished(unfinished, 10).isEmpty());
    EXPECT_EQ(unfinished, (QList<OutboundTask>{before[4], before[5]}));
}

} // namespace
