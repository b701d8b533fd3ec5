// The sidebar and the profile popover by keyboard alone: Tab reaches every page row and the
// profile footer in reading order, Up and Down move between the rows without opening a page,
// Return opens the page of the current row; Return on the footer opens the popover with the focus
// in it, Tab stays inside it, Escape closes it with the focus back on the footer. Every Tab stop
// of every page and of the account sheets says what it is.
#include "MainWindow/WindowRig.h"

#include "UI/Common/SheetHost.h"
#include "UI/Main/Pages/SettingsPage.h"
#include "UI/Main/Pages/Settings/SettingsModel.h"
#include "UI/Main/SidebarItem.h"
#include "UI/Main/SidebarView.h"
#include "UI/Main/UserProfileFooter.h"
#include "UI/Main/UserProfilePopover.h"
#include "Calls/QtPrinters.h"
#include "support/AccessibilityCheck.h"
#include "Utilities/L10n.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

using namespace window_testing;

namespace {

TEST(SidebarKeyboard, RowsByArrowsAndReturnAndThePopoverByReturnAndEscape)
{
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    rig.signIn();
    MainAppView &view = rig.build(AppPage::voiceInput);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    SidebarView *sidebar = view.sidebar();
    const QList<QWidget *> cycle = AccessibilityCheck::tabCycle(&view, sidebar->item(AppPage::voiceInput));
    for (AppPage page : {AppPage::voiceInput, AppPage::meeting, AppPage::dictionary, AppPage::settings})
        EXPECT_TRUE(cycle.contains(sidebar->item(page))) << AppPages::rawValue(page).toStdString();
    EXPECT_TRUE(cycle.contains(sidebar->footer()));
    EXPECT_EQ(AccessibilityCheck::keyboardFaults(&view, sidebar->item(AppPage::voiceInput)), QStringList{});

    // Down moves the current row only; Return opens its page.
    sidebar->item(AppPage::voiceInput)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), sidebar->item(AppPage::meeting));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), sidebar->item(AppPage::dictionary));
    EXPECT_EQ(view.currentPage(), AppPage::voiceInput);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.currentPage(), AppPage::dictionary);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), sidebar->item(AppPage::settings));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.currentPage(), AppPage::settings);

    // The footer opens the popover; the keyboard goes with it and comes back after Escape.
    UserProfileFooter *footer = sidebar->footer();
    ASSERT_TRUE(AccessibilityCheck::tabTo(footer, sidebar->item(AppPage::settings)));
    QTest::keyClick(footer, Qt::Key_Return);
    ASSERT_TRUE(footer->showingPopover());
    UserProfilePopover *popover = footer->popover();
    ASSERT_TRUE(popover);
    QWidget *popup = popover->window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == popup || popup->isAncestorOf(QApplication::focusWidget()); }, 2000))
        << AccessibilityCheck::pathOf(QApplication::focusWidget()).toStdString();
    auto *signOut = popover->findChild<QAbstractButton *>(QStringLiteral("signOut"));
    ASSERT_TRUE(signOut);
    const QList<QWidget *> inside = AccessibilityCheck::tabCycle(popup);
    EXPECT_TRUE(inside.contains(signOut));
    for (QWidget *w : inside)
        EXPECT_TRUE(popup->isAncestorOf(w)) << AccessibilityCheck::pathOf(w).toStdString();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !footer->showingPopover(); }, 2000));
    // The desktop gives the activation back to the window; its focus is still on the footer.
    QApplication::setActiveWindow(&view);
    EXPECT_EQ(QApplication::focusWidget(), footer) << AccessibilityCheck::pathOf(QApplication::focusWidget()).toStdString();

    // Open again: Return on "sign out" asks to confirm.
    QTest::keyClick(footer, Qt::Key_Space);
    popover = footer->popover();
    ASSERT_TRUE(popover);
    signOut = popover->findChild<QAbstractButton *>(QStringLiteral("signOut"));
    ASSERT_TRUE(AccessibilityCheck::tabTo(signOut, AccessibilityCheck::firstControl(popover->window())));
    QTest::keyClick(signOut, Qt::Key_Return);
    EXPECT_TRUE(popover->confirmingSignOut());
    // The keyboard stays in the popover: on "cancel" of the confirmation, then back on "sign out".
    const auto focusedName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedName() == QStringLiteral("signOutCancel"); }, 2000)) << focusedName().toStdString();
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(popover->confirmingSignOut());
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedName() == QStringLiteral("signOut"); }, 2000)) << focusedName().toStdString();
    EXPECT_TRUE(rig.state().isAuthenticated());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : popover->window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !footer->showingPopover(); }, 2000));
    rig.view.reset();
    flushDeletes();
}

