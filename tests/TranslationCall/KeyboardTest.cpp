// The translated-call dialler by keyboard alone: Tab reaches the number, the dial-code picker, both
// language pickers and the call button in reading order; a picker opens on Return or an arrow with
// the value shown current, the arrows move within it and Return chooses; Space on the call button
// places the call.
#include "UI/Main/Pages/TranslationCall/CallPageParts.h"
#include "UI/Main/Pages/TranslationCall/CountryCodeField.h"
#include "UI/Main/Pages/TranslationCall/LanguageField.h"
#include "UI/Main/Pages/TranslationCall/MenuFaceButton.h"
#include "UI/Main/Pages/TranslationCall/PhoneNumberField.h"
#include "UI/Main/Pages/TranslationCall/TranslationCallModel.h"
#include "UI/Main/Pages/TranslationCallPage.h"
#include "fakes/FakeCallBackend.h"
#include "Calls/QtPrinters.h"
#include "support/AccessibilityCheck.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

using testing_support::waitUntil;

namespace {

TranslationCallModel *offlineModel()
{
    TranslationCallModel::Dependencies deps;
    deps.makeAudioInput = [] { return std::unique_ptr<AudioInput>(); };
    deps.makeAudioOutput = [] { return std::unique_ptr<AudioOutputStream>(); };
    return new TranslationCallModel(deps);
}

// Opens the picker with `key`, moves down once and chooses; returns what the menu had current
// when it opened and what it chose.
std::pair<QString, QString> chooseNextWith(MenuFaceButton *face, Qt::Key key)
{
    // A closed menu hands the activation back to the page (the desktop does this).
    QApplication::setActiveWindow(face->window());
    EXPECT_TRUE(AccessibilityCheck::tabTo(face));
    QTest::keyClick(face, key);
    QMenu *menu = face->menu();
    if (!waitUntil([&] { return menu->isVisible(); })) {
        ADD_FAILURE() << "the menu did not open; focus on " << AccessibilityCheck::pathOf(QApplication::focusWidget()).toStdString();
        return {};
    }
    if (!menu->activeAction()) {
        ADD_FAILURE() << "no current entry";
        return {};
    }
    const QString shown = menu->activeAction()->text();
    QTest::keyClick(menu, Qt::Key_Down);
    const QString next = menu->activeAction() ? menu->activeAction()->text() : QString();
    QTest::keyClick(menu, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());
    return {shown, next};
}

TEST(TranslationCallKeyboard, TheDiallerByTabPickersAndSpace)
{
    fakes::FakeCallBackend backend;
    TranslationCallPage page(offlineModel());
    TranslationCallModel *model = page.model();
    page.resize(900, 700);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ASSERT_TRUE(waitUntil([&] { return page.phoneField()->hasFocus(); }));

    EXPECT_EQ(AccessibilityCheck::keyboardFaults(&page, page.phoneField()), QStringList{});
    const QList<QWidget *> cycle = AccessibilityCheck::tabCycle(&page, page.phoneField());
    const QList<QWidget *> form{page.phoneField(), page.countryField()->face(), page.myLanguageField()->face(),
                                page.theirLanguageField()->face()};
    for (QWidget *w : form)
        EXPECT_TRUE(cycle.contains(w)) << AccessibilityCheck::pathOf(w).toStdString();

    // The dial code: Return opens it at "+66", Down and Return take the next entry.
    page.phoneField()->setFocus(Qt::TabFocusReason);
    const auto [shownCode, nextCode] = chooseNextWith(page.countryField()->face(), Qt::Key_Return);
    EXPECT_EQ(shownCode, QStringLiteral("+66"));
    ASSERT_FALSE(nextCode.isEmpty());
    EXPECT_EQ(model->countryCode(), nextCode);
    EXPECT_EQ(page.countryField()->face()->text(), nextCode);

    // Their language: Down opens it at the language shown.
    const QString theirs = page.theirLanguageField()->face()->text();
    const auto [shownLanguage, nextLanguage] = chooseNextWith(page.theirLanguageField()->face(), Qt::Key_Down);
    EXPECT_EQ(shownLanguage, theirs);
    ASSERT_FALSE(nextLanguage.isEmpty());
    EXPECT_EQ(page.theirLanguageField()->face()->text(), nextLanguage);
    EXPECT_NE(model->theirLanguage(), QString());

    // A number, then Tab on to the call button and Space.
    QApplication::setActiveWindow(&page);
    page.phoneField()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(page.phoneField(), QStringLiteral("123456"));
    if (!page.callButton()->isEnabled()) {
        // The languages chosen above may be the same: take another for the other side.
        chooseNextWith(page.myLanguageField()->face(), Qt::Key_Return);
    }
    ASSERT_TRUE(page.callButton()->isEnabled());
    ASSERT_TRUE(AccessibilityCheck::tabTo(page.callButton(), page.phoneField()));
    QTest::keyClick(page.callButton(), Qt::Key_Space);
    EXPECT_EQ(model->phase(), TranslationCallModel::Phase::ringing);
}

} // namespace
