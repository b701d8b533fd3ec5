// The task detail's status bodies over a real store: the plan card, the brief card and its phone
// row (which writes the number and dials again), the calling body as the call goes on, and the
// outcome bodies with their summary, collected information and audit.
#include "AICallPage/AICallPageSupport.h"
#include "UI/Common/KitButton.h"
#include "UI/Main/Pages/AIOutbound/AuditCard.h"
#include "UI/Main/Pages/AIOutbound/CollectedInfoCard.h"
#include "UI/Main/Pages/AIOutbound/DetailRowList.h"
#include "UI/Main/Pages/AIOutbound/EditablePhoneRow.h"
#include "UI/Main/Pages/AIOutbound/LiveProgressBanner.h"
#include "UI/Main/Pages/AIOutbound/OutcomeBanners.h"
#include "UI/Main/Pages/AIOutbound/PlanCard.h"
#include "UI/Main/Pages/AIOutbound/SummaryCard.h"
#include "UI/Main/Pages/AIOutbound/TaskBriefCard.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailBody.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFullScreen.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailWindow.h"
#include "UI/Main/Pages/AIOutbound/TaskSectionCard.h"
#include "UI/Main/Pages/AIOutbound/TranscriptCard.h"
#include "Utilities/L10n.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace ai_call_page {
namespace {

using Speaker = OutboundTask::Speaker;
using Member = TaskDetailTexts::Member;

// Requires an open detail window; qobject_cast gives null when the member is missing or of another
// type.
template <typename T>
T *member(AIOutboundPage &page, Member which)
{
    return qobject_cast<T *>(page.detailWindow()->detail()->body()->memberWidget(which));
}

// Value texts in row order.
QStringList valuesOf(const DetailRowList *rows)
{
    QStringList values;
    for (QLabel *label : rows->valueLabels())
        values << label->text();
    return values;
}

// The members the body currently holds, in display order.
QList<Member> membersOf(AIOutboundPage &page)
{
    return page.detailWindow()->detail()->body()->members();
}

TEST_F(PageTest, PendingBodyShowsThePlanCard)
{
    AIOutboundPage &p = build();
    OutboundTask task = makeTask(QStringLiteral("plan"), Status::pending);
    // A pending task with no plan still gets its plan card, with no rows.
    task.plan.reset();
    store->add(task);
    settle();
    p.openDetail(task.id);
    EXPECT_EQ(membersOf(p), QList<Member>{Member::planCard});
    // Held through a QPointer to check below that the update keeps this same card instead of
    // building a new one.
    QPointer<PlanCard> card = member<PlanCard>(p, Member::planCard);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->card()->title(), L("任务计划")); // the one title not upper-cased
    EXPECT_TRUE(card->rows()->valueLabels().isEmpty());

    // A plan arrives: three rows, the third keeps its divider without remarks.
    task.plan = OutboundPlan{};
    // Markup in the value checks that it is shown literally, as plain text.
    task.plan->target = QStringLiteral("<b>Dr. Weber</b>");
    task.plan->objective = QStringLiteral("Book a check-up");
    task.plan->language = QStringLiteral("en");
    store->update(task);
    settle();
    EXPECT_EQ(member<PlanCard>(p, Member::planCard), card.data());
    EXPECT_EQ(valuesOf(card->rows()), (QStringList{"<b>Dr. Weber</b>", "Book a check-up", "EN"}));
    EXPECT_EQ(card->rows()->dividers(), (QList<bool>{true, true, true}));
    EXPECT_EQ(card->rows()->valueLabels().first()->textFormat(), Qt::PlainText);
    task.plan->context = QStringLiteral("Ring twice");
    store->update(task);
    settle();
    EXPECT_EQ(card->rows()->dividers(), (QList<bool>{true, true, true, false}));
}