// The rows of the sidebar that draw their focus ring.
QList<AppPage> ringedRows(SidebarView *sidebar)
{
    QList<AppPage> pages;
    for (AppPage page : {AppPage::voiceInput, AppPage::meeting, AppPage::dictionary, AppPage::settings})
        if (sidebar->item(page)->showsFocusRing())
            pages << page;
    return pages;
}

TEST(SidebarKeyboard, ARingShowsOnlyWhileTheKeyboardMovesTheFocus)
{
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    MainAppView &view = rig.build(AppPage::dictionary);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));

    // Signing in swaps the sign-in screen for the layout: the focus the window hands on is not
    // the keyboard's, so no row draws a ring beside the selected one.
    rig.signIn();
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(&view);
    QCoreApplication::processEvents();
    SidebarView *sidebar = view.sidebar();
    ASSERT_TRUE(sidebar);
    ASSERT_TRUE(sidebar->isVisible());
    EXPECT_EQ(ringedRows(sidebar), QList<AppPage>{}) << AccessibilityCheck::pathOf(QApplication::focusWidget()).toStdString();

    // The program's own focus moves, whatever reason they give, draw none: the window's first
    // focus and the hand-off from a page that goes.
    for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::BacktabFocusReason, Qt::OtherFocusReason, Qt::ActiveWindowFocusReason,
                                   Qt::MouseFocusReason, Qt::ShortcutFocusReason}) {
        sidebar->item(AppPage::voiceInput)->setFocus(reason);
        ASSERT_TRUE(sidebar->item(AppPage::voiceInput)->hasFocus());
        EXPECT_EQ(ringedRows(sidebar), QList<AppPage>{}) << int(reason);
        sidebar->item(AppPage::meeting)->setFocus(Qt::OtherFocusReason);
    }
    sidebar->item(AppPage::meeting)->click();
    QCoreApplication::processEvents();
    QWidget *inPage = nullptr;
    for (QWidget *w : view.currentPageView()->findChildren<QWidget *>())
        if (!inPage && w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
            inPage = w;
    EXPECT_TRUE(inPage) << "the meeting page has a control to focus";
    if (inPage) {
        inPage->setFocus(Qt::OtherFocusReason);
        sidebar->item(AppPage::settings)->click(); // the page with the focus goes
        QCoreApplication::processEvents();
        EXPECT_EQ(ringedRows(sidebar), QList<AppPage>{}) << AccessibilityCheck::pathOf(QApplication::focusWidget()).toStdString();
    }

    // The keyboard's moves draw it: Tab onto a row, the arrows between rows, one row at a time.
    sidebar->item(AppPage::voiceInput)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(ringedRows(sidebar), QList<AppPage>{AppPage::meeting});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(ringedRows(sidebar), QList<AppPage>{AppPage::voiceInput});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(ringedRows(sidebar), QList<AppPage>{AppPage::meeting});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(ringedRows(sidebar), QList<AppPage>{AppPage::voiceInput});
    // After the key, a move of the program draws none again; nor does a click.
    QCoreApplication::processEvents();
    sidebar->item(AppPage::dictionary)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(ringedRows(sidebar), QList<AppPage>{});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(ringedRows(sidebar), QList<AppPage>{AppPage::settings});
    QTest::mouseClick(sidebar->item(AppPage::meeting), Qt::LeftButton);
    EXPECT_EQ(ringedRows(sidebar), QList<AppPage>{});
}

