// The main window: onboarding, sign-in, the signed-in layout on every page, a hovered sidebar row,
// the banners, the three sheets and the profile popover signed out, signed in and confirming, on
// its own and open over the window.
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
#include "UI/Main/UserProfileFooter.h"
#include "UI/Main/UserProfilePopover.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QStyle>

using namespace Snapshots;

namespace {

// The shared objects of one picture.
struct Window {
    // Unlike a signed-in-at-construction window, this one starts signed out. signIn is a separate
    // step, so the onboarding and sign-in pictures skip it.
    explicit Window(const QString &scratch, const QString &name)
        : scene(makeScene(scratch, name))
        , authManager(*scene.defaults)
    {
        scene.state->setIsOnboarding(false);
    }

    // Follows the login path from session to auth manager to state, with the name, email and
    // linked identities chosen by the caller. Every signed-in window is then put on the pro plan.
    void signIn(const QList<LinkedIdentity> &identities, const QString &name = QStringLiteral("林晓"),
                const QString &email = QString())
    {
        AuthLoginResponse login;
        login.userId = QStringLiteral("u-1");
        login.accessToken = QStringLiteral("snapshot-access");
        login.refreshToken = QStringLiteral("snapshot-refresh");
        login.accessExpiresAt = QStringLiteral("2099-01-01T00:00:00.000Z");
        login.refreshExpiresAt = login.accessExpiresAt;
        login.displayName = name;
        login.primaryEmail = email;
        login.linkedIdentities = identities;
        session.handleLoginResponse(login);
        authManager.adoptFromSession(session);
        authManager.syncToAppState(*scene.state);
        scene.state->setUserPlan(UserPlan::pro);
    }