TEST_F(PageTest, BriefCardRowsAndThePhoneField)
{
    AIOutboundPage &p = build();
    OutboundTask task = makeTask(QStringLiteral("brief"), Status::done);
    // A number without spaces keeps the edits below easy to predict.
    task.phoneNumber = QStringLiteral("+8613800000000");
    // With no target, the title "brief" fills the first row.
    task.plan->target.reset();
    task.plan->language = QStringLiteral("en");
    task.calledAt = kNow.addingSeconds(-600);
    task.duration = 75;
    // This second task is only changed later, to check that its refresh leaves the open detail's
    // field alone.
    OutboundTask other = makeTask(QStringLiteral("other"), Status::pending);
    store->add(other);
    store->add(task);
    settle();
    p.openDetail(task.id);
    TaskDetailWindow *window = p.detailWindow();
    window->resize(TaskDetailWindow::kSize);
    settle();
    TaskBriefCard *card = member<TaskBriefCard>(p, Member::taskBrief);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->card()->title(), L("任务详情").toUpper());
    // The expected text goes through the same function and the default locale, so the test holds
    // in any locale and time zone.
    const QString dialled = TaskDetailTexts::dialTimeText(task.calledAt->toDateTime().toLocalTime(), QLocale());
    // Title, makeTask's objective, the language name, the dial time, and 75 s as 1:15.
    EXPECT_EQ(valuesOf(card->rows()), (QStringList{"brief", "Book a check-up", L("英语"), dialled, "1:15"}));
    EXPECT_EQ(card->rows()->dividers(), (QList<bool>{true, true, true, true, true}));

    // The field starts from the stored number; the button only for a different one.
    QPointer<QLineEdit> field = card->phoneRow()->field();
    KitButton *redial = card->phoneRow()->redialButton();
    EXPECT_EQ(field->text(), task.phoneNumber);
    EXPECT_EQ(p.detailModel()->phoneEdit(), task.phoneNumber);
    EXPECT_FALSE(redial->isVisibleTo(card));
    field->setFocus();
    // The cursor sits after "+86"; of "5 -x" only the "5" survives the filter, so the text becomes
    // "+865…" and the cursor moves from 3 to 4.
    field->setCursorPosition(3);
    QTest::keyClicks(field, QStringLiteral("5 -x"));
    EXPECT_EQ(field->text(), QStringLiteral("+86513800000000"));
    EXPECT_EQ(field->cursorPosition(), 4);
    EXPECT_EQ(p.detailModel()->phoneEdit(), QStringLiteral("+86513800000000"));
    EXPECT_TRUE(redial->isVisibleTo(card));
    EXPECT_EQ(redial->text(), L("修改并重拨"));

    // Another task's change leaves the field as it is: text, cursor and focus.
    other.title = QStringLiteral("other, renamed");
    store->update(other);
    settle();
    EXPECT_EQ(member<TaskBriefCard>(p, Member::taskBrief)->phoneRow()->field(), field.data());
    EXPECT_EQ(field->text(), QStringLiteral("+86513800000000"));
    EXPECT_EQ(field->cursorPosition(), 4);
    EXPECT_EQ(window->focusWidget(), field.data());
    EXPECT_TRUE(redial->isVisibleTo(card));

    // Back to exactly the stored number: no button.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), task.phoneNumber);
    EXPECT_FALSE(redial->isVisibleTo(card));
    // Cleared, the field shows the stored number again.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(p.detailModel()->phoneEdit(), QString());
    EXPECT_EQ(field->text(), task.phoneNumber);
    EXPECT_FALSE(redial->isVisibleTo(card));
    // Editing alone never dials; only the redial button does.
    EXPECT_TRUE(backend.startCallRequests().isEmpty());
}

