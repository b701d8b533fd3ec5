// The settings page's account card and upgrade card: what they show for each account, and the
// payment page they open.
#include "SettingsTestSupport.h"

#include "MainWindow/WindowRig.h"
#include "UI/Common/LetterAvatar.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/Settings/AccountCard.h"
#include "UI/Main/Pages/Settings/SettingsPresentation.h"
#include "UI/Main/SidebarView.h"
#include "UI/Main/UserProfileFooter.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QUrlQuery>

namespace {

using namespace settings_testing;
namespace P = SettingsPresentation;

// Each provider key is matched exactly, so the capitalised "Apple" row falls through to the
// generic key icon while its display name still reads "Apple"; an unknown key such as "github
// enterprise" gets the key icon and each word capitalised, "Github Enterprise".
TEST(SettingsPresentation, ProviderTableAndTexts)
{
    struct Row {
        QString provider;
        QString icon;
        QString name;
    } rows[] = {
        {QStringLiteral("apple"), QStringLiteral("applelogo"), QStringLiteral("Apple")},
        {QStringLiteral("google"), QStringLiteral("g.circle.fill"), QStringLiteral("Google")},
        {QStringLiteral("phone"), QStringLiteral("phone.fill"), QStringLiteral("Phone")},
        {QStringLiteral("wechat"), QStringLiteral("message.fill"), QStringLiteral("WeChat")},
        {QStringLiteral("Apple"), QStringLiteral("key.fill"), QStringLiteral("Apple")},
        {QStringLiteral("github enterprise"), QStringLiteral("key.fill"), QStringLiteral("Github Enterprise")},
    };
    // The provider string is streamed after each expectation so a failing row names itself in the
    // test output.
    for (const Row &row : rows) {
        EXPECT_EQ(P::iconForProvider(row.provider), row.icon) << row.provider.toStdString();
        EXPECT_EQ(P::displayProvider(row.provider), row.name) << row.provider.toStdString();
    }
    // Only a known provider gets its own colour; "other" falls back to the theme's secondary label
    // colour, compared exactly as a QColor.
    EXPECT_EQ(P::colorForProvider(QStringLiteral("google")), QColor::fromRgbF(0.26f, 0.52f, 0.96f));
    EXPECT_EQ(P::colorForProvider(QStringLiteral("other")), Theme::System::secondaryLabel());

    // With no identities the text stops at "Signed in"; duplicates are kept in order and an
    // unknown provider is capitalised, so two google entries and one okta entry give three names.
    EXPECT_EQ(P::signedInProvidersText({}), QStringLiteral("Signed in"));
    EXPECT_EQ(P::signedInProvidersText({identity("google", "1"), identity("google", "2"), identity("okta", "3")}),
              QStringLiteral("Signed in with Google, Google, Okta"));

    // The email wins when present and non-empty; an empty QString counts as no email, so the phone
    // identity is used instead. A phone display value beats the raw identifier and loses its space
    // in the mask: "+86 1234" keeps its first three and last four characters. A seven-character
    // phone is shown whole, and a lone google identity yields an em dash.
    struct Ident {
        std::optional<QString> email;
        QList<LinkedIdentity> identities;
        QString shown;
    } idents[] = {
        {QStringLiteral("a@b.c"), {identity("phone", "13812345678")}, QStringLiteral("a@b.c")},
        {QString(), {identity("phone", "13812345678")}, QStringLiteral("138****5678")},
        {std::nullopt, {identity("phone", "13812345678", QStringLiteral("+86 1234"))}, QStringLiteral("+86****1234")},
        {std::nullopt, {identity("phone", "1234567")}, QStringLiteral("1234567")},
        {std::nullopt, {identity("google", "g")}, QStringLiteral("\u2014")},
    };
    for (const Ident &row : idents)
        EXPECT_EQ(P::primaryIdentifierText(row.email, row.identities), row.shown);

    // Identity rows: the phone masked above seven characters; other providers their value only.
    EXPECT_EQ(P::identityValueText(identity("phone", "12345678")), QStringLiteral("123****5678"));
    // Seven characters is the limit at which no mask applies; eight keep the first three and the
    // last four, so "12345678" loses only its 4.
    EXPECT_EQ(P::identityValueText(identity("phone", "1234567")), QStringLiteral("1234567"));
    // Characters are counted as whole code points, not UTF-16 units: each emoji counts once, so
    // the front three are the three emoji and the back four are the last three CJK characters and
    // the 8.
    EXPECT_EQ(P::identityValueText(identity("phone", "x", QStringLiteral("📱📱📱中文字符8"))), QStringLiteral("📱📱📱****文字符8"));
    // A google identity gives no value line, so its subject identifier is not returned for
    // display; an apple identity with a display value shows that value.
    EXPECT_EQ(P::identityValueText(identity("google", "secret-sub")), std::nullopt);
    EXPECT_EQ(P::identityValueText(identity("apple", "sub", QStringLiteral("a@relay"))), QStringLiteral("a@relay"));

    // The conflict texts splice the provider's display name into fixed wording; with no provider
    // the title uses a generic wording instead.
    EXPECT_EQ(P::linkConflictTitle(AuthProvider::google), QStringLiteral("Google 账号已经注册过 Talwen"));
    EXPECT_EQ(P::linkConflictMessage(AuthProvider::google),
              QStringLiteral("该Google 账号已经注册过 Talwen，您无法 link 已经注册过的Google 账号。"));
    EXPECT_EQ(P::linkConflictTitle(std::nullopt), QStringLiteral("凭证已经注册过 Talwen"));
}

TEST_F(SettingsFixture, TheCardFollowsTheAccountAndShowsItsRowsOnlyWhenTheyApply)
{
    // A fresh page has no user, so only the signed-out content and the upgrade card are visible.
    SettingsPage &view = build();
    AccountCard *card = view.accountCard();
    EXPECT_TRUE(card->signedOutContent()->isVisible());
    EXPECT_FALSE(card->signedInContent()->isVisible());
    EXPECT_TRUE(view.upgradeCard()->isVisible());

    signIn(UserPlan::free, {identity("google", "g-1", QStringLiteral("ada@gmail.com"))});
    EXPECT_TRUE(card->signedInContent()->isVisible());
    EXPECT_EQ(card->nameLabel()->text(), QStringLiteral("Ada"));
    EXPECT_EQ(card->avatar()->letter(), QStringLiteral("A"));
    // The avatar draws one letter, but its accessible name is the full display name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card->avatar())->text(QAccessible::Name), QStringLiteral("Ada"));
    // The identifier line shows the account's email rather than the google identity's display
    // value, in keeping with primaryIdentifierText preferring the email.
    EXPECT_EQ(card->identifierLabel()->text(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(card->providersLabel()->text(), QStringLiteral("Signed in with Google"));
    EXPECT_EQ(card->planButton()->text(), QStringLiteral("Upgrade"));
    EXPECT_TRUE(view.upgradeCard()->isVisible());
    EXPECT_TRUE(card->manageRow()->isVisible());
    // No quota, then a quota without a per-bucket balance: no usage row.
    EXPECT_FALSE(card->usageRow()->isVisible());
    // A registered quota alone is not enough: the usage row appears only once a per-bucket balance
    // is set.
    UserQuota quota;
    quota.registered = true;
    state->setUserQuota(quota);
    EXPECT_FALSE(card->usageRow()->isVisible());
    quota.quotaBalance = UserQuota::QuotaBalance{UserQuota::QuotaBalance::Bucket{0, 600, QStringLiteral("2026-03")}, std::nullopt};
    state->setUserQuota(quota);
    EXPECT_TRUE(card->usageRow()->isVisible());
    // Clicking the usage row sets the app state's usage-details flag.
    card->usageRow()->click();
    EXPECT_TRUE(state->showingUsageDetails());

    // The identities change: the lines follow.
    session->setLinkedIdentities({identity("google", "g-1"), identity("phone", "13812345678")});
    EXPECT_EQ(card->providersLabel()->text(), QStringLiteral("Signed in with Google, Phone"));

    // Paid plans show their name as the badge and hide the upgrade card; the last row switches
    // back to free, so the loop also checks that the Upgrade badge and the card come back.
    struct Plan {
        UserPlan plan;
        QString badge;
        bool upgradeCard;
    } plans[] = {{UserPlan::plus, QStringLiteral("Plus"), false}, {UserPlan::pro, QStringLiteral("Pro"), false},
                 {UserPlan::free, QStringLiteral("Upgrade"), true}};
    for (const Plan &row : plans) {
        state->setUserPlan(row.plan);
        EXPECT_EQ(card->planButton()->text(), row.badge);
        EXPECT_EQ(view.upgradeCard()->isVisible(), row.upgradeCard);
    }

    // Counted as signed in but holding no tokens: no manage row.
    session->clearLocally(QStringLiteral("test"));
    // clearLocally drops the tokens while the authenticated flag is set again by hand, so the
    // manage row depends on holding tokens, not on the flag.
    state->setIsAuthenticated(true);
    EXPECT_FALSE(card->manageRow()->isVisible());
    // Signed out with a stored pro plan: the upgrade card shows.
    state->setUserPlan(UserPlan::pro);
    // Once signed out, a stored paid plan no longer hides the upgrade card, and the signed-out
    // content returns.
    state->setIsAuthenticated(false);
    EXPECT_TRUE(view.upgradeCard()->isVisible());
    EXPECT_TRUE(card->signedOutContent()->isVisible());
}

TEST_F(SettingsFixture, TheSignInSheetHoldsTheSignInViewAndClosesOnSignIn)
{
    SettingsPage &view = build();
    // The sign-in button presents a sheet on the host whose card must be at least 480 by 560.
    view.accountCard()->signInButton()->click();
    ASSERT_NE(view.signInSheet(), nullptr);
    EXPECT_TRUE(host->isPresenting(view.signInSheet()));
    const QSize card = host->cardOf(view.signInSheet())->size();
    EXPECT_GE(card.width(), 480);
    EXPECT_GE(card.height(), 560);
    // Turning the model flag off removes the sheet, so the page's pointer reads null again.
    view.model().setShowingSignInSheet(false);
    EXPECT_EQ(view.signInSheet(), nullptr);
}

using window_testing::WindowRig;

TEST(SettingsInWindow, BadgesAndTheUpgradeCardOpenThePaymentPageWithoutAProduct)
{
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    rig.setUpAndSettle();
    rig.signIn();
    rig.state().setUserPlan(UserPlan::free);
    auto *view = qobject_cast<SettingsPage *>(rig.build(AppPage::settings).currentPageView());
    ASSERT_NE(view, nullptr);
    // Four clicks in order: the free badge, the upgrade card, then the pro and the plus badges;
    // each must open one payment page, and none may carry a productId whatever the plan.
    view->accountCard()->planButton()->click();
    // The upgrade card is clicked as a QAbstractButton.
    static_cast<QAbstractButton *>(view->upgradeCard())->click();
    rig.state().setUserPlan(UserPlan::pro);
    view->accountCard()->planButton()->click();
    rig.state().setUserPlan(UserPlan::plus);
    view->accountCard()->planButton()->click();
    const QList<QUrl> pages = rig.paymentPages();
    ASSERT_EQ(pages.size(), 4);
    for (const QUrl &url : pages)
        EXPECT_FALSE(QUrlQuery(url).hasQueryItem(QStringLiteral("productId"))) << url.toString().toStdString();
}

TEST(SettingsInWindow, ANewDisplayNameShowsInTheSidebarFooterAtOnce)
{
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    rig.signIn(QStringLiteral("Ada Lovelace"));
    auto *view = qobject_cast<SettingsPage *>(rig.build(AppPage::settings).currentPageView());
    ASSERT_NE(view, nullptr);
    auto *footer = rig.view->findChild<UserProfileFooter *>();
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->nameLabel()->text(), QStringLiteral("Ada Lovelace"));

    // The draft is trimmed on save, so "  Lin  " shows as "Lin" in both the sidebar footer and the
    // account card with no event processing in between.
    view->model().beginEditName();
    view->model().setNameDraft(QStringLiteral("  Lin  "));
    view->model().saveName();
    EXPECT_EQ(footer->nameLabel()->text(), QStringLiteral("Lin"));
    EXPECT_EQ(view->accountCard()->nameLabel()->text(), QStringLiteral("Lin"));
    view->model().beginEditName();
    // resetName brings back the signed-in name in the footer and removes the stored override key
    // from the defaults.
    view->model().resetName();
    EXPECT_EQ(footer->nameLabel()->text(), QStringLiteral("Ada Lovelace"));
    EXPECT_FALSE(rig.defaults.contains(QStringLiteral("auth.displayNameOverride")));
}

} // namespace
