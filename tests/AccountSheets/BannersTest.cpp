// The window's banners: the plan-migration banner from a quota answer until it is closed once, and
// the payment banner's long message.
#include "MainWindow/WindowRig.h"

#include "Network/AuthLoginResponse.h"
#include "UI/Common/Banner.h"
#include "UI/Common/BannerSlot.h"
#include "Utilities/L10n.h"

#include <QJsonDocument>
#include <QLabel>
#include <QTest>

using namespace window_testing;

namespace {

// The flag the migration banner's close writes first. The sign-out test checks that it is still
// absent after the banner only hides.
const QString dismissedKey = QStringLiteral("planMigrationBannerDismissed");
// Holds the stored quota as JSON. Closing the banner rewrites it, and the test parses it back with
// QJsonDocument.
const QString cachedQuotaKey = QStringLiteral("auth.cachedUserQuota");

QJsonObject migratedAnswer()
{
    QJsonObject answer = registeredAnswer("plus", 100);
    answer.insert("planMigrationFrom", "basic");
    return answer;
}

// Gives the object name of whatever widget sits in the banner slot. It gives an empty QString when
// there is no slot or no banner, so the tests compare against QString() to mean that nothing is
// shown.
QString bannerName(MainAppView &view)
{
    QWidget *banner = view.bannerSlot() ? view.bannerSlot()->banner() : nullptr;
    return banner ? banner->objectName() : QString();
}

// Signs in a second user without the rig's own signIn. The order matters: the session takes the
// login, the auth manager adopts it from the session, and only the sync pushes the new user into
// the app state, so userKey() reads "u-2" afterwards.
void signInAs(WindowRig &rig, const QString &userId)
{
    AuthLoginResponse login;
    login.userId = userId;
    login.accessToken = QStringLiteral("acc-") + userId;
    login.refreshToken = QStringLiteral("ref-") + userId;
    login.accessExpiresAt = farFuture;
    login.refreshExpiresAt = farFuture;
    login.displayName = userId;
    login.primaryEmail = userId + QStringLiteral("@example.com");
    rig.session().handleLoginResponse(login);
    rig.authManager().adoptFromSession(rig.session());
    rig.authManager().syncToAppState(rig.state());
}

// Runs one quota fetch for the state's current user to completion. The /quota route always answers
// with migratedAnswer, so every refresh carries the migration again.
void refreshQuota(WindowRig &rig)
{
    runSync(rig.controller().fetchQuota(rig.state().userKey()));
}

TEST(Banners, AMigrationAnswerShowsTheBannerUntilItIsClosedOnce)
{
    WindowRig rig;
    // The route is set before setUpAndSettle, so the quota fetched during setup already holds the
    // migration.
    rig.backend.route("GET", "/quota", ScriptedResponse::json(200, migratedAnswer()));
    rig.state().setIsOnboarding(false);
    rig.signIn();
    rig.setUpAndSettle();
    ASSERT_EQ(rig.state().userQuota()->planMigratedFrom, std::optional<QString>("basic"));
    MainAppView &view = rig.build();
    view.show();
    ASSERT_EQ(bannerName(view), "PlanMigrationBanner");
    auto *banner = view.bannerSlot()->banner()->findChild<Banner *>();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->titleLabel()->text(), L("migration.banner.title"));
    EXPECT_EQ(banner->bodyLabel()->text(), L("migration.banner.body"));

    // Closing stores the flag first, then writes the cached quota back without the migration.
    QStringList writes;
    // Records each key written, in order, so the check below proves the flag is written before the
    // cached quota.
    QObject::connect(&rig.defaults, &UserDefaults::valueChanged, &rig.defaults, [&](const QString &key) { writes << key; });
    banner->closeButton()->click();
    EXPECT_EQ(writes, (QStringList{dismissedKey, cachedQuotaKey}));
    EXPECT_EQ(rig.defaults.boolValue(dismissedKey), std::optional<bool>(true));
    const QJsonObject cached = QJsonDocument::fromJson(*rig.defaults.dataValue(cachedQuotaKey)).object();
    EXPECT_FALSE(cached.isEmpty());
    EXPECT_FALSE(cached.contains("planMigratedFrom"));
    EXPECT_TRUE(cached.contains("quotaBalance"));
    // The banner leaves the slot as soon as the close button is clicked, with no refresh needed.
    EXPECT_EQ(bannerName(view), QString());

    // The next refresh carries the migration again: it stays closed.
    refreshQuota(rig);
    EXPECT_TRUE(rig.state().userQuota()->planMigratedFrom.has_value());
    // The state still has planMigratedFrom, yet the view declines the banner: the stored dismissal
    // wins over a fresh migration answer.
    EXPECT_FALSE(view.shouldShowPlanMigrationBanner());
    EXPECT_EQ(bannerName(view), QString());