// What a screen reader meets when the popover opens: a dialog named by its person with the focus
// on its first control; after "sign out", an alert named by its question that holds both answers.
// Signed out, the popover is named by the signed-out text and keeps the focus itself.
TEST(ProfilePopoverAccessibility, ANamedPopupFocusedOnItsFirstControlAndAnAlertThatAsks)
{
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    rig.signIn(QStringLiteral("Ada Lovelace"));
    MainAppView &view = rig.build(AppPage::voiceInput);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    UserProfileFooter *footer = view.sidebar()->footer();
    footer->click();
    UserProfilePopover *popover = footer->popover();
    ASSERT_TRUE(popover);
    QWidget *popup = popover->window();
    QAccessibleInterface *popupFace = QAccessible::queryAccessibleInterface(popup);
    EXPECT_EQ(popupFace->role(), QAccessible::Dialog);
    EXPECT_EQ(popupFace->text(QAccessible::Name).toStdString(), "Ada Lovelace");
    auto *signOut = popover->findChild<QAbstractButton *>(QStringLiteral("signOut"));
    ASSERT_TRUE(signOut);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == signOut; }, 2000))
        << AccessibilityCheck::pathOf(QApplication::focusWidget()).toStdString();
    EXPECT_EQ(AccessibilityCheck::run(popup).join(QLatin1Char('\n')).toStdString(), "");

    QTest::keyClick(signOut, Qt::Key_Return);
    ASSERT_TRUE(popover->confirmingSignOut());
    auto *confirmation = popover->findChild<QWidget *>(QStringLiteral("signOutConfirmation"));
    ASSERT_TRUE(confirmation);
    QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(confirmation);
    EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
    EXPECT_EQ(alert->text(QAccessible::Name).toStdString(), L("sidebar.profile.signout_confirm").toStdString());
    for (const char *name : {"signOutCancel", "signOutConfirm"}) {
        auto *button = confirmation->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        QAccessibleInterface *parent = QAccessible::queryAccessibleInterface(button)->parent();
        ASSERT_TRUE(parent) << name;
        EXPECT_EQ(parent->object(), confirmation) << name;
    }
    EXPECT_EQ(AccessibilityCheck::run(popup).join(QLatin1Char('\n')).toStdString(), "");

    // Signed out while the tokens remain: nothing to press, the popover keeps the focus.
    footer->setShowingPopover(false);
    rig.authManager().signOut();
    rig.authManager().syncToAppState(rig.state());
    QCoreApplication::processEvents();
    footer->setShowingPopover(true);
    ASSERT_TRUE(footer->popover());
    popup = footer->popover()->window();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(popup)->text(QAccessible::Name).toStdString(),
              L("sidebar.profile.not_signed_in").toStdString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == popup; }, 2000))
        << AccessibilityCheck::pathOf(QApplication::focusWidget()).toStdString();
    footer->setShowingPopover(false);
    rig.view.reset();
    flushDeletes();
}

// The stops Tab visits in `window` (in its top sheet while one shows) that a screen reader would
// announce without a name, as "<path> (role 0x..)".
QStringList namelessStops(QWidget *window)
{
    QWidget *scope = window;
    if (SheetHost *host = window->findChild<SheetHost *>(); host && host->isVisible() && host->topSheet())
        scope = host->cardOf(host->topSheet());
    QWidget *first = nullptr;
    for (QWidget *w = window->nextInFocusChain(); w && w != window && !first; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && scope->isAncestorOf(w))
            first = w;
    if (!first)
        return {QStringLiteral("no stop at all in ") + AccessibilityCheck::pathOf(scope)};
    QStringList nameless;
    for (QWidget *stop : AccessibilityCheck::tabCycle(window, first)) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(stop);
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
            nameless << QStringLiteral("%1 (role 0x%2)").arg(AccessibilityCheck::pathOf(stop), QString::number(face ? int(face->role()) : 0, 16));
    }
    return nameless;
}

void settleLayouts()
{
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

TEST(PagesKeyboard, EveryTabStopOfEveryPageAndAccountSheetHasAName)
{
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    rig.signIn();
    MainAppView &view = rig.build(AppPage::voiceInput);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    for (AppPage page : AppPages::allCases()) {
        view.setCurrentPage(page);
        settleLayouts();
        const QStringList nameless = namelessStops(&view);
        EXPECT_TRUE(nameless.isEmpty()) << AppPages::rawValue(page).toStdString() << ":\n" << nameless.join(QLatin1Char('\n')).toStdString();
    }

    auto *settings = qobject_cast<SettingsPage *>(view.currentPageView());
    ASSERT_TRUE(settings);
    settings->model().setShowingManageAccount(true);
    settleLayouts();
    ASSERT_EQ(view.sheetHost()->topSheet()->objectName(), QStringLiteral("ManageAccountSheet"));
    QStringList nameless = namelessStops(&view);
    EXPECT_TRUE(nameless.isEmpty()) << "manage account:\n" << nameless.join(QLatin1Char('\n')).toStdString();
    settings->model().setShowingManageAccount(false);
    settleLayouts();

    rig.state().setShowingUsageDetails(true);
    settleLayouts();
    ASSERT_EQ(view.sheetHost()->topSheet()->objectName(), QStringLiteral("UsageDetailsView"));
    nameless = namelessStops(&view);
    EXPECT_TRUE(nameless.isEmpty()) << "usage details:\n" << nameless.join(QLatin1Char('\n')).toStdString();
    rig.state().setShowingUsageDetails(false);
    rig.view.reset();
    flushDeletes();
}

} // namespace

