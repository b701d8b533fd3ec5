// The main window's content: which screen shows, the page switch, the banners and the sheets.
#include "MainWindow/WindowRig.h"

#include "Utilities/AppNotifications.h"
#include "support/LayoutCheck.h"
#include "Platform/NotificationCenter.h"
#include "UI/Common/BannerSlot.h"
#include "UI/Common/QuotaExhaustedSheet.h"
#include "UI/Main/SidebarItem.h"
#include "UI/Main/SidebarView.h"
#include "UI/Onboarding/OnboardingFlowModel.h"
#include "UI/Onboarding/OnboardingView.h"
#include "Platform/UrlOpener.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace window_testing;

namespace {

// Returns the object name of the widget on screen, or an empty string when there is none, so cases
// can compare names without a null check.
QString screenName(const MainAppView &view)
{
    return view.screenWidget() ? view.screenWidget()->objectName() : QString();
}

TEST(MainAppView, ScreenSelection)
{
    // Onboarding beats sign-in: both onboarding rows give the onboarding screen whatever signedIn
    // is, and only with onboarding off does signedIn choose the layout or the login screen.
    const struct {
        bool onboarding;
        bool signedIn;
        MainAppView::Screen screen;
        const char *widget;
    } cases[] = {
        {true, true, MainAppView::Screen::onboarding, "OnboardingView"}, // onboarding wins
        {true, false, MainAppView::Screen::onboarding, "OnboardingView"},
        {false, true, MainAppView::Screen::layout, "signedInLayout"},
        {false, false, MainAppView::Screen::signIn, "LoginView"},
    };
    for (const auto &c : cases) {
        // Checks the static screenFor rule and then a view built from the same state, so the rule
        // and the live view must agree; the sidebar exists only on the layout screen.
        EXPECT_EQ(MainAppView::screenFor(c.onboarding, c.signedIn), c.screen);
        WindowRig rig;
        rig.state().setIsOnboarding(c.onboarding);
        if (c.signedIn)
            rig.signIn();
        MainAppView &view = rig.build();
        EXPECT_EQ(view.screen(), c.screen);
        EXPECT_EQ(screenName(view), QString::fromLatin1(c.widget));
        EXPECT_EQ(view.sidebar() != nullptr, c.screen == MainAppView::Screen::layout);
    }
}

TEST(MainAppView, FinishingOnboardingStoresTheFlagAndShowsSignInOrTheHeldPage)
{
    for (const bool signedIn : {false, true}) {
        WindowRig rig;
        rig.state().setIsOnboarding(true);
        if (signedIn)
            rig.signIn();
        MainAppView &view = rig.build();
        // The menu bar asks for a page while onboarding shows: it is held for later.
        NotificationCenter::defaultCenter().post(talwenOpenSettingsPage);
        // The requested page is recorded while onboarding shows, but no page view is built until
        // the layout screen appears.
        EXPECT_EQ(view.currentPage(), AppPage::settings);
        EXPECT_EQ(view.currentPageView(), nullptr);

        // The flow's last step: its finish is enabled only when signed in.
        auto *onboarding = qobject_cast<OnboardingView *>(view.screenWidget());
        ASSERT_NE(onboarding, nullptr);
        // showStepForPreview jumps straight to the sign-in step, so the finish button is reached
        // without walking the earlier steps.
        onboarding->model()->showStepForPreview(OnboardingStep::signIn);
        QAbstractButton *finish = rig.find<>("onboardingForward");
        ASSERT_NE(finish, nullptr);
        EXPECT_EQ(finish->isEnabled(), signedIn);
        finish->click();
        if (!signedIn) {
            // Not signed in, the click does nothing: the completion flag stays unset in defaults
            // (nullopt, not false) and onboarding goes on.
            EXPECT_EQ(rig.defaults.boolValue(QStringLiteral("hasCompletedOnboarding")), std::nullopt);
            EXPECT_TRUE(rig.state().isOnboarding());
            // Nothing else finishes the flow; here the app would go on only after a sign-in.
            rig.state().setIsOnboarding(false);
        } else {
            EXPECT_EQ(rig.defaults.boolValue(QStringLiteral("hasCompletedOnboarding")), std::optional<bool>(true));
            EXPECT_FALSE(rig.state().isOnboarding());
        }
        // Signed in, the settings request held during onboarding is honoured once the layout
        // builds: the settings page is current and its row selected.
        if (signedIn) {
            EXPECT_EQ(view.screen(), MainAppView::Screen::layout);
            ASSERT_NE(view.currentPageView(), nullptr);
            EXPECT_EQ(view.currentPageView()->objectName(), "SettingsPage");
            EXPECT_TRUE(view.sidebar()->item(AppPage::settings)->isSelected());
        } else {
            EXPECT_EQ(screenName(view), "LoginView");
        }
    }
}

TEST(MainAppView, SignOutReturnsToSignInAndSignInToTheLayout)
{
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    rig.signIn();
    MainAppView &view = rig.build(AppPage::dictionary);
    // A QPointer turns null once its widget is deleted, which lets the case see that sign-out
    // destroys the layout.
    QPointer<QWidget> layout = view.screenWidget();
    rig.session().clearLocally(QStringLiteral("test"));
    EXPECT_EQ(screenName(view), "LoginView");
    // clearLocally swaps the screen at once, but the old layout is deleted later, so the deferred
    // deletes must run before the pointer is checked.
    flushDeletes();
    EXPECT_TRUE(layout.isNull());
    rig.signIn();
    EXPECT_EQ(view.screen(), MainAppView::Screen::layout);
    // Signing in again rebuilds the layout on the page the view was built with, dictionary, rather
    // than a default.
    EXPECT_EQ(view.currentPageView()->objectName(), "DictionaryPage");
}

TEST(MainAppView, EachPageSwitchBuildsANewPageAndDeletesTheOld)
{
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    rig.signIn();
    MainAppView &view = rig.build();
    // The sequence visits dictionary twice to show that a revisit also builds a fresh widget;
    // translationCall and aiOutbound are pages without a sidebar row.
    const struct {
        AppPage page;
        const char *className;
    } pages[] = {
        {AppPage::dictionary, "DictionaryPage"},   {AppPage::settings, "SettingsPage"},
        {AppPage::dictionary, "DictionaryPage"},   {AppPage::meeting, "MeetingPage"},
        {AppPage::translationCall, "TranslationCallPage"}, {AppPage::aiOutbound, "AIOutboundPage"},
        {AppPage::voiceInput, "VoiceInputPage"},
    };
    for (const auto &p : pages) {
        // The previous page's pointer goes null only after flushDeletes, which shows the old page
        // is deleted rather than kept hidden.
        QPointer<QWidget> old = view.currentPageView();
        view.setCurrentPage(p.page);
        ASSERT_NE(view.currentPageView(), nullptr);
        EXPECT_NE(view.currentPageView(), old.data());
        EXPECT_STREQ(view.currentPageView()->metaObject()->className(), p.className);
        flushDeletes();
        EXPECT_TRUE(old.isNull()) << p.className;
        // Exactly the current row is highlighted; none for the pages without a row.
        for (AppPage row : {AppPage::voiceInput, AppPage::meeting, AppPage::dictionary, AppPage::settings})
            EXPECT_EQ(view.sidebar()->item(row)->isSelected(), row == p.page) << p.className;
    }
    // Only four pages have sidebar rows; item() returns null for the two without one.
    EXPECT_EQ(view.sidebar()->item(AppPage::translationCall), nullptr);
    EXPECT_EQ(view.sidebar()->item(AppPage::aiOutbound), nullptr);
}

// The window paints every pixel itself on every page (drawn over a colour no view uses, none of
// it shows): on an X server an area nothing paints is black, then stale.
TEST(MainAppView, EveryPagePaintsTheWholeWindow)
{
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    rig.signIn();
    MainAppView &view = rig.build();
    view.show();
    for (AppPage page : AppPages::allCases()) {
        view.setCurrentPage(page);
        // Two rounds of posted layout requests and event processing let nested layouts settle
        // before the unpainted check runs.
        for (int turn = 0; turn < 2; ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(LayoutCheck::unpainted(&view), QStringList()) << AppPages::rawValue(page).toStdString();
    }
}

TEST(MainAppView, SidebarRowsAndNotificationsSwitchPages)
{
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    rig.signIn();
    MainAppView &view = rig.build();
    view.sidebar()->item(AppPage::dictionary)->click();
    EXPECT_EQ(view.currentPage(), AppPage::dictionary);
    EXPECT_EQ(view.currentPageView()->objectName(), "DictionaryPage");
    // A notification posted through the default center switches the page the same way a row click
    // does and moves the row selection with it.
    NotificationCenter::defaultCenter().post(talwenOpenSettingsPage);
    EXPECT_EQ(view.currentPage(), AppPage::settings);
    EXPECT_TRUE(view.sidebar()->item(AppPage::settings)->isSelected());
    NotificationCenter::defaultCenter().post(talwenOpenMeetingPage);
    EXPECT_EQ(view.currentPageView()->objectName(), "MeetingPage");
    EXPECT_TRUE(view.sidebar()->item(AppPage::meeting)->isSelected());
}

TEST(MainAppView, PageFromText)
{
    // There are six pages and each raw value round-trips; fromRawValue rejects a different case, a
    // trailing space, empty text and a snake_case name.
    EXPECT_EQ(AppPages::allCases().size(), 6);
    for (AppPage page : AppPages::allCases())
        EXPECT_EQ(AppPages::fromRawValue(AppPages::rawValue(page)), page);
    for (const char *bad : {"Settings", "settings ", "", "bogus", "voice_input"})
        EXPECT_FALSE(AppPages::fromRawValue(QString::fromLatin1(bad)).has_value()) << bad;
    // title gives spaced, capitalised display text, separate from the camel-case raw value.
    EXPECT_EQ(AppPages::title(AppPage::translationCall), "Translation Call");
    EXPECT_EQ(AppPages::title(AppPage::aiOutbound), "AI Outbound");
}

TEST(MainAppView, ContentCannotShrinkBelowItsMinimum)
{
    WindowRig rig;
    MainAppView &view = rig.build();
    EXPECT_EQ(view.minimumSize(), QSize(960, 640));
}

// The sheet on top, its card size, and the flag it clears.
struct SheetCase {
    const char *name;
    // Sets the state flag that should open this sheet.
    std::function<void(AppState &)> raise;
    // Reads whether that flag is still set, to check that the close cleared it.
    std::function<bool(AppState &)> raised;
    // Expected card size; a height of 0 means only the width is checked, as for the quota sheet.
    QSize card;
};

TEST(MainAppView, EachFlagOpensItsSheetAndEscapeOrCloseClearsIt)
{
    const SheetCase cases[] = {
        {"ProUpgradePromptView", [](AppState &s) { s.setShowingProUpgradePrompt(true); },
         [](AppState &s) { return s.showingProUpgradePrompt(); }, QSize(380, 460)},
        {"UsageDetailsView", [](AppState &s) { s.setShowingUsageDetails(true); },
         [](AppState &s) { return s.showingUsageDetails(); }, QSize(460, 520)},
        {"QuotaExhaustedSheet", [](AppState &s) { s.setQuotaExhaustedBucket(QuotaBucket::meeting); },
         [](AppState &s) { return s.quotaExhaustedBucket().has_value(); }, QSize(360, 0)},
    };
    const struct {
        const char *how;
        const char *button; // nullptr: Escape
    } closers[] = {{"escape", nullptr}, {"pro cancel", "proPromptCancel"}, {"usage close", "usageDetailsClose"},
                   {"quota later", "quotaSheetLater"}};
    for (const SheetCase &c : cases) {
        for (const auto &closer : closers) {
            // A button closer applies only to its own sheet: the sheet name's first three letters,
            // lower-cased, must start the button name, e.g. QuotaExhaustedSheet gives "quo",
            // matching quotaSheetLater. Escape, which has no button, runs for every sheet.
            if (closer.button && !QString::fromLatin1(closer.button).startsWith(QString::fromLatin1(c.name).left(3).toLower()))
                continue;
            // A fresh rig for each sheet and closer pair keeps one close from leaking state into
            // the next.
            WindowRig rig;
            rig.state().setIsOnboarding(false);
            rig.signIn();
            MainAppView &view = rig.build();
            view.show();
            c.raise(rig.state());
            QWidget *sheet = view.sheetHost()->topSheet();
            ASSERT_NE(sheet, nullptr) << c.name;
            EXPECT_EQ(sheet->objectName(), c.name);
            const QSize card = view.sheetHost()->cardOf(sheet)->size();
            EXPECT_EQ(card.width(), c.card.width()) << c.name;
            if (c.card.height() > 0)
                EXPECT_EQ(card.height(), c.card.height()) << c.name;
            if (closer.button)
                rig.find<>(closer.button)->click();
            else
                QTest::keyClick(view.sheetHost(), Qt::Key_Escape);
            EXPECT_FALSE(c.raised(rig.state())) << c.name << " " << closer.how;
            EXPECT_EQ(view.sheetHost()->topSheet(), nullptr) << c.name << " " << closer.how;
            // Closing a sheet by any of these ways must open no URL through the rig's opener.
            EXPECT_TRUE(rig.opener.opened.isEmpty()) << c.name << " " << closer.how;
        }
    }
}

TEST(MainAppView, UpgradeButtonsClearTheFlagThenOpenThePaymentPage)
{
    WindowRig rig;
    rig.setUp();
    rig.state().setIsOnboarding(false);
    rig.build();

    // The browser opens after the sheet's flag is already false.
    struct FlagOpener final : UrlOpener {
        AppState *state = nullptr;
        QList<bool> flagWhenOpened;
        QList<QUrl> opened;
        bool open(const QUrl &url) override
        {
            flagWhenOpened << state->showingProUpgradePrompt();
            opened << url;
            return true;
        }
    } flagOpener;
    flagOpener.state = &rig.state();
    // The recording opener is shared only around the click and then the rig's opener is restored,
    // so later steps use it again.
    UrlOpener::setShared(&flagOpener);
    rig.state().setShowingProUpgradePrompt(true);
    rig.find<>("proPromptUpgrade")->click();
    UrlOpener::setShared(&rig.opener);
    ASSERT_EQ(flagOpener.opened.size(), 1);
    EXPECT_EQ(flagOpener.flagWhenOpened, QList<bool>{false});
    // The pro prompt's upgrade carries a productId query item, unlike the quota sheet's upgrade
    // below.
    EXPECT_EQ(QUrlQuery(flagOpener.opened[0]).queryItemValue(QStringLiteral("productId")), "com.talwen.pro.monthly");
    EXPECT_FALSE(rig.state().showingProUpgradePrompt());

    rig.opener.opened.clear();
    rig.state().setQuotaExhaustedBucket(QuotaBucket::voice);
    rig.find<>("quotaSheetUpgrade")->click();
    EXPECT_FALSE(rig.state().quotaExhaustedBucket().has_value());
    // The quota upgrade shows up in paymentPages rather than in the opener list checked above, and
    // it carries no productId.
    ASSERT_EQ(rig.paymentPages().size(), 1);
    EXPECT_FALSE(QUrlQuery(rig.paymentPages()[0]).hasQueryItem(QStringLiteral("productId")));
}

TEST(MainAppView, SheetFlagsSetTogetherShowOneAfterAnother)
{
    WindowRig rig;
    rig.setUp();
    rig.state().setIsOnboarding(false);
    MainAppView &view = rig.build();
    SheetHost *host = view.sheetHost();

    rig.state().setQuotaExhaustedBucket(QuotaBucket::voice);
    rig.state().setShowingProUpgradePrompt(true);
    // With two flags set together the host holds a single sheet: the quota sheet shows while the
    // pro prompt waits.
    EXPECT_EQ(host->sheets().size(), 1);
    EXPECT_EQ(host->topSheet()->objectName(), "QuotaExhaustedSheet");
    // Escape closes the quota sheet, and the waiting pro prompt then takes its place.
    QTest::keyClick(host, Qt::Key_Escape);
    ASSERT_NE(host->topSheet(), nullptr);
    EXPECT_EQ(host->topSheet()->objectName(), "ProUpgradePromptView");
    rig.find<>("proPromptCancel")->click();
    EXPECT_EQ(host->topSheet(), nullptr);

    // The top-up request still reaches the prompt afterwards.
    rig.controller().showTopUp();
    ASSERT_NE(host->topSheet(), nullptr);
    EXPECT_EQ(host->topSheet()->objectName(), "ProUpgradePromptView");
}

TEST(MainAppView, AChangedBucketRebuildsTheQuotaSheet)
{
    WindowRig rig;
    MainAppView &view = rig.build();
    rig.state().setQuotaExhaustedBucket(QuotaBucket::voice);
    auto *first = qobject_cast<QuotaExhaustedSheet *>(view.sheetHost()->topSheet());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->bucket(), QuotaBucket::voice);
    // Changing the bucket while the sheet shows replaces it with a new sheet for the new bucket
    // instead of stacking a second one.
    rig.state().setQuotaExhaustedBucket(QuotaBucket::meeting);
    auto *second = qobject_cast<QuotaExhaustedSheet *>(view.sheetHost()->topSheet());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->bucket(), QuotaBucket::meeting);
    EXPECT_EQ(view.sheetHost()->sheets().size(), 1);
}

