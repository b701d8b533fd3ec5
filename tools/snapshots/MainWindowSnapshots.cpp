// The main window: onboarding, sign-in, the signed-in layout on every page, a hovered sidebar row,
// the banners, the three sheets and the profile popover signed out, signed in and confirming.
#include "snapshots/SnapshotKit.h"

#include "App/SessionController.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Network/AuthLoginResponse.h"
#include "Platform/SecureStore.h"
#include "UI/Common/BannerSlot.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/MainAppView.h"
#include "UI/Main/SidebarItem.h"
#include "UI/Main/SidebarView.h"
#include "UI/Main/UserProfilePopover.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMap>
#include <QStyle>

using namespace Snapshots;

namespace {

const QSize windowSize(1180, 760);

// The shared objects of one picture.
struct Window {
    explicit Window(const QString &scratch, const QString &name)
        : scene(makeScene(scratch, name))
        , authManager(*scene.defaults)
    {
        scene.state->setIsOnboarding(false);
    }

    void signIn(const QList<LinkedIdentity> &identities)
    {
        AuthLoginResponse login;
        login.userId = QStringLiteral("u-1");
        login.accessToken = QStringLiteral("snapshot-access");
        login.refreshToken = QStringLiteral("snapshot-refresh");
        login.accessExpiresAt = QStringLiteral("2099-01-01T00:00:00.000Z");
        login.refreshExpiresAt = login.accessExpiresAt;
        login.displayName = QStringLiteral("林晓");
        login.primaryEmail = QString();
        login.linkedIdentities = identities;
        session.handleLoginResponse(login);
        authManager.adoptFromSession(session);
        authManager.syncToAppState(*scene.state);
        scene.state->setUserPlan(UserPlan::pro);
    }

    MainAppView &build(AppPage page)
    {
        view = std::make_unique<MainAppView>(*scene.state, controller, authManager, session, page);
        view->resize(windowSize);
        return *view;
    }

    Scene scene;
    SessionController controller;
    AuthManager authManager;
    AuthSession session;
    std::unique_ptr<MainAppView> view;
};

LinkedIdentity identity(const char *provider, const char *identifier)
{
    LinkedIdentity result;
    result.provider = QString::fromLatin1(provider);
    result.identifier = QString::fromLatin1(identifier);
    return result;
}

const QList<LinkedIdentity> identities = {identity("apple", "a.1"), identity("phone", "+8613812345678")};

void renderWindows(Writer &out, const QString &scratch)
{
    {
        Window w(scratch, QStringLiteral("main-onboarding"));
        w.scene.state->setIsOnboarding(true);
        out.write(QStringLiteral("main-onboarding"), renderAt(&w.build(AppPage::voiceInput), windowSize));
    }
    {
        Window w(scratch, QStringLiteral("main-sign-in"));
        out.write(QStringLiteral("main-sign-in"), renderAt(&w.build(AppPage::voiceInput), windowSize));
    }
    for (AppPage page : AppPages::allCases()) {
        const QString name = QStringLiteral("main-page-") + AppPages::rawValue(page);
        Window w(scratch, name);
        w.signIn(identities);
        out.write(name, renderAt(&w.build(page), windowSize));
    }
    {
        Window w(scratch, QStringLiteral("main-hovered-row"));
        w.signIn(identities);
        MainAppView &view = w.build(AppPage::voiceInput);
        renderAt(&view, windowSize); // lays the window out first
        QWidget *row = view.sidebar()->item(AppPage::dictionary);
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(row, &enter);
        out.write(QStringLiteral("main-hovered-row"), renderAt(&view, windowSize));
    }
    {
        Window w(scratch, QStringLiteral("main-banner-payment"));
        w.signIn(identities);
        w.scene.state->setPaymentSuccessMessage(QStringLiteral("已为你的账户增加 450 分钟会议时长。"));
        out.write(QStringLiteral("main-banner-payment"), renderAt(&w.build(AppPage::voiceInput), windowSize));
    }
    {
        Window w(scratch, QStringLiteral("main-banner-migration"));
        w.signIn(identities);
        UserQuota quota;
        quota.plan = UserPlan::pro;
        quota.registered = true;
        quota.planMigratedFrom = QStringLiteral("basic");
        w.scene.state->setUserQuota(quota);
        out.write(QStringLiteral("main-banner-migration"), renderAt(&w.build(AppPage::settings), windowSize));
    }
    const struct {
        const char *name;
        std::function<void(AppState &)> raise;
    } sheets[] = {
        {"main-sheet-pro-prompt", [](AppState &s) { s.setShowingProUpgradePrompt(true); }},
        {"main-sheet-usage", [](AppState &s) { s.setShowingUsageDetails(true); }},
        {"main-sheet-quota", [](AppState &s) { s.setQuotaExhaustedBucket(QuotaBucket::meeting); }},
    };
    for (const auto &sheet : sheets) {
        Window w(scratch, QString::fromLatin1(sheet.name));
        w.signIn(identities);
        MainAppView &view = w.build(AppPage::voiceInput);
        sheet.raise(*w.scene.state);
        out.write(QString::fromLatin1(sheet.name), renderAt(&view, windowSize));
    }
}

void renderPopovers(Writer &out, const QString &scratch)
{
    const auto popover = [&](const QString &name, bool signedIn, bool confirming) {
        Window w(scratch, name);
        if (signedIn)
            w.signIn(identities);
        UserProfilePopover content(*w.scene.state, w.authManager, w.session, [] {});
        Theme::pinLightPalette(&content);
        content.setConfirmingSignOut(confirming);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        out.write(name, render(&content, Theme::surfaceContainerLowest(), 0, QWidget::DrawWindowBackground | QWidget::DrawChildren));
    };
    popover(QStringLiteral("main-popover-signed-out"), false, false);
    popover(QStringLiteral("main-popover-signed-in"), true, false);
    popover(QStringLiteral("main-popover-confirming"), true, true);
}

void renderMainWindow(Context &context)
{
    ScratchSecureStore store;
    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    Theme::applyApplicationStyle();
    UiAnimation::setFrozen(true);

    renderWindows(context.out, context.scratch);
    renderPopovers(context.out, context.scratch);

    UiAnimation::setFrozen(false);
    QApplication::setStyle(styleBefore);
    QApplication::setPalette(paletteBefore);
}

} // namespace

TALWEN_SNAPSHOT_GROUP("mainwindow", renderMainWindow);