// Answers POST "/calls" after `delay`, noting the stored number the request found.
void answerCallsAfter(fakes::FakeCallBackend &backend, std::chrono::milliseconds delay, std::function<void()> onArrival,
                      int status = 200)
{
    // onArrival runs when the request comes in, before the delayed answer, so a test can see what
    // the store held at that moment; a successful answer echoes the request's callId.
    backend.route("POST", "/calls", [=](const fakes::RecordedRequest &request) {
        onArrival();
        if (status != 200)
            return fakes::ScriptedResponse::json(status, QJsonObject{{"error", "busy"}}).after(delay);
        return fakes::ScriptedResponse::json(200, QJsonObject{{"success", true},
                                                              {"callId", request.json().value("callId")},
                                                              {"status", "initiated"}})
            .after(delay);
    });
}

TEST_F(PageTest, PhoneRedialStoresTheNumberDialsItAndThenCloses)
{
    AIOutboundPage &p = build();
    OutboundTask task = makeTask(QStringLiteral("redial"), Status::failed);
    // Typing "23" at the end makes "+86 123", which the filter turns into "+86123".
    task.phoneNumber = QStringLiteral("+86 1");
    task.summary = QStringLiteral("Busy");
    store->add(task);
    settle();
    QString storedAtArrival;
    answerCallsAfter(backend, std::chrono::milliseconds(400), [&] {
        const QList<OutboundTask> saved = stored();
        // stored() gives an empty list when nothing could be read, so the noted number is then
        // empty.
        storedAtArrival = saved.isEmpty() ? QString() : saved.first().phoneNumber;
    });
    p.openDetail(task.id);
    settle();
    EditablePhoneRow *row = member<TaskBriefCard>(p, Member::taskBrief)->phoneRow();
    row->field()->setFocus();
    row->field()->end(false);
    QTest::keyClicks(row->field(), QStringLiteral("23"));
    ASSERT_TRUE(row->redialButton()->isVisibleTo(row));
    QTest::mouseClick(row->redialButton(), Qt::LeftButton);
    // Stored at the click, before anything is sent.
    EXPECT_EQ(store->task(task.id)->phoneNumber, QStringLiteral("+86123"));

    ASSERT_TRUE(waitUntil([&] { return backend.startCallRequests().size() == 1; }));
    EXPECT_EQ(storedAtArrival, QStringLiteral("+86123"));
    const QJsonObject body = backend.startCallRequests().first().json();
    EXPECT_EQ(body.value("phoneNumber").toString(), QStringLiteral("+86123"));
    // The task carries no dial user, so the request sends an empty userId and the language "zh".
    EXPECT_EQ(body.value("userId"), QJsonValue(QString()));
    EXPECT_EQ(body.value("userLanguage").toString(), QStringLiteral("zh"));

    // Until the request returns: the calling body with the waiting text.
    settle();
    ASSERT_EQ(p.detailTaskId(), task.id);
    EXPECT_EQ(membersOf(p), QList<Member>{Member::liveProgress});
    EXPECT_EQ(member<LiveProgressBanner>(p, Member::liveProgress)->progressLabel()->text(), L("等待对方接听…"));
    // Once the request returns the detail closes itself and the task stays calling.
    ASSERT_TRUE(waitUntil([&] { return !p.detailTaskId().has_value(); }));
    EXPECT_EQ(p.detailWindow(), nullptr);
    EXPECT_EQ(store->task(task.id)->status, Status::calling);
}