// A registered plus quota with planMigratedFrom set, the condition the migration banner needs.
UserQuota migratedQuota()
{
    UserQuota quota = registeredQuota(UserPlan::plus, 600);
    quota.planMigratedFrom = QStringLiteral("basic");
    return quota;
}

QString bannerName(MainAppView &view)
{
    QWidget *banner = view.bannerSlot()->banner();
    return banner ? banner->objectName() : QString();
}

TEST(MainAppView, PaymentBannerWinsOverThePlanMigrationBanner)
{
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    rig.signIn();
    rig.state().setUserQuota(migratedQuota());
    MainAppView &view = rig.build();
    view.show();
    EXPECT_EQ(bannerName(view), "PlanMigrationBanner");

    rig.state().setPaymentSuccessMessage(QStringLiteral("<b>Added 450</b> minutes"));
    // Setting a payment message puts its banner in place of the migration banner, since the slot
    // holds one banner.
    EXPECT_EQ(bannerName(view), "PaymentSuccessBanner");
    auto *text = view.bannerSlot()->banner()->findChild<QLabel *>(QStringLiteral("bannerTitle"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "<b>Added 450</b> minutes");
    // The message is shown as plain text, so markup in it stays literal instead of rendering bold.
    EXPECT_EQ(text->textFormat(), Qt::PlainText);

    const auto closeShownBanner = [&] {
        view.bannerSlot()->banner()->findChild<QAbstractButton *>(QStringLiteral("bannerClose"))->click();
    };
    // Closing the payment banner clears its message, and the migration banner returns.
    closeShownBanner();
    EXPECT_FALSE(rig.state().paymentSuccessMessage().has_value());
    EXPECT_EQ(bannerName(view), "PlanMigrationBanner");

    // Dismissed for good: the flag is stored and the quota no longer carries the migration.
    closeShownBanner();
    EXPECT_EQ(bannerName(view), QString());
    EXPECT_EQ(rig.defaults.boolValue(QStringLiteral("planMigrationBannerDismissed")), std::optional<bool>(true));
    EXPECT_FALSE(rig.state().userQuota()->planMigratedFrom.has_value());
    // A newly set migrated quota still shows no banner, because the stored dismissal wins.
    rig.state().setUserQuota(migratedQuota());
    EXPECT_FALSE(view.shouldShowPlanMigrationBanner());
    EXPECT_EQ(bannerName(view), QString());
}

TEST(MainAppView, NoQuotaNoMigrationBanner)
{
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    rig.signIn();
    // With no quota at all, there is no migration banner and the slot stays empty.
    rig.state().setUserQuota(std::nullopt);
    MainAppView &view = rig.build();
    EXPECT_FALSE(view.shouldShowPlanMigrationBanner());
    EXPECT_EQ(bannerName(view), QString());
}

} // namespace