    // The view is kept inside the Window so that it lives as long as w. Being declared last, it is
    // destroyed before the members it refers to. A second build replaces the first view.
    MainAppView &build(AppPage page)
    {
        view = std::make_unique<MainAppView>(*scene.state, controller, authManager, session, page);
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

// Two linked identities, one apple and one phone, shared by every signed-in picture.
const QList<LinkedIdentity> identities = {identity("apple", "a.1"), identity("phone", "+8613812345678")};

void renderWindows(Context &context)
{
    const QString &scratch = context.scratch;
    {
        Window w(scratch, QStringLiteral("main-onboarding"));
        // Turned back on after the constructor cleared it, so only this picture shows onboarding.
        w.scene.state->setIsOnboarding(true);
        context.show(QStringLiteral("main-onboarding"), &w.build(AppPage::voiceInput), Frame::window);
    }
    {
        Window w(scratch, QStringLiteral("main-sign-in"));
        context.show(QStringLiteral("main-sign-in"), &w.build(AppPage::voiceInput), Frame::window);
    }
    // One picture per page returned by allCases, each named by its raw value.
    for (AppPage page : AppPages::allCases()) {
        const QString name = QStringLiteral("main-page-") + AppPages::rawValue(page);
        Window w(scratch, name);
        w.signIn(identities);
        context.show(name, &w.build(page), Frame::window);
    }
    {
        Window w(scratch, QStringLiteral("main-hovered-row"));
        w.signIn(identities);
        MainAppView &view = w.build(AppPage::voiceInput);
        // Laid out first, so that the row has its place when the pointer enters it.
        view.resize(context.windowSize);
        view.show();
        settle();
        QWidget *row = view.sidebar()->item(AppPage::dictionary);
        // The same point is given for the local, scene and global positions. sendEvent delivers
        // the event at once to the dictionary row.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(row, &enter);
        context.show(QStringLiteral("main-hovered-row"), &view, Frame::window);
    }
    {
        Window w(scratch, QStringLiteral("main-banner-payment"));
        w.signIn(identities);
        w.scene.state->setPaymentSuccessMessage(QStringLiteral("已为你的账户增加 450 分钟会议时长。"));
        context.show(QStringLiteral("main-banner-payment"), &w.build(AppPage::voiceInput), Frame::window);
    }
    {
        Window w(scratch, QStringLiteral("main-banner-migration"));
        w.signIn(identities);
        // A pro, registered quota marked as migrated, shown on the settings page rather than voice
        // input.
        UserQuota quota;
        quota.plan = UserPlan::pro;
        quota.registered = true;
        quota.planMigratedFrom = QStringLiteral("basic");
        w.scene.state->setUserQuota(quota);
        context.show(QStringLiteral("main-banner-migration"), &w.build(AppPage::settings), Frame::window);
    }
    // Each row pairs a picture name with a state change that raises one sheet.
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
        // raise runs after build, so the sheet is raised through the state on a view that already
        // exists.
        sheet.raise(*w.scene.state);
        context.show(QString::fromLatin1(sheet.name), &view, Frame::window);
    }
    {
        Window w(scratch, QStringLiteral("main-long-name"));
        // The long name and long email test the settings layout under overflow.
        w.signIn(identities, LongText::name(), LongText::email());
        context.show(QStringLiteral("main-long-name"), &w.build(AppPage::settings), Frame::window);
    }
}

void renderPopovers(Context &context)
{
    const QString &scratch = context.scratch;
    // The picture is signed out only when signedIn is false. longName has an effect only when
    // signed in.
    const auto popover = [&](const QString &name, bool signedIn, bool confirming, bool longName = false) {
        Window w(scratch, name);
        if (signedIn && longName)
            w.signIn(identities, LongText::name(), LongText::email());
        else if (signedIn)
            w.signIn(identities);
        UserProfilePopover content(*w.scene.state, w.authManager, w.session, [] {});
        // The popover content is pinned to the light palette, shown on its own and drawn on
        // surfaceContainerLowest.
        Theme::pinLightPalette(&content);
        content.setConfirmingSignOut(confirming);
        // Any deletion queued by the steps above happens now rather than in the middle of the
        // capture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        context.show(name, &content, Frame::surface, {}, Look{Theme::surfaceContainerLowest()});
    };
    popover(QStringLiteral("main-popover-signed-out"), false, false);
    popover(QStringLiteral("main-popover-signed-in"), true, false);
    popover(QStringLiteral("main-popover-confirming"), true, true);
    popover(QStringLiteral("main-popover-long-name"), true, false, true);

    // Opened from the footer, as a popup over the window: what the keyboard and a screen reader meet.
    const auto opened = [&](const QString &name, bool confirming) {
        Window w(scratch, name);
        w.signIn(identities);
        MainAppView &view = w.build(AppPage::voiceInput);
        view.resize(context.windowSize);
        view.show();
        settle();
        UserProfileFooter *footer = view.sidebar()->footer();
        // The popover is opened through the footer. Its confirming state is set only if a popover
        // exists, and a settle follows so the popup window is placed.
        footer->setShowingPopover(true);
        if (confirming && footer->popover())
            footer->popover()->setConfirmingSignOut(true);
        settle();
        // The popup is null when there is no popover. The QPointer also turns null if the window
        // is deleted before the capture runs.
        QPointer<QWidget> popup = footer->popover() ? footer->popover()->window() : nullptr;
        // The capture is drawn by hand: a white image at the view size times scale, with the view
        // rendered first and the popup window on top. The popup's offset is its global position
        // minus the view's global origin. For example, a popup at (300, 500) over a view whose
        // origin is at (100, 100) lands at (200, 400).
        context.show(name, &view, Frame::window, context.windowSize, [&view, popup] {
            QImage image(view.size() * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::white);
            QPainter painter(&image);
            view.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
            if (popup)
                popup->render(&painter, popup->pos() - view.mapToGlobal(QPoint(0, 0)), QRegion(),
                              QWidget::DrawWindowBackground | QWidget::DrawChildren);
            return image;
        });
        // The popover is closed and queued deletions are flushed before w and its view go out of
        // scope.
        footer->setShowingPopover(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    opened(QStringLiteral("main-popover-open"), false);
    opened(QStringLiteral("main-popover-open-confirming"), true);
}

// The style and palette saved here are restored at the end, and the animation freeze is lifted, so
// other groups are not affected.
void renderMainWindow(Context &context)
{
    ScratchSecureStore store;
    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    Theme::applyApplicationStyle();
    UiAnimation::setFrozen(true);

    renderWindows(context);
    renderPopovers(context);

    UiAnimation::setFrozen(false);
    QApplication::setStyle(styleBefore);
    QApplication::setPalette(paletteBefore);
}

} // namespace

// Ties renderMainWindow to the group name "mainwindow".
TALWEN_SNAPSHOT_GROUP("mainwindow", renderMainWindow);
