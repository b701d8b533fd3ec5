// The account sheets and banners: both banners in the window, the Pro prompt, the quota sheet for
// each bucket, the usage sheet per plan and quota, and the top-up window.
#include "snapshots/SnapshotKit.h"

#include "App/SessionController.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Network/AuthLoginResponse.h"
#include "Platform/SecureStore.h"
#include "UI/Common/QuotaExhaustedSheet.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/MainAppView.h"
#include "UI/Main/ProUpgradePromptView.h"
#include "UI/Main/Pages/Settings/TopUpCatalog.h"
#include "UI/Main/Pages/Settings/TopUpPickerView.h"
#include "UI/Main/Pages/Settings/UsageDetailsView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMap>
#include <QStyle>

using namespace Snapshots;

namespace {

// Builds a registered quota for one fixed month. The voice bucket gets (voiceUsed, voiceLimit) and
// the meeting bucket gets (meetingUsed, meetingLimit), both tagged with that month. For example,
// quotaWith(600, 3600, 0, 7200) gives voice 600 of 3600 and meeting 0 of 7200.
UserQuota quotaWith(std::int64_t voiceUsed, std::int64_t voiceLimit, std::int64_t meetingUsed, std::int64_t meetingLimit)
{
    UserQuota quota;
    quota.registered = true;
    // The month key has to be set before the buckets are built, because each bucket copies
    // quota.monthKey; in the other order they would carry the default key.
    quota.monthKey = QStringLiteral("2026-03");
    quota.quotaBalance = UserQuota::QuotaBalance{UserQuota::QuotaBalance::Bucket{voiceUsed, voiceLimit, quota.monthKey},
                                                 UserQuota::QuotaBalance::Bucket{meetingUsed, meetingLimit, quota.monthKey}};
    return quota;
}

// A signed-in window over scratch settings.
struct Window {
    // Each picture gets its own Window over its own scratch name, so settings written by one
    // picture never reach the next.
    Window(const QString &scratch, const QString &name)
        : scene(makeScene(scratch, name))
        , authManager(*scene.defaults)
    {
        // The user is signed in along the path a real login takes: the response goes into the
        // session, the auth manager adopts the session, and the manager then writes into the app
        // state. Each step reads what the step before it produced.
        scene.state->setIsOnboarding(false);
        AuthLoginResponse login;
        login.userId = QStringLiteral("u-1");
        login.accessToken = QStringLiteral("snapshot-access");
        login.refreshToken = QStringLiteral("snapshot-refresh");
        // A far-future expiry keeps the token times from being in the past whenever the pictures
        // are taken.
        login.accessExpiresAt = QStringLiteral("2099-01-01T00:00:00.000Z");
        login.refreshExpiresAt = login.accessExpiresAt;
        login.displayName = QStringLiteral("林晓");
        session.handleLoginResponse(login);
        authManager.adoptFromSession(session);
        authManager.syncToAppState(*scene.state);
    }

