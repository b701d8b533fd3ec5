// The task list when it is long: only the cards near the view are built, a changed task repaints
// its card alone, a task far down shows its newest state when scrolled to and opens its detail, the
// cards in view are what assistive technology reads, and a card's title takes at most three lines.
#include "AICallPage/AICallPageSupport.h"
#include "UI/Common/LineLimitedLabel.h"
#include "UI/Main/Pages/AIOutbound/TaskCard.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace ai_call_page {
namespace {

// Counts the paints each card gets.
class PaintCounter : public QObject {
public:
    void watch(QWidget *widget)
    {
        widget->installEventFilter(this);
        m_paints.insert(widget, 0);
    }
    int paints(QWidget *widget) const { return m_paints.value(widget); }
    void reset()
    {
        for (auto it = m_paints.begin(); it != m_paints.end(); ++it)
            it.value() = 0;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints[static_cast<QWidget *>(watched)];
        return false;
    }

private:
    QHash<QWidget *, int> m_paints;
};

QList<OutboundTask> finishedTasks(int count)
{
    QList<OutboundTask> tasks;
    for (int i = 0; i < count; ++i)
        tasks << makeTask(QStringLiteral("Task %1").arg(i), i % 2 ? Status::done : Status::failed);
    return tasks;
}

bool inView(const AIOutboundPage &page, const QWidget *card)
{
    const QWidget *viewport = page.taskScroll()->viewport();
    const QRect rect(card->mapTo(viewport, QPoint(0, 0)), card->size());
    return viewport->rect().contains(rect);
}

// Every accessible name and text under `root`, depth first.
void collectTexts(QAccessibleInterface *root, QStringList &texts, int depth = 0)
{
    if (!root || depth > 30)
        return;
    texts << root->text(QAccessible::Name) << root->text(QAccessible::Value);
    for (int i = 0; i < root->childCount(); ++i)
        collectTexts(root->child(i), texts, depth + 1);
}

TEST_F(PageTest, ALongListBuildsOnlyTheCardsNearTheViewAndScrollsToAnyTask)
{
    const QList<OutboundTask> tasks = finishedTasks(500);
    store->setTasks(tasks);
    AIOutboundPage &p = build();
    settle();
    const qsizetype built = p.cards().size();
    EXPECT_GT(built, 3);
    EXPECT_LT(built, 60);
    ASSERT_TRUE(p.card(tasks.first().id));
    EXPECT_FALSE(p.card(tasks.last().id));

    // A task far down changes while its card is not built; scrolled to, it shows the change.
    OutboundTask far = tasks.at(420);
    far.title = QStringLiteral("Renamed far down");
    store->update(far);
    settle();
    ASSERT_TRUE(p.scrollToTask(far.id));
    settle();
    TaskCard *card = p.card(far.id);
    ASSERT_TRUE(card);
    EXPECT_TRUE(inView(p, card));
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("Renamed far down"));
    EXPECT_FALSE(p.card(tasks.first().id)); // the top of the list went
    EXPECT_LT(p.cards().size(), 60);

    // Its click opens its detail.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, 20));
    settle();
    EXPECT_EQ(p.detailTaskId(), far.id);
    p.closeDetail(far.id);

    // Scrolling to the very end builds the last card, in view.
    QScrollBar *bar = p.taskScroll()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    ASSERT_TRUE(p.card(tasks.last().id));
    EXPECT_TRUE(inView(p, p.card(tasks.last().id)));
    EXPECT_FALSE(p.scrollToTask(QUuid::createUuid()));
}

TEST_F(PageTest, AChangedTaskRepaintsItsCardAlone)
{
    QList<OutboundTask> tasks = finishedTasks(30);
    store->setTasks(tasks);
    AIOutboundPage &p = build();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    settle();
    PaintCounter counter;
    const QList<TaskCard *> cards = p.cards();
    ASSERT_GT(cards.size(), 3);
    for (TaskCard *card : cards)
        counter.watch(card);
    p.repaint();
    counter.reset();

    OutboundTask changed = tasks.at(2);
    changed.phoneNumber = QStringLiteral("+86 139 1111 2222");
    store->update(changed);
    TaskCard *card = p.card(changed.id);
    ASSERT_TRUE(card);
    ASSERT_TRUE(waitUntil([&] { return counter.paints(card) > 0; }));
    settle();
    EXPECT_EQ(p.card(changed.id), card); // the same card, updated in place
    EXPECT_EQ(card->phoneLabel()->text(), QStringLiteral("+86 139 1111 2222"));
    for (TaskCard *other : cards) {
        if (other != card)
            EXPECT_EQ(counter.paints(other), 0) << other->titleLabel()->text().toStdString();
    }
}

TEST_F(PageTest, TheCardsInViewAreWhatAssistiveTechnologyReads)
{
    const QList<OutboundTask> tasks = finishedTasks(200);
    store->setTasks(tasks);
    AIOutboundPage &p = build();
    settle();
    QStringList texts;
    collectTexts(QAccessible::queryAccessibleInterface(p.taskScroll()), texts);
    const QString joined = texts.join(QLatin1Char('\n'));
    for (TaskCard *card : p.cards()) {
        if (inView(p, card))
            EXPECT_TRUE(joined.contains(card->titleLabel()->text())) << card->titleLabel()->text().toStdString();
    }
    EXPECT_TRUE(joined.contains(QStringLiteral("Task 0")));
    EXPECT_FALSE(joined.contains(QStringLiteral("Task 199")));

    ASSERT_TRUE(p.scrollToTask(tasks.last().id));
    settle();
    texts.clear();
    collectTexts(QAccessible::queryAccessibleInterface(p.taskScroll()), texts);
    EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(QStringLiteral("Task 199")));
}

TEST_F(PageTest, ACardTitleTakesAtMostThreeLines)
{
    const QString word = QStringLiteral("appointment ");
    struct Case {
        const char *name;
        QString title;
        int lines;
        bool elided;
    };
    const Case cases[] = {
        {"short", QStringLiteral("Call the dentist"), 1, false},
        {"long", word.repeated(40).trimmed(), 3, true},
        {"line breaks", QStringLiteral("one\ntwo\nthree\nfour\nfive"), 3, true},
        {"unbroken", QStringLiteral("x").repeated(400), 3, true},
        {"Chinese", QStringLiteral("给牙科诊所打电话改约时间").repeated(12), 3, true},
    };
    QList<OutboundTask> tasks;
    for (const Case &c : cases)
        tasks << makeTask(c.title, Status::done);
    store->setTasks(tasks);
    AIOutboundPage &p = build();
    settle();
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const Case &c = cases[i];
        TaskCard *card = p.card(tasks.at(i).id);
        ASSERT_TRUE(card) << c.name;
        LineLimitedLabel *title = card->titleLabel();
        const qreal line = QFontMetricsF(title->font()).height();
        EXPECT_EQ(title->text(), c.title) << c.name; // the whole text stays readable
        EXPECT_EQ(title->shownLines(title->contentsRect().width()).size(), c.lines) << c.name;
        EXPECT_EQ(title->isElided(), c.elided) << c.name;
        EXPECT_LE(title->height(), 3 * std::ceil(line) + 3) << c.name; // three lines, not more
        EXPECT_GE(title->height(), std::floor(c.lines * line)) << c.name;
        EXPECT_LE(card->height(), 200) << c.name;
        EXPECT_TRUE(card->accessibleName().startsWith(c.title)) << c.name;
    }
}

} // namespace
} // namespace ai_call_page