TEST_F(PageTest, RedialKeepsTheLastDialsUserAndLanguage)
{
    build();
    OutboundTask task = makeTask(QStringLiteral("redial"), Status::done);
    task.dialUserId = QStringLiteral("user-7");
    task.dialUserLanguage = QStringLiteral("en");
    store->add(task);
    // The model is driven directly, without the page.
    TaskDetailModel model(*store, task.id);
    model.redialWithEditedNumber(); // nothing edited: nothing happens
    model.setPhoneEdit(task.phoneNumber);
    model.redialWithEditedNumber(); // the stored number: nothing either
    model.setPhoneEdit(QStringLiteral("+4930"));
    QList<QUuid> closed;
    // Records each close request so the test can check it came once, for this task.
    QObject::connect(&model, &TaskDetailModel::closeRequested, &model, [&](const QUuid &id) { closed << id; });
    model.redialWithEditedNumber();
    // Again, as the second click of a double click: the number is stored already.
    model.redialWithEditedNumber();
    ASSERT_TRUE(waitUntil([&] { return !closed.isEmpty(); }));
    // The second redial found the edit equal to the now-stored number, so only one request went
    // out.
    ASSERT_EQ(backend.startCallRequests().size(), 1);
    const QJsonObject body = backend.startCallRequests().first().json();
    EXPECT_EQ(body.value("phoneNumber").toString(), QStringLiteral("+4930"));
    EXPECT_EQ(body.value("userId").toString(), QStringLiteral("user-7"));
    EXPECT_EQ(body.value("userLanguage").toString(), QStringLiteral("en"));
    EXPECT_EQ(closed, QList<QUuid>{task.id});
    EXPECT_EQ(backend.startCallRequests().size(), 1);
}

TEST_F(PageTest, ALateRedialCloseLeavesAnotherTasksDetailOpen)
{
    AIOutboundPage &p = build();
    OutboundTask a = makeTask(QStringLiteral("A"), Status::failed);
    OutboundTask b = makeTask(QStringLiteral("B"), Status::done);
    store->add(b);
    store->add(a);
    settle();
    // Refused after a while: the dial fails, and the detail would close now.
    answerCallsAfter(backend, std::chrono::milliseconds(300), [] {}, 500);
    p.openDetail(a.id);
    QPointer<TaskDetailModel> modelOfA = p.detailModel();
    // The edited number is stored at once, so it remains after the dial fails.
    modelOfA->setPhoneEdit(QStringLiteral("+12"));
    modelOfA->redialWithEditedNumber();
    ASSERT_TRUE(waitUntil([&] { return backend.startCallRequests().size() == 1; }));
    // B's detail opens while A's dial is still waiting for its answer.
    p.openDetail(b.id);
    // A's refusal sets it back to failed; the close it requests must not touch B's detail.
    ASSERT_TRUE(waitUntil([&] { return store->task(a.id)->status == Status::failed; }));
    settle();
    EXPECT_EQ(p.detailTaskId(), b.id);
    ASSERT_NE(p.detailWindow(), nullptr);
    EXPECT_TRUE(p.detailWindow()->detail()->showsTask());
    EXPECT_EQ(store->task(a.id)->phoneNumber, QStringLiteral("+12"));
}

// The calling body as a real call goes on: the store watches the call's event socket.
class CallingBodyTest : public PageTest {
protected:
    // The store is replaced by one with the default socket factory, so a dial opens the call's
    // event socket; it gets an aside folder of its own.
    void SetUp() override
    {
        PageTest::SetUp();
        OutboundTaskStore::Environment environment;
        environment.now = [this] { return now; };
        environment.sweepInterval = std::chrono::hours(1);
        environment.asideFolder = m_dir.filePath(QStringLiteral("aside2"));
        store = std::make_unique<OutboundTaskStore>(*defaults, environment);
    }
};

