// A pro user's way from the usage sheet to the payment page for a top-up pack.
#include "MainWindow/WindowRig.h"

#include "UI/Common/KitButton.h"
#include "UI/Main/Pages/Settings/TopUpPickerView.h"
#include "UI/Main/Pages/Settings/TopUpWindowController.h"
#include "UI/Main/Pages/Settings/UsageDetailsView.h"

using namespace window_testing;

namespace {

// The plan is set to pro after setup and before the view is built. The sheet therefore shows its
// pro variant, where the top-up button leads to the top-up window rather than an upgrade prompt.
TEST(AccountSheetsEndToEnd, AProUserBuysTheRecommendedTopUpFromTheUsageSheet)
{
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    rig.signIn();
    rig.setUpAndSettle();
    rig.state().setUserPlan(UserPlan::pro);
    MainAppView &view = rig.build();
    view.show();
    // The log capture starts here, so only lines logged by the sheet and purchase steps below are
    // matched.
    testing_support::DebugLogCapture log;

    rig.state().setShowingUsageDetails(true);
    auto *sheet = qobject_cast<UsageDetailsView *>(view.sheetHost()->topSheet());
    ASSERT_NE(sheet, nullptr);
    // The button closes the usage sheet and opens the top-up window, which the rig exposes through
    // topUp().
    sheet->topUpButton()->click();
    EXPECT_FALSE(rig.state().showingUsageDetails());
    EXPECT_FALSE(rig.state().showingProUpgradePrompt());
    TopUpWindowController *topUp = rig.topUp();
    ASSERT_NE(topUp->window(), nullptr);
    EXPECT_TRUE(topUp->window()->isVisible());

    // Buys without touching the rows, so the product is the picker's initial selection: the
    // recommended 1200-minute pack.
    topUp->picker()->purchaseButton()->click();
    ASSERT_EQ(rig.paymentPages().size(), 1);
    const QUrl page = rig.paymentPages()[0];
    const QUrlQuery query(page);
    EXPECT_EQ(query.queryItemValue("productId"), "com.talwen.topup.meeting.1200min");
    EXPECT_EQ(query.queryItemValue("userId"), "u-1");
    EXPECT_EQ(query.queryItemValue("callback"), "talwen://payment-success");
    // Exactly one log line, and it holds the page URL without its query or fragment. The next
    // check confirms the user id in the query never reaches the log.
    EXPECT_EQ(log.matching("Opening payment page: "),
              QStringList{"Opening payment page: " + page.toString(QUrl::RemoveQuery | QUrl::RemoveFragment)});
    EXPECT_FALSE(log.contains("u-1"));
    // After a purchase the controller no longer holds a window.
    EXPECT_EQ(topUp->window(), nullptr);
}

} // namespace
