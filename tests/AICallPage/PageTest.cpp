// The AI call page over a real store: the list's states, keyed cards, the chat pane, and the task
// detail's frame, needs-decision body and transcript card as the store changes under them.
#include "AICallPage/AICallPageSupport.h"
#include "UI/Common/KitButton.h"
#include "UI/Main/Pages/AIOutbound/EditablePhoneRow.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"
#include "UI/Main/Pages/AIOutbound/TranscriptCard.h"
#include "UI/Common/TopAppBar.h"
#include "UI/Main/Pages/AIOutbound/BriefingPanel.h"
#include "UI/Main/Pages/AIOutbound/DecisionOptionCard.h"
#include "UI/Main/Pages/AIOutbound/StatusPill.h"
#include "UI/Main/Pages/AIOutbound/TaskCard.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailBody.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFullScreen.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"
#include "UI/Main/Pages/Chat/OutboundChatPanel.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTitleBlock.h"
#include "UI/Main/Pages/AIOutbound/TaskSectionCard.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailWindow.h"
#include "UI/Main/Pages/AIOutbound/TranscriptCard.h"
#include "UI/Common/LazyColumn.h"
#include "Utilities/L10n.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace ai_call_page {
namespace {

using Speaker = OutboundTask::Speaker;
using Member = TaskDetailTexts::Member;

// Reads each card's title in the order `page.cards()` returns them, so the list tests can compare
// the whole top-to-bottom order in one check.
QStringList cardTitles(const AIOutboundPage &page)
{
    QStringList titles;
    for (TaskCard *card : page.cards())
        titles << card->titleLabel()->text();
    return titles;
}

// Builds a needs-decision task with two tried steps, an open question, a summary and three
// options. The option ids "Cancel" and "cancel" differ only in case: the tests below show that
// only the lowercase one removes the task, while "Cancel" is handled as an ordinary choice that
// redials.
OutboundTask decisionTask()
{
    OutboundTask task = makeTask(QStringLiteral("Reschedule the dentist"), Status::needsDecision);
    task.whatITried = QList<QString>{QStringLiteral("Asked for Monday"), QStringLiteral("Asked for Tuesday")};
    task.unresolvedQuestion = QStringLiteral("Is Friday at 9 fine?");
    task.summary = QStringLiteral("Only Friday is free.");
    // Each option is read as id, title, optional detail: the body tests find "Try again" on the
    // title label, "Ask for next week" on the detail label, and only the first option has a
    // detail.
    task.decisionOptions = QList<OutboundTask::DecisionOption>{
        {QStringLiteral("retry"), QStringLiteral("Try again"), QStringLiteral("Ask for next week")},
        {QStringLiteral("Cancel"), QStringLiteral("Cancel"), std::nullopt},
        {QStringLiteral("cancel"), QStringLiteral("Drop it"), std::nullopt},
    };
    task.dialUserId = QStringLiteral("user-1");
    task.dialUserLanguage = QStringLiteral("de");
    return task;
}

// Walks the list from empty through history-only to mixed. The count label counts only the pending
// task: the needs-decision task is listed with the history and is not counted as active.
TEST_F(PageTest, ListStates)
{
    AIOutboundPage &p = build();
    EXPECT_FALSE(p.emptyState()->isHidden());
    EXPECT_TRUE(p.countLabel()->isHidden());
    EXPECT_FALSE(p.topAppBar()->showsLiveDot());
    EXPECT_EQ(p.topAppBar()->title(), L("AI 通话"));

    // Done is added before failed, yet the history shows failed first.
    store->add(makeTask(QStringLiteral("done"), Status::done));
    store->add(makeTask(QStringLiteral("failed"), Status::failed));
    settle();
    // With no active task the count reads 0, the live dot stays off and the active section label
    // is hidden, while the history label shows.
    EXPECT_EQ(p.countLabel()->text(), QStringLiteral("· 0 ") + L("进行中"));
    EXPECT_FALSE(p.topAppBar()->showsLiveDot());
    EXPECT_TRUE(p.activeSectionLabel()->isHidden());
    EXPECT_FALSE(p.historySectionLabel()->isHidden());
    EXPECT_EQ(cardTitles(p), (QStringList{"failed", "done"}));

    store->add(makeTask(QStringLiteral("pending"), Status::pending));
    store->add(decisionTask());
    settle();
    // Adding one pending task makes the count 1 and turns the live dot on.
    EXPECT_EQ(p.countLabel()->text(), QStringLiteral("· 1 ") + L("进行中"));
    EXPECT_TRUE(p.topAppBar()->showsLiveDot());
    EXPECT_EQ(p.activeSectionLabel()->text(), L("进行中").toUpper());
    EXPECT_EQ(p.historySectionLabel()->text(), L("历史").toUpper());
    // Active first; the decision task among the history, in the store's order.
    EXPECT_EQ(cardTitles(p), (QStringList{"pending", "Reschedule the dentist", "failed", "done"}));
    // Index 1 is the decision card, right after the single active card.
    TaskCard *decision = p.cards().at(1);
    EXPECT_EQ(decision->pill()->text(), L("待决定").toUpper());
    // Unlike the calling pill checked in the next test, the needs-decision pill has no ring.
    EXPECT_FALSE(decision->pill()->hasRing());
    // Section labels sit above their cards.
    const QWidget *host = p.taskScroll()->widget();
    // Forces the pending layout pass so the widgets have real geometry. Without it every widget
    // could still sit at its initial position and the order checks below would not mean anything.
    host->layout()->activate();
    // The cards sit in their sections' columns: positions are compared in the list's frame.
    const auto top = [host](const QWidget *widget) { return widget->mapTo(host, QPoint(0, 0)).y(); };
    EXPECT_LT(top(p.activeSectionLabel()), top(p.cards().at(0)));
    EXPECT_LT(top(p.cards().at(0)), top(p.historySectionLabel()));
    EXPECT_LT(top(p.historySectionLabel()), top(decision));
}

// Shows that store signals only schedule work: a change of a card's key replaces that card, a
// change that keeps the key edits it in place, and other cards are never rebuilt.
TEST_F(PageTest, AStatusChangeRebuildsOnlyThatCardAndACoalescedRefresh)
{
    AIOutboundPage &p = build();
    OutboundTask dialling = makeTask(QStringLiteral("dialling"), Status::calling);
    // Called 37 seconds before the fixture's base time, which gives the "37s" waiting text below.
    dialling.calledAt = kNow.addingSeconds(-37);
    store->add(makeTask(QStringLiteral("done"), Status::done));
    store->add(dialling);
    settle();
    QPointer<TaskCard> before = p.card(dialling.id);
    // Index 1 is the done card, because the calling task is active and is listed first.
    QPointer<TaskCard> other = p.cards().at(1);
    ASSERT_TRUE(before && other);
    EXPECT_EQ(before->timingLabel()->text(), QStringLiteral("等待接通 · 37s"));
    // A calling task's pill carries a ring, unlike the needs-decision pill in ListStates.
    EXPECT_TRUE(before->pill()->hasRing());

    // Two changes in one turn of the event loop: one refresh, after it.
    now = kNow.addingSeconds(30);
    // Connected at the base time while the clock reads 30 seconds later, so the call has run 30 s
    // and shows as under one minute.
    dialling.connectedAt = kNow;
    store->update(dialling);
    dialling.title = QStringLiteral("answered");
    store->update(dialling);
    // Two updates within one event-loop turn leave the old card in place. Rebuilding happens once,
    // later, when the loop runs.
    EXPECT_EQ(p.card(dialling.id), before.data()); // nothing redrawn inside the store's signal
    settle();
    EXPECT_TRUE(before.isNull()); // its key changed: a new card, the old one deleted
    TaskCard *after = p.card(dialling.id);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->pill()->text(), L("通话中").toUpper());
    EXPECT_EQ(after->titleLabel()->text(), QStringLiteral("answered"));
    // 30 s of talk gives the "<1 分钟" form instead of a minute count.
    EXPECT_EQ(after->timingLabel()->text(), QStringLiteral("通话中 · <1 分钟"));
    EXPECT_EQ(p.cards().at(1), other.data()); // the other card stays