TEST_F(CallingBodyTest, WaitingTextUntilTheFirstTurnThenTheNewestTurn)
{
    AIOutboundPage &p = build();
    OutboundTask task = makeTask(QStringLiteral("call"), Status::pending);
    store->add(task);
    settle();
    p.openDetail(task.id);
    store->dispatchDial(task.id, QStringLiteral("u"), QStringLiteral("zh"));
    ASSERT_TRUE(waitUntil([&] { return backend.startCallRequests().size() == 1; }));
    const QString callId = store->task(task.id)->callId;
    // The socket being open shows that the store now watches this call.
    ASSERT_TRUE(backend.isEventSocketOpen(callId));
    settle();
    EXPECT_EQ(membersOf(p), QList<Member>{Member::liveProgress});
    QPointer<LiveProgressBanner> banner = member<LiveProgressBanner>(p, Member::liveProgress);
    ASSERT_TRUE(banner);
    // The header is the key upper-cased, followed by a colon.
    EXPECT_EQ(banner->headerLabel()->text(), L("实时进度").toUpper() + QLatin1Char(':'));
    EXPECT_EQ(banner->progressLabel()->text(), L("等待对方接听…"));

    // Answered: still the waiting text while nobody has spoken.
    backend.pushEvent(callId, fakes::EventFrame::json(QJsonObject{{"type", "status"}, {"status", "connected"}}));
    // The connected event sets connectedAt, yet the body keeps the waiting text.
    ASSERT_TRUE(waitUntil([&] { return store->task(task.id)->connectedAt.has_value(); }));
    settle();
    EXPECT_EQ(membersOf(p), QList<Member>{Member::liveProgress});
    EXPECT_EQ(banner->progressLabel()->text(), L("等待对方接听…"));

    // Turns: the newest one, whoever spoke it, and the transcript card below.
    OutboundTask talking = *store->task(task.id);
    // Markup in a turn is shown literally, as the plain-text check below confirms.
    talking.transcript << turn(Speaker::ai, QStringLiteral("Hello, <i>this</i> is Talwen"));
    store->update(talking);
    settle();
    EXPECT_EQ(membersOf(p), (QList<Member>{Member::liveProgress, Member::transcript}));
    EXPECT_EQ(member<LiveProgressBanner>(p, Member::liveProgress)->progressLabel()->text(),
              QStringLiteral("Hello, <i>this</i> is Talwen"));
    EXPECT_EQ(member<LiveProgressBanner>(p, Member::liveProgress)->progressLabel()->textFormat(), Qt::PlainText);
    talking.transcript << turn(Speaker::callee, QStringLiteral("Hallo"));
    store->update(talking);
    settle();
    EXPECT_EQ(member<LiveProgressBanner>(p, Member::liveProgress)->progressLabel()->text(), QStringLiteral("Hallo"));
    EXPECT_EQ(p.detailWindow()->detail()->body()->transcriptCard()->bubbles().size(), 2);
}

// Three items whose verified strings give a check, a cross and a question mark; the second has
// empty evidence, the third none at all.
OutboundTask::AuditVerdict fullAudit()
{
    OutboundTask::AuditVerdict audit;
    audit.overallStatus = QStringLiteral("success");
    audit.evidenceQuality = QStringLiteral("strong");
    // Not among the known engagement values, so its key is looked up as it stands.
    audit.calleeEngagement = QStringLiteral("cooperative");
    audit.userActionNeeded = QStringLiteral("Bring the card");
    audit.items = QList<OutboundTask::AuditVerdict::Item>{
        {QStringLiteral("Table booked"), QStringLiteral("true"), QStringLiteral("Said \"yes\"")},
        {QStringLiteral("Window seat"), QStringLiteral("false"), QString()},
        {QStringLiteral("Parking"), QStringLiteral("True"), std::nullopt},
    };
    return audit;
}

