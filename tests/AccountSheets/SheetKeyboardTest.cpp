// Every sheet of the main window by keyboard alone: opened from a control with Return (or by the
// flag that shows it), it takes the focus, Tab and Shift+Tab go round its own controls only and
// reach each of them, and Escape closes it and gives the focus back to where it was.
#include "MainWindow/WindowRig.h"

#include "Models/QuotaBucket.h"
#include "UI/Main/Pages/MeetingPage.h"
#include "UI/Main/Pages/Settings/AccountCard.h"
#include "UI/Main/Pages/Settings/ManageAccountSheet.h"
#include "UI/Main/Pages/SettingsPage.h"
#include "UI/Meeting/HistoryEntryButton.h"
#include "UI/Meeting/MeetingHomeView.h"
#include "Calls/QtPrinters.h"
#include "support/AccessibilityCheck.h"

#include <QApplication>
#include <QTest>

#include <functional>

using namespace window_testing;

namespace {

// Alternates processing events and flushing LayoutRequest three times, so focus changes and sheet
// layouts settle before the next key or check.
void pump()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// Returns the current page as Page, or nullptr if the page is of another type.
template <typename Page>
Page *pageOf(WindowRig &rig)
{
    return qobject_cast<Page *>(rig.view->currentPageView());
}

using Opener = std::function<QAbstractButton *(WindowRig &)>;
using Raise = std::function<void(WindowRig &)>;

// One sheet to test. Its openers are pressed in order first, and then its raise runs if one is
// set. The cases use one or the other.
struct SheetCase {
    const char *name;
    AppPage page;
    // The controls to press Return on, one after the other, in the page or in the sheet on top.
    std::vector<Opener> openers;
    // Or what shows the sheet without a control (a flag of the window).
    Raise raise;
};

QAbstractButton *manageRow(WindowRig &rig)
{
    return pageOf<SettingsPage>(rig)->accountCard()->manageRow();
}

// Only works once the manage-account sheet is on top. Otherwise it gives nullptr, and the case
// fails at its ASSERT.
QAbstractButton *phoneLink(WindowRig &rig)
{
    auto *manage = qobject_cast<ManageAccountSheet *>(rig.view->sheetHost()->topSheet());
    return manage ? manage->linkButton(AuthProvider::phone) : nullptr;
}

QAbstractButton *editName(WindowRig &rig)
{
    return pageOf<SettingsPage>(rig)->accountCard()->editNameButton();
}

// Gives nullptr unless the meeting page currently shows its home view.
QAbstractButton *historyEntry(WindowRig &rig)
{
    auto *home = qobject_cast<MeetingHomeView *>(pageOf<MeetingPage>(rig)->screenWidget());
    return home ? home->historyEntry() : nullptr;
}

// Seven cases. The phone-binding case presses the manage row and then the phone link inside the
// sheet it opened, so it tests a sheet stacked on another sheet.
std::vector<SheetCase> sheetCases()
{
    std::vector<SheetCase> cases;
    cases.push_back({"Pro prompt", AppPage::settings, {}, [](WindowRig &rig) { rig.state().setShowingProUpgradePrompt(true); }});
    cases.push_back({"quota exhausted", AppPage::settings, {},
                     [](WindowRig &rig) { rig.state().setQuotaExhaustedBucket(QuotaBucket::voice); }});
    cases.push_back({"usage details", AppPage::settings, {}, [](WindowRig &rig) { rig.state().setShowingUsageDetails(true); }});
    cases.push_back({"manage account", AppPage::settings, {Opener(manageRow)}, Raise()});
    cases.push_back({"phone binding over manage account", AppPage::settings, {Opener(manageRow), Opener(phoneLink)}, Raise()});
    cases.push_back({"display name", AppPage::settings, {Opener(editName)}, Raise()});
    cases.push_back({"meeting history", AppPage::meeting, {Opener(historyEntry)}, Raise()});
    return cases;
}

TEST(SheetKeyboard, EverySheetTakesTheFocusKeepsTabInsideAndGivesTheFocusBack)
{
    // Each case builds a fresh rig, so no sheet, flag or focus carries over from the case before
    // it.
    for (const SheetCase &c : sheetCases()) {
        SCOPED_TRACE(c.name);
        WindowRig rig;
        rig.setUpAndSettle();
        rig.state().setIsOnboarding(false);
        rig.signIn();
        MainAppView &view = rig.build(c.page);
        view.show();
        // The window must be active: otherwise focusWidget() is null and key clicks do not reach
        // the controls.
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        pump();
        SheetHost *host = view.sheetHost();

        QWidget *before = AccessibilityCheck::firstControl(&view);
        ASSERT_TRUE(before);
        // The first control is focused as the return point for cases raised by a flag. For opener
        // cases, before becomes the last button pressed, which is where Escape must send the focus
        // back.
        before->setFocus(Qt::TabFocusReason);
        for (const auto &opener : c.openers) {
            QAbstractButton *button = opener(rig);
            ASSERT_TRUE(button);
            // The opener is reached with Tab, not given focus directly, so each opener must also
            // be in the tab order.
            ASSERT_TRUE(AccessibilityCheck::tabTo(button));
            before = button;
            QTest::keyClick(button, Qt::Key_Return);
            pump();
        }
        if (c.raise) {
            c.raise(rig);
            pump();
        }
        QWidget *sheet = host->topSheet();
        ASSERT_TRUE(sheet);
        // The sheet's card. Focus and the whole tab cycle must stay inside it, not merely inside
        // the sheet's host.
        QWidget *card = host->cardOf(sheet);
        ASSERT_TRUE(card->isAncestorOf(QApplication::focusWidget()))
            << AccessibilityCheck::pathOf(QApplication::focusWidget()).toStdString();

        // The cycle is taken from the whole view. If every entry lies inside the card, Tab cannot
        // escape the sheet into the page beneath.
        const QList<QWidget *> cycle = AccessibilityCheck::tabCycle(&view);
        ASSERT_FALSE(cycle.isEmpty());
        for (QWidget *w : cycle)
            EXPECT_TRUE(card->isAncestorOf(w)) << "Tab left the sheet for " << AccessibilityCheck::pathOf(w).toStdString();
        EXPECT_EQ(AccessibilityCheck::keyboardFaults(&view), QStringList{});
        // The reverse check: each enabled interactive widget of the sheet must appear in the
        // cycle.
        for (QWidget *w : sheet->findChildren<QWidget *>()) {
            if (AccessibilityCheck::isInteractive(w) && w->isEnabled()) {
                EXPECT_TRUE(cycle.contains(w)) << "Tab does not reach " << AccessibilityCheck::pathOf(w).toStdString();
            }
        }

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        pump();
        // For the stacked case, the manage-account sheet is on top again here, and focus must
        // return to its phone link.
        EXPECT_NE(host->topSheet(), sheet);
        EXPECT_EQ(QApplication::focusWidget(), before) << AccessibilityCheck::pathOf(QApplication::focusWidget()).toStdString();
        // The view is released and its deferred deletes flushed before the rig itself goes out of
        // scope.
        rig.view.reset();
        flushDeletes();
    }
}

} // namespace
