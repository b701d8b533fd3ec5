// The meeting page by keyboard alone: Tab reaches every control of the start card in reading
// order, the arrows move the fast/polish choice, Return opens the history, whose rows the arrows
// move between and Return opens; Escape closes the sheet and the focus comes back.
#include "MeetingPagesRig.h"

#include "Core/MeetingStore.h"
#include "Models/MeetingDocument.h"
#include "Calls/QtPrinters.h"
#include "support/AccessibilityCheck.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

namespace {

using namespace meeting_pages_testing;

class MeetingKeyboardTest : public PageRig {
protected:
    void activate()
    {
        // The rig's window is not put on screen: activating it is what gives its widgets the focus.
        QApplication::setActiveWindow(window.get());
        ASSERT_EQ(QApplication::activeWindow(), window.get());
    }

    void storeMeeting(const QString &title)
    {
        auto meeting = std::make_unique<MeetingDocument>(QStringLiteral("ja"));
        meeting->setTitle(title);
        meeting->setDurationSeconds(61);
        MeetingStore::save(*meeting, userId);
    }

    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
};

TEST_F(MeetingKeyboardTest, TheStartCardByTabArrowsAndReturn)
{
    appState->setUserId(userId);
    buildPage();
    activate();
    EXPECT_EQ(AccessibilityCheck::keyboardFaults(window.get()), QStringList{});

    InlineStartCard *startCard = card();
    ASSERT_TRUE(startCard);
    MeetingStartModel *model = page->startModel();
    model->selectMode(true);
    pump();
    ASSERT_TRUE(AccessibilityCheck::tabTo(startCard->fastSegment(), AccessibilityCheck::firstControl(window.get())));

    // Right and Left move the choice, as in a pair of radio buttons; at an end the focus stays.
    key(Qt::Key_Right);
    pump();
    EXPECT_EQ(QApplication::focusWidget(), startCard->polishSegment());
    EXPECT_FALSE(model->useSonioxTranslation());
    EXPECT_TRUE(startCard->polishSegment()->isChecked());
    key(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), startCard->polishSegment());
    key(Qt::Key_Left);
    pump();
    EXPECT_EQ(QApplication::focusWidget(), startCard->fastSegment());
    EXPECT_TRUE(model->useSonioxTranslation());

    // Return on the language picker opens its menu at the language shown.
    auto *languageButton = startCard->findChild<QAbstractButton *>(QStringLiteral("targetLanguageButton"));
    ASSERT_TRUE(languageButton);
    ASSERT_TRUE(AccessibilityCheck::tabTo(languageButton, AccessibilityCheck::firstControl(window.get())));
    key(Qt::Key_Return);
    auto *menu = startCard->findChild<QMenu *>(QStringLiteral("targetLanguageMenu"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    ASSERT_TRUE(menu->activeAction());
    EXPECT_EQ(menu->activeAction()->data().toString(), model->targetLanguage());
    // Down and Return choose the next language.
    QTest::keyClick(menu, Qt::Key_Down);
    const QString next = menu->activeAction()->data().toString();
    EXPECT_NE(next, model->targetLanguage());
    QTest::keyClick(menu, Qt::Key_Return);
    pump();
    EXPECT_EQ(model->targetLanguage(), next);
}

TEST_F(MeetingKeyboardTest, TheHistoryByArrowsAndReturnAndEscapeGivesTheFocusBack)
{
    appState->setUserId(userId);
    storeMeeting(QStringLiteral("Standup"));
    storeMeeting(QStringLiteral("Retro"));
    storeMeeting(QStringLiteral("Review"));
    coordinator->reloadHistoryForCurrentUser();
    buildPage();
    pump();
    activate();
    auto *home = screenAs<MeetingHomeView>();
    ASSERT_TRUE(home);
    QAbstractButton *entry = home->historyEntry();
    ASSERT_TRUE(AccessibilityCheck::tabTo(entry, AccessibilityCheck::firstControl(window.get())));
    key(Qt::Key_Return);
    pump();
    auto *sheet = qobject_cast<MeetingHistoryView *>(page->historySheet());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows().size(), 3);

    // The sheet holds the keyboard: Tab stays inside and reaches every row in the order shown.
    const QList<QWidget *> cycle = AccessibilityCheck::tabCycle(window.get());
    ASSERT_FALSE(cycle.isEmpty());
    for (QWidget *w : cycle)
        EXPECT_TRUE(sheet->isAncestorOf(w)) << AccessibilityCheck::pathOf(w).toStdString();
    QList<QWidget *> rowsInCycle;
    for (QWidget *w : cycle)
        if (qobject_cast<HistoryRow *>(w))
            rowsInCycle << w;
    const QList<HistoryRow *> rows = sheet->rows();
    EXPECT_EQ(rowsInCycle, QList<QWidget *>(rows.cbegin(), rows.cend()));
    EXPECT_EQ(AccessibilityCheck::keyboardFaults(window.get(), rows.first()), QStringList{});

    // Down and Up move the current row without opening it; End and Home go to the ends.
    rows.first()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), rows.at(1));
    key(Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), rows.at(2));
    key(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), rows.at(2));
    key(Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget(), rows.at(0));
    key(Qt::Key_Down);
    EXPECT_TRUE(page->showingHistory());
    EXPECT_EQ(coordinator->state(), State::idle);

    // Escape closes the sheet; the focus is back on the entry that opened it.
    key(Qt::Key_Escape);
    pump();
    EXPECT_FALSE(page->showingHistory());
    EXPECT_EQ(QApplication::focusWidget(), entry);

    // Return on a row opens its meeting.
    key(Qt::Key_Return);
    pump();
    sheet = qobject_cast<MeetingHistoryView *>(page->historySheet());
    ASSERT_TRUE(sheet);
    HistoryRow *second = sheet->rows().at(1);
    second->setFocus(Qt::TabFocusReason);
    MeetingDocument *meeting = second->meeting();
    key(Qt::Key_Return);
    pump();
    flushDeletes();
    EXPECT_EQ(coordinator->state(), State::ended);
    EXPECT_EQ(page->screen(), Screen::review);
    EXPECT_EQ(coordinator->currentMeeting(), meeting);
}

} // namespace