TEST_F(PageTest, DoneBodyShowsSummaryCollectedInformationAndAudit)
{
    AIOutboundPage &p = build();
    OutboundTask task = makeTask(QStringLiteral("done"), Status::done);
    // No language: the source line shows only its prefix.
    task.plan->language = std::nullopt;
    task.summary = QStringLiteral("<b>x</b>");
    task.summaryTranslated = QStringLiteral("已预订");
    task.collectedInfo = {{QStringLiteral("Name"), QStringLiteral("<i>Li</i>")}, {QStringLiteral("Time"), QStringLiteral("19:00")}};
    task.audit = fullAudit();
    store->add(task);
    settle();
    p.openDetail(task.id);
    EXPECT_EQ(membersOf(p), (QList<Member>{Member::successBanner, Member::taskBrief, Member::summary, Member::collectedInfo,
                                           Member::audit, Member::transcript}));
    SummaryCard *summary = member<SummaryCard>(p, Member::summary);
    EXPECT_FALSE(summary->isHidden());
    EXPECT_EQ(summary->card()->title(), L("通话总结").toUpper());
    EXPECT_EQ(summary->mainLabel()->text(), QStringLiteral("已预订"));
    EXPECT_EQ(summary->originalLabel()->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(summary->originalLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(summary->sourceLabel()->text(), L("原文") + QStringLiteral(" · "));
    EXPECT_FALSE(summary->sourceLabel()->isHidden());

    CollectedInfoCard *info = member<CollectedInfoCard>(p, Member::collectedInfo);
    EXPECT_EQ(info->card()->title(), L("已收集信息").toUpper());
    ASSERT_EQ(info->valueLabels().size(), 2);
    EXPECT_EQ(info->valueLabels().first()->text(), QStringLiteral("<i>Li</i>"));
    EXPECT_EQ(info->valueLabels().first()->textFormat(), Qt::PlainText);
    // The last collected row has no divider.
    EXPECT_EQ(info->dividers(), (QList<bool>{true, false}));

    AuditCard *audit = member<AuditCard>(p, Member::audit);
    EXPECT_EQ(audit->card()->title(), L("智能复审").toUpper());
    QStringList chips;
    for (AuditChip *chip : audit->chips())
        chips << chip->symbol() + QLatin1Char(' ') + chip->text();
    EXPECT_EQ(chips, (QStringList{"shield.lefthalf.filled " + L("证据") + ": " + L("充分"),
                                  "person.wave.2.fill " + L("配合度") + ": " + L("cooperative")}));
    EXPECT_EQ(audit->markerSymbols(),
              (QStringList{"checkmark.circle.fill", "xmark.circle.fill", "questionmark.circle.fill"}));
    ASSERT_EQ(audit->evidenceLabels().size(), 3);
    EXPECT_EQ(audit->evidenceLabels().at(0)->text(), QStringLiteral("Said \"yes\""));
    EXPECT_EQ(audit->evidenceLabels().at(1), nullptr); // empty evidence: no line
    EXPECT_EQ(audit->factLabels().at(2)->textFormat(), Qt::PlainText);
    ASSERT_NE(audit->actionLabel(), nullptr);
    EXPECT_EQ(audit->actionLabel()->text(), QStringLiteral("Bring the card"));

    // A blank summary hides the card; an audit with nothing in it still shows its card.
    task.summary = QStringLiteral(" \n");
    task.summaryTranslated.reset();
    task.collectedInfo.clear();
    task.audit = OutboundTask::AuditVerdict{};
    store->update(task);
    settle();
    EXPECT_TRUE(member<SummaryCard>(p, Member::summary)->isHidden());
    EXPECT_EQ(membersOf(p), (QList<Member>{Member::successBanner, Member::taskBrief, Member::summary, Member::audit,
                                           Member::transcript}));
    audit = member<AuditCard>(p, Member::audit);
    EXPECT_EQ(audit->card()->title(), L("智能复审").toUpper());
    EXPECT_NE(audit->chipLine(), nullptr);
    EXPECT_TRUE(audit->chips().isEmpty());
    EXPECT_TRUE(audit->markerSymbols().isEmpty());
    EXPECT_EQ(audit->actionLabel(), nullptr);
}

TEST_F(PageTest, ExplanationBodiesOfUncertainPartialAndFailed)
{
    AIOutboundPage &p = build();
    OutboundTask task = makeTask(QStringLiteral("outcome"), Status::uncertain);
    task.summary = QStringLiteral("S");
    task.summaryTranslated = QString(); // present but empty: shown empty
    task.collectedInfo = {{QStringLiteral("Name"), QStringLiteral("Li")}};
    task.audit = fullAudit();
    task.duration = 75;
    store->add(task);
    settle();
    p.openDetail(task.id);
    // Uncertain shows no summary card, but does show collected information.
    EXPECT_EQ(membersOf(p), (QList<Member>{Member::uncertainBanner, Member::taskBrief, Member::collectedInfo, Member::audit,
                                           Member::transcript}));
    ExplanationBanner *banner = member<ExplanationBanner>(p, Member::uncertainBanner);
    EXPECT_EQ(banner->headerLabel()->text(), L("建议手动确认").toUpper());
    EXPECT_EQ(banner->explanationLabel()->text(), QString());
    // The duration line stays hidden for an uncertain task, though it has a duration.
    EXPECT_TRUE(banner->durationLabel()->isHidden());

    // Partial: never the collected information.
    task.status = Status::partial;
    task.summary.reset();
    task.summaryTranslated.reset();
    store->update(task);
    settle();
    EXPECT_EQ(membersOf(p), (QList<Member>{Member::partialBanner, Member::taskBrief, Member::audit, Member::transcript}));
    banner = member<ExplanationBanner>(p, Member::partialBanner);
    // With no summary or translation, the partial banner shows its fallback text.
    EXPECT_EQ(banner->explanationLabel()->text(), L("通话完成了部分预订项，仍有一些细节未确认。"));

    // Failed: never the audit; the call's length under the explanation.
    task.status = Status::failed;
    // Markup in the reason checks that the failed banner shows it as plain text.
    task.summary = QStringLiteral("<b>x</b>");
    store->update(task);
    settle();
    EXPECT_EQ(membersOf(p), (QList<Member>{Member::errorBanner, Member::taskBrief, Member::transcript}));
    banner = member<ExplanationBanner>(p, Member::errorBanner);
    EXPECT_EQ(banner->headerLabel()->text(), L("失败原因").toUpper());
    EXPECT_EQ(banner->explanationLabel()->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(banner->explanationLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(banner->durationLabel()->isHidden());
    EXPECT_EQ(banner->durationLabel()->text(), L("通话时长") + QStringLiteral("：1:15"));
    // NaN still shows a line, as 0:00; only an absent duration hides it.
    task.duration = std::nan("");
    store->update(task);
    settle();
    EXPECT_EQ(banner->durationLabel()->text(), L("通话时长") + QStringLiteral("：0:00"));
    task.duration.reset();
    store->update(task);
    settle();
    EXPECT_TRUE(banner->durationLabel()->isHidden());
}

TEST_F(PageTest, CancelledBody)
{
    AIOutboundPage &p = build();
    OutboundTask task = makeTask(QStringLiteral("cancelled"), Status::cancelled);
    // An empty summary hides the summary line; the translation is never used by this body.
    task.summary = QString();
    task.summaryTranslated = QStringLiteral("not used here");
    store->add(task);
    settle();
    p.openDetail(task.id);
    EXPECT_EQ(membersOf(p), (QList<Member>{Member::cancelledLabel, Member::taskBrief, Member::transcript}));
    CancelledLine *line = member<CancelledLine>(p, Member::cancelledLabel);
    EXPECT_EQ(line->textLabel()->text(), L("任务已取消"));
    EXPECT_TRUE(line->summaryLabel()->isHidden());
    // The transcript card is present even with no turns, its title counting them: (0).
    EXPECT_EQ(p.detailWindow()->detail()->body()->transcriptCard()->card()->title(),
              L("通话记录").toUpper() + QStringLiteral(" (0)"));
    task.summary = QStringLiteral("用户主动结束通话。");
    store->update(task);
    settle();
    EXPECT_FALSE(line->summaryLabel()->isHidden());
    EXPECT_EQ(line->summaryLabel()->text(), QStringLiteral("用户主动结束通话。"));
}

} // namespace
} // namespace ai_call_page
