// Pages, details and cards that go while their work runs: run under AddressSanitizer too.
#include "AICallPage/AICallPageSupport.h"
#include "UI/Main/Pages/AIOutbound/DecisionOptionCard.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailBody.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFullScreen.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailWindow.h"
#include "UI/Main/Pages/AIOutbound/TranscriptCard.h"
#include "UI/Common/KitButton.h"

#include <QTest>

namespace ai_call_page {
namespace {

OutboundTask withOptions()
{
    OutboundTask task = makeTask(QStringLiteral("decide"), Status::needsDecision);
    task.decisionOptions = QList<OutboundTask::DecisionOption>{{QStringLiteral("retry"), QStringLiteral("Retry"), std::nullopt},
                                                               {QStringLiteral("cancel"), QStringLiteral("Drop"), std::nullopt}};
    task.transcript << turn(OutboundTask::Speaker::ai, QStringLiteral("Hallo"), QStringLiteral("你好"));
    return task;
}

TEST_F(PageTest, DeletingTheOpenTaskThenClosingIsClean)
{
    AIOutboundPage &p = build();
    const OutboundTask task = withOptions();
    store->add(task);
    settle();
    p.openDetail(task.id);
    settle();
    QPointer<TranscriptCard> card = p.detailWindow()->detail()->body()->transcriptCard();
    ASSERT_TRUE(card);
    store->deleteTask(task.id);
    settle();
    EXPECT_FALSE(p.detailWindow()->detail()->showsTask());
    QTest::mouseClick(p.detailWindow()->detail()->backButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(p.detailWindow(), nullptr);
    EXPECT_TRUE(card.isNull());
}

TEST_F(PageTest, AChoiceClickedAsThePageGoesIsDropped)
{
    AIOutboundPage &p = build();
    const OutboundTask task = withOptions();
    store->add(task);
    settle();
    p.openDetail(task.id);
    settle();
    DecisionOptionCard *retry = p.detailWindow()->detail()->body()->optionCards().at(0);
    QTest::mouseClick(retry->chooseButton(), Qt::LeftButton);
    // The page goes in the same turn of the event loop, before the choice (which runs once the
    // click has returned) could start: the choice goes with the detail, nothing runs on a dead one.
    delete page.data();
    settle();
    ASSERT_TRUE(store->task(task.id).has_value());
    EXPECT_EQ(store->task(task.id)->status, Status::needsDecision);
    EXPECT_TRUE(backend.startCallRequests().isEmpty());
}

TEST_F(PageTest, ChoosingARedialThenLeavingThePageFinishesTheDial)
{
    AIOutboundPage &p = build();
    const OutboundTask task = withOptions();
    store->add(task);
    settle();
    p.openDetail(task.id);
    settle();
    QTest::mouseClick(p.detailWindow()->detail()->body()->optionCards().at(0)->chooseButton(), Qt::LeftButton);
    settle(); // the choice runs: the detail closes, the redial is on its way
    EXPECT_EQ(p.detailWindow(), nullptr);
    delete page.data();
    ASSERT_TRUE(waitUntil([&] { return backend.startCallRequests().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return store->task(task.id)->status == Status::calling; }));
}

TEST_F(PageTest, LeavingThePageWithTheDetailOpenIsClean)
{
    AIOutboundPage &p = build();
    const OutboundTask task = withOptions();
    store->add(task);
    settle();
    p.openDetail(task.id);
    settle();
    QPointer<TaskDetailWindow> window = p.detailWindow();
    QPointer<TaskDetailModel> model = p.detailModel();
    // A store change is pending when the page goes.
    store->update(task);
    delete page.data();
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(model.isNull());
}

} // namespace
} // namespace ai_call_page
