// The dictionary page by keyboard alone: typing and Return add a term, Tab reaches the add button
// and every row's delete button in the order the rows are shown (also after the backend put a new
// term first), and Space on a delete button removes its term.
#include "Dictionary/DictionaryTestSupport.h"

#include "Calls/QtPrinters.h"
#include "support/AccessibilityCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace dictionary_testing;

TEST_F(DictionaryFixture, KeyboardOnlyAddsAndDeletesAndTabFollowsTheShownOrder)
{
    answerLoad({QStringLiteral("Talwen"), QStringLiteral("QCoro")});
    // The backend stores the new term first: its row, made last, is shown first.
    backend.route("PUT", "/dictionary", ScriptedResponse::json(200, termsAnswer({QStringLiteral("Apple"), QStringLiteral("Talwen"),
                                                                                  QStringLiteral("QCoro")})));
    DictionaryPage &view = openPage();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    EXPECT_EQ(AccessibilityCheck::keyboardFaults(&view), QStringList{});

    ASSERT_TRUE(AccessibilityCheck::tabTo(view.inputField(), AccessibilityCheck::firstControl(&view)));
    QTest::keyClicks(view.inputField(), QStringLiteral("Apple"));
    QTest::keyClick(view.inputField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !view.model().saving() && puts().size() == 1; }));
    ASSERT_EQ(view.rows().size(), 3);
    ASSERT_EQ(view.termLabel(0)->text(), QStringLiteral("Apple"));
    EXPECT_EQ(AccessibilityCheck::keyboardFaults(&view), QStringList{});

    QList<QWidget *> deletes;
    for (QWidget *w : AccessibilityCheck::tabCycle(&view))
        if (w->objectName() == QStringLiteral("dictionaryDelete"))
            deletes << w;
    EXPECT_EQ(deletes, (QList<QWidget *>{view.deleteButton(0), view.deleteButton(1), view.deleteButton(2)}));

    // Space on the second row's delete button removes "Talwen".
    backend.route("PUT", "/dictionary", echoSave());
    ASSERT_TRUE(AccessibilityCheck::tabTo(view.deleteButton(1), view.inputField()));
    QTest::keyClick(view.deleteButton(1), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !view.model().saving() && puts().size() == 2; }));
    EXPECT_EQ(view.model().terms(), (QStringList{QStringLiteral("Apple"), QStringLiteral("QCoro")}));
}

} // namespace