    // Another account on this login of the machine.
    signInAs(rig, QStringLiteral("u-2"));
    refreshQuota(rig);
    EXPECT_EQ(rig.state().userKey(), "u-2");
    EXPECT_TRUE(rig.state().userQuota()->planMigratedFrom.has_value());
    // The dismissal is not tied to u-1. The one stored flag also keeps the banner away for u-2,
    // whose quota carries the migration.
    EXPECT_EQ(bannerName(view), QString());

    // A relaunch reads the cached quota, migration and all.
    rig.view.reset();
    rig.app.reset();
    rig.defaults.reload();
    rig.app = std::make_unique<TalwenMacApp>(rig.defaults, rig.environment());
    rig.state().setIsOnboarding(false);
    signInAs(rig, QStringLiteral("u-2"));
    // No refreshQuota here: the quota is present right after sign-in, so it comes from the stored
    // data.
    ASSERT_TRUE(rig.state().userQuota().has_value());
    EXPECT_TRUE(rig.state().userQuota()->planMigratedFrom.has_value());
    MainAppView &relaunched = rig.build();
    relaunched.show();
    EXPECT_FALSE(relaunched.shouldShowPlanMigrationBanner());
    EXPECT_EQ(bannerName(relaunched), QString());
}

TEST(Banners, SigningOutHidesTheMigrationBannerWithoutDismissingIt)
{
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    rig.signIn();
    // The quota is set straight into the state, with no backend route, to show that the banner
    // follows the quota's presence alone.
    UserQuota quota = registeredQuota(UserPlan::plus, 600);
    quota.planMigratedFrom = QStringLiteral("basic");
    rig.state().setUserQuota(quota);
    MainAppView &view = rig.build();
    EXPECT_EQ(bannerName(view), "PlanMigrationBanner");
    // Signing out drops the quota.
    rig.state().setUserQuota(std::nullopt);
    EXPECT_EQ(bannerName(view), QString());
    // Hiding because the quota is gone writes no dismissal, so the banner returns when the quota
    // comes back below.
    EXPECT_FALSE(rig.defaults.contains(dismissedKey));
    rig.state().setUserQuota(quota);
    EXPECT_EQ(bannerName(view), "PlanMigrationBanner");
}

TEST(Banners, ALongPaymentMessageWrapsAndPushesThePageDown)
{
    WindowRig rig;
    rig.state().setIsOnboarding(false);
    rig.signIn();
    MainAppView &view = rig.build();
    view.show();
    auto *pageArea = view.findChild<QWidget *>(QStringLiteral("pageArea"));
    ASSERT_NE(pageArea, nullptr);
    // Three rounds of flushing posted LayoutRequest events and then processing events. This lets
    // nested layouts pass the banner's new height up before positions are read.
    const auto settle = [&] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    };
    // The top edge of the page area in the view's coordinates. A banner above it pushes this value
    // down.
    const auto pageTop = [&] { return pageArea->mapTo(&view, QPoint(0, 0)).y(); };
    settle();
    const int withoutBanner = pageTop();

    rig.state().setPaymentSuccessMessage(QStringLiteral("Added 450 meeting minutes."));
    settle();
    const int withShort = pageTop();
    EXPECT_GT(withShort, withoutBanner);

    // Thirty numbered sentences make a message long enough to wrap onto many lines at the window's
    // width.
    QString longMessage;
    for (int i = 0; i < 30; ++i)
        longMessage += QStringLiteral("Thank you for your purchase of meeting minutes, number %1. ").arg(i);
    rig.state().setPaymentSuccessMessage(longMessage);
    settle();
    auto *banner = view.bannerSlot()->banner()->findChild<Banner *>();
    ASSERT_NE(banner, nullptr);
    QLabel *text = banner->titleLabel();
    EXPECT_EQ(text->text(), longMessage);
    // Plain text, so the message is never read as rich text.
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_TRUE(text->wordWrap());
    // Every line shows: the label is as tall as its wrapped text, and the page starts below it.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    // More than four text lines tall. With the checks below, this shows the long message grew the
    // banner rather than being clipped.
    EXPECT_GT(text->height(), 4 * text->fontMetrics().height());
    // The page moves down by at least three more line heights than it did with the one-line
    // message.
    EXPECT_GE(pageTop(), withShort + 3 * text->fontMetrics().height());
    // The page starts at or below the label's bottom edge, so the banner never covers it.
    EXPECT_GE(pageTop(), text->mapTo(&view, QPoint(0, text->height())).y());
}

} // namespace