    // A change that keeps the key updates the card in place.
    now = kNow.addingSeconds(125);
    // The clock is now 125 s past the connection. 125 s is 2 min 5 s and is shown as "2 分钟", so
    // partial minutes are dropped.
    dialling.title = QStringLiteral("still talking");
    store->update(dialling);
    settle();
    // Only the title changed, so the card keeps its key and the same widget is updated.
    EXPECT_EQ(p.card(dialling.id), after);
    EXPECT_EQ(after->titleLabel()->text(), QStringLiteral("still talking"));
    EXPECT_EQ(after->timingLabel()->text(), QStringLiteral("通话中 · 2 分钟"));

    // After the delete only the done card is left, and the live dot goes off with the last active
    // task.
    store->deleteTask(dialling.id);
    settle();
    EXPECT_EQ(p.cards().size(), 1);
    EXPECT_FALSE(p.topAppBar()->showsLiveDot());
}

// Titles containing markup are shown as plain text, both on the card and in the detail title
// block. The plan's language is shown uppercased.
TEST_F(PageTest, CardRowsAndOutsideTextShowLiterally)
{
    AIOutboundPage &p = build();
    OutboundTask task = makeTask(QStringLiteral("<b>x</b>"), Status::pending);
    task.plan->language = QStringLiteral("pt-BR");
    OutboundTask bare = makeTask(QStringLiteral("bare"), Status::done);
    // A task with no plan hides its language row entirely.
    bare.plan.reset();
    store->add(task);
    store->add(bare);
    settle();
    TaskCard *card = p.card(task.id);
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(card->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(card->phoneLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(card->languageLabel()->text(), QStringLiteral("PT-BR"));
    EXPECT_FALSE(card->languageRow()->isHidden());
    // The pending task shows the calendar symbol; the done task without a plan shows the clock.
    EXPECT_EQ(card->timingSymbol(), QStringLiteral("calendar"));
    EXPECT_TRUE(p.card(bare.id)->languageRow()->isHidden());
    EXPECT_EQ(p.card(bare.id)->timingSymbol(), QStringLiteral("clock"));

    p.openDetail(task.id);
    TaskDetailFullScreen *detail = p.detailWindow()->detail();
    EXPECT_EQ(detail->titleBlock()->titleLabel()->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(detail->titleBlock()->titleLabel()->textFormat(), Qt::PlainText);
    // The detail title must not open links, even though its text looks like markup.
    EXPECT_FALSE(detail->titleBlock()->titleLabel()->openExternalLinks());
}

// The symbol sits 4 from the title on "新建会话", "修改并重拨" and "复制"; the kit's 6 elsewhere.
TEST_F(PageTest, SymbolToTitleGaps)
{
    // The phone row and the transcript card are built on their own from a model of the store's
    // first task, so each button is searched for under its own root.
    AIOutboundPage &p = build();
    store->add(makeTask(QStringLiteral("done"), Status::done));
    settle();
    // The model is built straight from the store and a task id, with no window behind it.
    TaskDetailModel model(*store, store->tasks().first().id);
    EditablePhoneRow phone(model);
    TranscriptCard transcript;
    const struct {
        QWidget *root;
        const char *name;
        int gap;
    } buttons[] = {
        {&p, "newConversation", 4},
        {&phone, "phoneRedial", 4},
        {&transcript, "transcriptCopy", 4},
    };
    // Each lookup failure is tagged with the button's name. Because ASSERT is inside the loop, a
    // missing button ends the whole test at that point.
    for (const auto &b : buttons) {
        auto *button = b.root->findChild<KitButton *>(QString::fromLatin1(b.name));
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->symbolGap(), b.gap) << b.name;
    }
    // A default filled button gives the kit's usual gap, which the three buttons above narrow to
    // 4.
    EXPECT_EQ(KitButton(KitButton::Style::filled, QStringLiteral("x")).symbolGap(), 6);
}

// Starting a new conversation replaces only the chat pane. The cards, the open detail window and
// the task it shows all stay the same objects.
TEST_F(PageTest, NewConversationRebuildsOnlyTheChat)
{
    AIOutboundPage &p = build();
    store->add(makeTask(QStringLiteral("done"), Status::done));
    settle();
    EXPECT_EQ(chatsBuilt, 1);
    const QUuid firstSession = p.chatSessionId();
    // QPointer lets the test see that the first chat pane is deleted, not merely hidden.
    QPointer<QWidget> firstChat = p.chatPane();
    const QList<TaskCard *> cards = p.cards();
    p.openDetail(store->tasks().first().id);
    QPointer<TaskDetailWindow> window = p.detailWindow();

    QTest::mouseClick(p.newConversationButton(), Qt::LeftButton);
    settle();
    // The fixture's build counter shows exactly one more chat was built, with a new session id.
    // The second pane built is named "chat-2".
    EXPECT_EQ(chatsBuilt, 2);
    EXPECT_NE(p.chatSessionId(), firstSession);
    EXPECT_TRUE(firstChat.isNull());
    EXPECT_EQ(p.chatPane()->objectName(), QStringLiteral("chat-2"));
    // The list is compared pointer for pointer, so even one card being rebuilt would fail this
    // check.
    EXPECT_EQ(p.cards(), cards);
    EXPECT_EQ(p.detailWindow(), window.data());
    EXPECT_TRUE(window && window->detail()->showsTask());
    EXPECT_EQ(p.newConversationButton()->toolTip(), L("清空当前对话，开始新的电话任务规划"));
}

TEST_F(PageTest, TheDefaultChatPaneIsThePlanningChat)
{
    // With only a store in the environment and the other members left empty, the page builds an
    // OutboundChatPanel as its chat pane.
    AIOutboundPage defaultPage(*appState, AIOutboundPage::Environment{store.get(), {}, {}});
    ASSERT_NE(defaultPage.chatPane(), nullptr);
    EXPECT_NE(qobject_cast<OutboundChatPanel *>(defaultPage.chatPane()), nullptr);
    EXPECT_EQ(defaultPage.chatPane()->objectName(), QStringLiteral("OutboundChatPanel"));
}

// The detail window opens from a card click and can be closed by the back button, Escape or
// reject. A close for a task that is not the open one is ignored, and a deleted task leaves the
// window open but empty.
TEST_F(PageTest, DetailOpensClosesAndFollowsTheStore)
{
    AIOutboundPage &p = build();
    OutboundTask a = makeTask(QStringLiteral("A"), Status::done);
    OutboundTask b = makeTask(QStringLiteral("B"), Status::failed);
    store->add(a);
    store->add(b);
    settle();

    QTest::mouseClick(p.card(a.id), Qt::LeftButton);
    ASSERT_EQ(p.detailTaskId(), a.id);
    TaskDetailWindow *window = p.detailWindow();
    ASSERT_NE(window, nullptr);
    // The window is window-modal and visible as soon as the click returns.
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->detail()->titleBlock()->titleLabel()->text(), QStringLiteral("A"));

    // Back closes it and clears the selection.
    QTest::mouseClick(window->detail()->backButton(), Qt::LeftButton);
    // Closing clears the selection and the window pointer at once, before any event processing.
    EXPECT_EQ(p.detailTaskId(), std::nullopt);
    EXPECT_EQ(p.detailWindow(), nullptr);
    settle();

    // Escape does the same, from the window and from inside it.
    p.openDetail(a.id);
    // Escape is sent to a child widget, so the key must reach the dialog from inside it.
    QTest::keyClick(p.detailWindow()->detail()->backButton(), Qt::Key_Escape);
    EXPECT_EQ(p.detailTaskId(), std::nullopt);
    settle();
    p.openDetail(a.id);
    // reject is invoked through the meta-object system, the same path a dialog's own close takes.
    QMetaObject::invokeMethod(p.detailWindow(), "reject");
    EXPECT_EQ(p.detailTaskId(), std::nullopt);
    settle();

    // A late close for A after B was opened leaves B open.
    p.openDetail(a.id);
    QPointer<TaskDetailModel> modelOfA = p.detailModel();
    p.openDetail(b.id);
    // A's close comes after B was opened, so B stays open and selected.
    p.closeDetail(a.id);
    EXPECT_EQ(p.detailTaskId(), b.id);
    ASSERT_NE(p.detailWindow(), nullptr);
    EXPECT_TRUE(p.detailWindow()->detail()->showsTask());
    settle();
    // A's model is gone once the event loop has run.
    EXPECT_TRUE(modelOfA.isNull());

    // Deleting the open task leaves the window empty until it is closed.
    store->deleteTask(b.id);
    settle();
    ASSERT_NE(p.detailWindow(), nullptr);
    EXPECT_FALSE(p.detailWindow()->detail()->showsTask());
    // Closing through the model also removes the window from the page.
    p.detailModel()->close();
    EXPECT_EQ(p.detailWindow(), nullptr);
}

// The title block follows store updates of the open task: the elapsed line, the duration, the
// pill's pulse, and the body members for a finished task.
TEST_F(PageTest, TitleBlockFollowsTheLiveTask)
{
    AIOutboundPage &p = build();
    OutboundTask task = makeTask(QStringLiteral("call"), Status::calling);
    store->add(task);
    settle();
    p.openDetail(task.id);
    TaskDetailTitleBlock *block = p.detailWindow()->detail()->titleBlock();
    // A calling task with no calledAt hides both the elapsed and the duration lines, but its pill
    // pulses.
    EXPECT_TRUE(block->elapsedLabel()->isHidden());
    EXPECT_TRUE(block->durationLabel()->isHidden());
    EXPECT_TRUE(block->pill()->pulse());

    task.calledAt = kNow.addingSeconds(-125);
    store->update(task);
    settle();
    EXPECT_FALSE(block->elapsedLabel()->isHidden());
    // 125 s is shown as minutes and seconds, 2:05, after the dialling label.
    EXPECT_EQ(block->elapsedText()->text(), L("拨号中") + QStringLiteral(" · 2:05"));
    EXPECT_EQ(block->elapsedSymbol(), QStringLiteral("phone.arrow.up.right"));

    task.status = Status::done;
    // A NaN duration is shown as 0:00, not as an error or a blank.
    task.duration = std::nan("");
    store->update(task);
    settle();
    EXPECT_TRUE(block->elapsedLabel()->isHidden());
    EXPECT_EQ(block->durationLabel()->text(), QStringLiteral("0:00"));
    EXPECT_EQ(block->pill()->text(), L("已完成").toUpper());
    EXPECT_FALSE(block->pill()->pulse());
    // A done task's body, in order: success banner, brief, summary, then the transcript.
    const QList<Member> expected{Member::successBanner, Member::taskBrief, Member::summary, Member::transcript};
    EXPECT_EQ(p.detailWindow()->detail()->body()->members(), expected);
    TranscriptCard *card = p.detailWindow()->detail()->body()->transcriptCard();
    ASSERT_NE(card, nullptr);
    // The card title carries the turn count in brackets, here 0.
    EXPECT_EQ(card->card()->title(), L("通话记录").toUpper() + QStringLiteral(" (0)"));
    EXPECT_FALSE(card->emptyView()->isHidden());
    // Accepts the copy button being hidden itself or only hidden through an ancestor; either way
    // it cannot be seen inside the card.
    EXPECT_TRUE(card->copyButton()->isHidden() || !card->copyButton()->isVisibleTo(card));
}

// The needs-decision body: a briefing of what was tried and the open question, the option cards,
// and how the body changes when options, transcript or briefing fields change.
TEST_F(PageTest, NeedsDecisionBody)
{
    AIOutboundPage &p = build();
    OutboundTask task = decisionTask();
    store->add(task);
    settle();
    p.openDetail(task.id);
    TaskDetailBody *body = p.detailWindow()->detail()->body();
    EXPECT_EQ(body->members(), (QList<Member>{Member::briefing, Member::options}));
    // Tried steps are listed as "• " bullets under their heading, followed by the question heading
    // and the question.
    EXPECT_EQ(body->briefingPanel()->lineTexts(),
              (QStringList{L("我尝试了"), QStringLiteral("• Asked for Monday"), QStringLiteral("• Asked for Tuesday"),
                           L("待决定问题"), QStringLiteral("Is Friday at 9 fine?")}));
    const QList<DecisionOptionCard *> options = body->optionCards();
    ASSERT_EQ(options.size(), 3);
    EXPECT_EQ(options.at(0)->titleLabel()->text(), QStringLiteral("Try again"));
    EXPECT_EQ(options.at(0)->iconName(), QStringLiteral("arrow.clockwise"));
    EXPECT_EQ(options.at(0)->detailLabel()->text(), QStringLiteral("Ask for next week"));
    // An option with no detail gets no detail label at all (a null pointer), not a hidden one.
    EXPECT_EQ(options.at(1)->detailLabel(), nullptr);
    EXPECT_EQ(options.at(2)->iconName(), QStringLiteral("xmark.circle.fill"));
    // The options heading is found by its object name inside the options member.
    auto *heading = body->memberWidget(Member::options)->findChild<QLabel *>(QStringLiteral("optionsHeading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), L("您希望如何处理？").toUpper());
    // The options stand below the briefing panel, in order.
    body->layout()->activate();
    body->memberWidget(Member::options)->layout()->activate();
    EXPECT_LT(options.at(0)->y(), options.at(1)->y());

    // Options gone: the waiting text; a turn adds the transcript card.
    task.decisionOptions.reset();
    // Options are reset and a first turn is added, so the body shows the waiting text and a
    // transcript card counting 1.
    task.transcript << turn(Speaker::callee, QStringLiteral("Hallo"));
    store->update(task);
    settle();
    EXPECT_EQ(body->members(), (QList<Member>{Member::briefing, Member::waiting, Member::transcript}));
    auto *waiting = qobject_cast<QLabel *>(body->memberWidget(Member::waiting));
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->text(), L("AI 正在为您生成可选方案…"));
    EXPECT_EQ(body->transcriptCard()->card()->title(), L("通话记录").toUpper() + QStringLiteral(" (1)"));

    // Empty lists still count as a briefing: the summary stands in only when both are absent.
    task.whatITried = QList<QString>{};
    task.unresolvedQuestion.reset();
    store->update(task);
    settle();
    EXPECT_EQ(body->briefingPanel()->lineTexts(), QStringList());
    // Only when whatITried is absent as well does the summary become the briefing's single line.
    task.whatITried.reset();
    store->update(task);
    settle();
    EXPECT_EQ(body->briefingPanel()->lineTexts(), QStringList{QStringLiteral("Only Friday is free.")});
}

// The lowercase "cancel" option removes the task without sending any start-call or hangup request
// to the backend, closes the detail and empties the list.
TEST_F(PageTest, ChoosingCancelRemovesTheTaskWithoutARequest)
{
    AIOutboundPage &p = build();
    const OutboundTask task = decisionTask();
    store->add(task);
    settle();
    p.openDetail(task.id);
    settle(); // laid out, so that the click lands on the button
    DecisionOptionCard *cancel = p.detailWindow()->detail()->body()->optionCards().at(2);
    // Checks the id before clicking, so the test fails if the option order changes.
    ASSERT_EQ(cancel->option().id, QStringLiteral("cancel"));
    QTest::mouseClick(cancel->chooseButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(p.detailTaskId(), std::nullopt);
    EXPECT_EQ(p.detailWindow(), nullptr);
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_FALSE(store->task(task.id));
    EXPECT_TRUE(backend.startCallRequests().isEmpty());
    EXPECT_TRUE(backend.hangupRequests().isEmpty());
    EXPECT_EQ(p.cards().size(), 0);
}

// Any option other than the exact "cancel", including "Cancel", redials. The picked option is
// appended to the plan's context after a blank line, and the new call leaves the needs-decision
// state.
TEST_F(PageTest, ChoosingAnotherOptionRedialsWithTheDecisionNote)
{
    AIOutboundPage &p = build();
    OutboundTask task = decisionTask();
    task.plan->context = QStringLiteral("Patient: Ada");
    store->add(task);
    settle();
    p.openDetail(task.id);
    settle();
    DecisionOptionCard *upperCancel = p.detailWindow()->detail()->body()->optionCards().at(1);
    // For this option the id and the title are both "Cancel".
    ASSERT_EQ(upperCancel->option().id, QStringLiteral("Cancel")); // differs in case only: a normal choice
    QTest::mouseClick(upperCancel->chooseButton(), Qt::LeftButton);
    settle();
    // Closed at once, before the call backend has answered.
    EXPECT_EQ(p.detailTaskId(), std::nullopt);
    // The request is sent asynchronously, so the test waits for it rather than checking right
    // after the click.
    ASSERT_TRUE(waitUntil([&] { return backend.startCallRequests().size() == 1; }));
    const QJsonObject body = QJsonDocument::fromJson(backend.startCallRequests().first().body).object();
    const QString context = body.value(QStringLiteral("plan")).toObject().value(QStringLiteral("context")).toString();
    // The existing context "Patient: Ada" comes first, then "\n\n" and the decision block naming
    // "Cancel".
    EXPECT_EQ(context, QStringLiteral("Patient: Ada\n\n[USER 已对上轮的 needs_user_decision 做了决定]\n  USER PICKED: Cancel"
                                      "\n  → 本轮通话请按此决定继续，不要再问对方相同的问题。"));
    ASSERT_TRUE(waitUntil([&] { return store->task(task.id) && store->task(task.id)->status != Status::needsDecision; }));
    // Once the status has moved on, the old options are cleared from the stored task.
    EXPECT_TRUE(store->task(task.id)->decisionOptions == std::nullopt);
}

// The transcript card with a translated AI turn and an untranslated callee turn: copy output in
// each mode, the bubble layout, and which state survives an unrelated store change or a reopening
// of the detail.
TEST_F(PageTest, TranscriptCardModesCopyAndBubbles)
{
    AIOutboundPage &p = build();
    OutboundTask task = makeTask(QStringLiteral("call"), Status::calling);
    task.transcript << turn(Speaker::ai, QStringLiteral("A"), QStringLiteral("B"))
                    << turn(Speaker::callee, QStringLiteral("C"));
    OutboundTask other = makeTask(QStringLiteral("other"), Status::pending);
    store->add(other);
    store->add(task);
    settle();
    p.openDetail(task.id);
    TaskDetailWindow *window = p.detailWindow();
    // Gives the window its fixed size so the bubble widths and the scroll range are those of the
    // real window.
    window->resize(TaskDetailWindow::kSize);
    TranscriptCard *card = window->detail()->body()->transcriptCard();
    ASSERT_NE(card, nullptr);
    // The picker shows because the AI turn has a translation that differs from its text.
    EXPECT_TRUE(card->picker()->isVisibleTo(card));
    EXPECT_EQ(card->copyButton()->toolTip(), L("按当前显示模式复制全部对话"));

    // Copy in each mode, read back from the clipboard.
    const QString ai = L("AI") + QStringLiteral(": ");
    const QString callee = L("对方") + QStringLiteral(": ");
    // In bilingual mode the translation follows on a line indented by six spaces. The callee turn
    // has no translation, so it copies as "C" in every mode.
    const QList<std::pair<TranscriptMode, QString>> copies{
        {TranscriptMode::bilingual, ai + QStringLiteral("A\n      B\n") + callee + QStringLiteral("C")},
        {TranscriptMode::originalOnly, ai + QStringLiteral("A\n") + callee + QStringLiteral("C")},
        {TranscriptMode::translatedOnly, ai + QStringLiteral("B\n") + callee + QStringLiteral("C")},
    };
    for (const auto &[mode, text] : copies) {
        QTest::mouseClick(card->picker()->segment(mode), Qt::LeftButton);
        EXPECT_EQ(p.detailModel()->transcriptMode(), mode);
        // The clipboard is seeded first, so a copy that does nothing fails instead of passing on
        // old text.
        QGuiApplication::clipboard()->setText(QStringLiteral("stale"));
        QTest::mouseClick(card->copyButton(), Qt::LeftButton);
        // On failure the message names the mode.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text) << TaskDetailTexts::transcriptModeRaw(mode).toStdString();
    }

    // translatedOnly: the translated turn shows the translation alone, large.
    QPointer<TranscriptBubble> first = card->bubbles().at(0);
    EXPECT_TRUE(first->textLabel()->isHidden());
    EXPECT_EQ(first->translationLabel()->text(), QStringLiteral("B"));
    EXPECT_EQ(first->translationLabel()->font().pixelSize(), 13);
    EXPECT_EQ(first->translationLabel()->textFormat(), Qt::PlainText);

    // A change of another task keeps the mode, the bubbles and the scroll position.
    for (int i = 0; i < 30; ++i)
        task.transcript << turn(i % 2 ? Speaker::ai : Speaker::callee, QStringLiteral("line %1 ").arg(i).repeated(8));
    store->update(task);
    settle();
    window->show();
    QScrollBar *bar = window->detail()->scrollArea()->verticalScrollBar();
    // Layout runs on later events, so events are processed inside the wait until the scroll range
    // exceeds 200.
    ASSERT_TRUE(waitUntil([&] { QCoreApplication::processEvents(); return bar->maximum() > 200; }));
    bar->setValue(200);
    other.title = QStringLiteral("other, renamed");
    store->update(other);
    settle();
    // Updating a different task must not reset the scroll position, the mode or the existing
    // bubble widgets.
    EXPECT_EQ(bar->value(), 200);
    EXPECT_EQ(p.detailModel()->transcriptMode(), TranscriptMode::translatedOnly);
    EXPECT_EQ(card->picker()->mode(), TranscriptMode::translatedOnly);
    EXPECT_EQ(card->bubbles().at(0), first.data());
    EXPECT_EQ(card->rowCount(), 32);

    // The agent's bubbles on the right with at least 60 free on the left, the other side's on the left.
    for (TranscriptBubble *bubble : card->bubbles()) {
        const QRect inner = bubble->bubble()->geometry();
        if (bubble->speaker() == Speaker::ai) {
            EXPECT_GE(inner.left(), 60);
            EXPECT_EQ(inner.right(), bubble->width() - 1);
        } else {
            EXPECT_EQ(inner.left(), 0);
            EXPECT_LE(inner.right(), bubble->width() - 1 - 60);
        }
    }

    // Reopened, the detail starts in the bilingual mode again.
    p.closeDetail(task.id);
    settle();
    p.openDetail(task.id);
    EXPECT_EQ(p.detailModel()->transcriptMode(), TranscriptMode::bilingual);
    EXPECT_EQ(p.detailWindow()->detail()->body()->transcriptCard()->picker()->mode(), TranscriptMode::bilingual);
}

// The transcript column creates bubble widgets only near the visible area. A turn changed while
// its bubble is not built shows the change once scrolled back into view, at its correct size and
// place.
TEST_F(PageTest, ALongTranscriptBuildsTheBubblesNearTheViewAndAnEarlyTurnShowsItsChangeWhenReached)
{
    AIOutboundPage &p = build();
    OutboundTask task = makeTask(QStringLiteral("call"), Status::calling);
    for (int i = 0; i < 300; ++i)
        task.transcript << turn(i % 2 ? Speaker::ai : Speaker::callee, QStringLiteral("turn %1").arg(i));
    store->add(task);
    settle();
    p.openDetail(task.id);
    TaskDetailWindow *window = p.detailWindow();
    window->resize(TaskDetailWindow::kSize);
    window->show();
    settle();
    TranscriptCard *card = window->detail()->body()->transcriptCard();
    ASSERT_NE(card, nullptr);
    // All 300 turns count as rows, but fewer than 100 bubbles are built.
    EXPECT_EQ(card->rowCount(), 300);
    EXPECT_LT(card->bubbles().size(), 100);
    EXPECT_EQ(card->bubbles().first()->textLabel()->text(), QStringLiteral("turn 0"));

    // Down at the last turn, the first one gets a translation.
    QScrollBar *bar = window->detail()->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { QCoreApplication::processEvents(); return bar->maximum() > 2000; }));
    bar->setValue(bar->maximum());
    settle();
    const QUuid first = task.transcript.first().id;
    // At the bottom, the first turn's bubble no longer exists, while the last turn's bubble does.
    ASSERT_EQ(card->column()->rowWidget(first), nullptr);
    EXPECT_EQ(card->bubbles().last()->turnId(), task.transcript.last().id);
    // The translation changes while the first turn has no widget, so the update can only be seen
    // when the bubble is built again.
    task.transcript.first().textTranslated = QStringLiteral("translated first turn");
    store->update(task);
    settle();

    bar->setValue(0);
    settle();
    auto *bubble = qobject_cast<TranscriptBubble *>(card->column()->rowWidget(first));
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->textLabel()->text(), QStringLiteral("turn 0"));
    EXPECT_FALSE(bubble->translationLabel()->isHidden());
    EXPECT_EQ(bubble->translationLabel()->text(), QStringLiteral("translated first turn"));
    // The rebuilt bubble's height matches its height for its width, and the column's rectangle for
    // that row equals the bubble's geometry, so the row is placed correctly.
    EXPECT_EQ(bubble->height(), bubble->heightForWidth(bubble->width()));
    EXPECT_EQ(card->column()->rowRect(first), bubble->geometry());
}

// A translation that differs from the text only by surrounding spaces, and one made only of
// spaces, do not count as translations: the picker stays hidden. The copy button still shows, and
// the empty view is hidden because turns exist.
TEST_F(PageTest, PickerOnlyWithADistinctTranslation)
{
    AIOutboundPage &p = build();
    OutboundTask task = makeTask(QStringLiteral("call"), Status::done);
    task.transcript << turn(Speaker::ai, QStringLiteral("A"), QStringLiteral(" A ")) << turn(Speaker::callee, QStringLiteral("C"), QStringLiteral("  "));
    store->add(task);
    settle();
    p.openDetail(task.id);
    TranscriptCard *card = p.detailWindow()->detail()->body()->transcriptCard();
    EXPECT_FALSE(card->picker()->isVisibleTo(card));
    EXPECT_TRUE(card->copyButton()->isVisibleTo(card));
    EXPECT_TRUE(card->emptyView()->isHidden());
}

} // namespace
} // namespace ai_call_page
