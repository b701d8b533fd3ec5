// The AI call page by keyboard alone: Tab reaches the new-chat button and every task card in the
// order shown (a card made later but shown first comes first), Up and Down move between the cards
// without opening one, Return opens the current card's detail and Return on "new chat" starts a
// new conversation; the detail window is reachable by Tab too.
#include "AICallPageSupport.h"

#include "UI/Main/Pages/AIOutbound/TaskCard.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFullScreen.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailWindow.h"
#include "UI/Common/KitButton.h"
#include "Calls/QtPrinters.h"
#include "support/AccessibilityCheck.h"

#include <QApplication>
#include <QTest>

namespace {

using namespace ai_call_page;

class AICallKeyboardTest : public PageTest {
protected:
    void activate(QWidget *window)
    {
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
};

TEST_F(AICallKeyboardTest, TabReachesTheCardsInOrderArrowsMoveAndReturnOpens)
{
    AIOutboundPage &p = build();
    store->add(makeTask(QStringLiteral("done"), Status::done));
    store->add(makeTask(QStringLiteral("failed"), Status::failed));
    settle();
    // A pending task made last is shown first, in the active section.
    store->add(makeTask(QStringLiteral("pending"), Status::pending));
    settle();
    activate(&p);
    const QList<TaskCard *> cards = p.cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(AccessibilityCheck::keyboardFaults(&p), QStringList{});

    QList<QWidget *> cardsInCycle;
    for (QWidget *w : AccessibilityCheck::tabCycle(&p))
        if (qobject_cast<TaskCard *>(w))
            cardsInCycle << w;
    EXPECT_EQ(cardsInCycle, QList<QWidget *>(cards.cbegin(), cards.cend()));

    ASSERT_TRUE(AccessibilityCheck::tabTo(cards.first(), AccessibilityCheck::firstControl(&p)));
    key(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), cards.at(1));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), cards.at(2));
    key(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), cards.at(1));
    EXPECT_EQ(p.detailTaskId(), std::nullopt);

    key(Qt::Key_Return);
    ASSERT_EQ(p.detailTaskId(), cards.at(1)->taskId());
    TaskDetailWindow *detail = p.detailWindow();
    ASSERT_TRUE(detail);
    activate(detail);
    EXPECT_EQ(AccessibilityCheck::keyboardFaults(detail), QStringList{});
    // Space on its back button closes it.
    ASSERT_TRUE(AccessibilityCheck::tabTo(detail->detail()->backButton(), AccessibilityCheck::firstControl(detail)));
    key(Qt::Key_Space);
    EXPECT_EQ(p.detailTaskId(), std::nullopt);
    settle();

    activate(&p);
    ASSERT_TRUE(AccessibilityCheck::tabTo(p.newConversationButton(), AccessibilityCheck::firstControl(&p)));
    const int before = chatsBuilt;
    key(Qt::Key_Return);
    settle();
    EXPECT_EQ(chatsBuilt, before + 1);
}

} // namespace