    // Members are built in declaration order, so scene exists before authManager reads
    // scene.defaults in the initialiser list.
    Scene scene;
    SessionController controller;
    AuthManager authManager;
    AuthSession session;
};

// In each block the view is declared after w, so it is destroyed first while the Window members it
// refers to are still alive.
void renderBanners(Context &context)
{
    const QString &scratch = context.scratch;
    {
        Window w(scratch, QStringLiteral("account-banner-payment"));
        w.scene.state->setPaymentSuccessMessage(
            QStringLiteral("支付成功！已为你的账户增加 1200 分钟会议时长。这些时长永不过期，会在每月套餐时长用完后自动使用；"
                           "如需查看明细，请打开用量详情。"));
        MainAppView view(*w.scene.state, w.controller, w.authManager, w.session, AppPage::voiceInput);
        context.show(QStringLiteral("account-banner-payment"), &view, Frame::window);
    }
    {
        Window w(scratch, QStringLiteral("account-banner-migration"));
        // Setting planMigratedFrom on a quota of voice 600/3600 and meeting 0/7200 is what
        // separates this picture from the payment one.
        UserQuota quota = quotaWith(600, 3600, 0, 7200);
        quota.planMigratedFrom = QStringLiteral("basic");
        w.scene.state->setUserQuota(quota);
        MainAppView view(*w.scene.state, w.controller, w.authManager, w.session, AppPage::voiceInput);
        context.show(QStringLiteral("account-banner-migration"), &view, Frame::window);
    }
}

void renderSheets(Context &context)
{
    const QString &scratch = context.scratch;
    {
        // Both arguments are left empty, and the prompt is shown at its own preferred size.
        ProUpgradePromptView prompt({}, {});
        context.show(QStringLiteral("account-pro-prompt"), &prompt, Frame::sheet, ProUpgradePromptView::preferredSize());
    }
    // One sheet per bucket, each saved under "account-quota-" followed by the bucket's raw value.
    for (QuotaBucket bucket : {QuotaBucket::voice, QuotaBucket::meeting}) {
        QuotaExhaustedSheet sheet(bucket, {}, {});
        context.show(QStringLiteral("account-quota-") + QuotaBuckets::rawValue(bucket), &sheet, Frame::sheet,
                     QuotaExhaustedSheet::preferredSize());
    }

    // Adds invite-reward and bonus-meeting seconds to a voice 2400/3600, meeting 1500/7200 quota,
    // so the extra lines have numbers to show.
    UserQuota withExtras = quotaWith(2400, 3600, 1500, 7200);
    withExtras.inviteRewardSeconds = 1800;
    withExtras.bonusMeetingSeconds = 600;
    // The case named unlimited pairs a voice limit of -1 with the fair-use warning flag and 27000
    // bonus meeting seconds.
    UserQuota unlimited = quotaWith(45000, -1, 3000, 36000);
    unlimited.fairUseWarningTriggered = true;
    unlimited.bonusMeetingSeconds = 27000;
    // Each row names its picture, a plan and a quota. The free row is one second short of its
    // voice limit (3599 of 3600), and the not-loaded row passes std::nullopt, so the state holds
    // no quota at all.
    const struct {
        const char *name;
        UserPlan plan;
        std::optional<UserQuota> quota;
    } usages[] = {
        {"account-usage-free", UserPlan::free, quotaWith(3599, 3600, 1200, 1800)},
        {"account-usage-plus", UserPlan::plus, withExtras},
        {"account-usage-pro", UserPlan::pro, quotaWith(6000, 36000, 2400, 36000)},
        {"account-usage-unlimited", UserPlan::pro, unlimited},
        {"account-usage-not-loaded", UserPlan::plus, std::nullopt},
    };
    // Plan and quota are set on a fresh Window before the sheet is built from its state.
    for (const auto &usage : usages) {
        Window w(scratch, QString::fromLatin1(usage.name));
        w.scene.state->setUserPlan(usage.plan);
        w.scene.state->setUserQuota(usage.quota);
        UsageDetailsView sheet(*w.scene.state, w.controller, {});
        context.show(QString::fromLatin1(usage.name), &sheet, Frame::sheet, UsageDetailsView::preferredSize());
    }
}

void renderTopUp(Context &context)
{
    // Both pickers start from the catalog's initial selection over the same list of packs.
    const QList<TopUpPack> &packs = TopUpCatalog::packs();
    {
        TopUpPickerView picker({}, {}, TopUpCatalog::initialSelection(packs), packs);
        context.show(QStringLiteral("account-topup-default"), &picker, Frame::fixed, picker.size());
    }
    {
        TopUpPickerView picker({}, {}, TopUpCatalog::initialSelection(packs), packs);
        // The default picker and this one are built the same way, so the only difference between
        // the two pictures is this selection.
        picker.select(QStringLiteral("com.talwen.topup.meeting.450min"));
        context.show(QStringLiteral("account-topup-450"), &picker, Frame::fixed, picker.size());
    }
}

// The scratch store lives for the whole group. Style and palette are saved first and put back at
// the end, and animation is frozen before the first picture and thawed after the last. This keeps
// the group's look from leaking into other groups.
void renderAccountSheets(Context &context)
{
    ScratchSecureStore store;
    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    Theme::applyApplicationStyle();
    UiAnimation::setFrozen(true);

    renderBanners(context);
    renderSheets(context);
    renderTopUp(context);

    UiAnimation::setFrozen(false);
    QApplication::setStyle(styleBefore);
    QApplication::setPalette(paletteBefore);
}

} // namespace

// Ties renderAccountSheets to the group name "accountsheets".
TALWEN_SNAPSHOT_GROUP("accountsheets", renderAccountSheets);
