#pragma once
#include "UI/Main/AppPage.h"

#include <QPointer>
#include <QWidget>

class AppState;
class AuthManager;
class AuthSession;
class BannerSlot;
class SessionController;
class SheetHost;
class SidebarView;

// The whole content of the main window. It shows one of three screens, chosen anew whenever
// what they depend on changes: the onboarding flow while AppState.isOnboarding, else the
// signed-in layout while the account session holds tokens, else the sign-in view. The layout is
// the sidebar beside a column of the banner slot and the current page. It owns the page switch
// (a new page object each time the page changes; the old one goes with deleteLater), follows the
// two open-page notifications, and presents the window's three sheets from their AppState flags.
class MainAppView final : public QWidget {
    Q_OBJECT
public:
    enum class Screen { onboarding, signIn, layout };
    // Onboarding wins over a signed-in session.
    static Screen screenFor(bool isOnboarding, bool isSignedIn);

    static constexpr int minimumWidth = 960;
    static constexpr int minimumHeight = 640;

    MainAppView(AppState &appState, SessionController &sessionController, AuthManager &authManager,
                AuthSession &authSession, AppPage currentPage = AppPage::voiceInput, QWidget *parent = nullptr);
    ~MainAppView() override;

    Screen screen() const { return m_screen; }
    // The onboarding view, the sign-in view or the layout.
    QWidget *screenWidget() const { return m_screenWidget; }

    AppPage currentPage() const { return m_currentPage; }
    // Switches the page; while onboarding or sign-in shows, the change shows later.
    void setCurrentPage(AppPage page);
    // The page on show, or nullptr outside the signed-in layout.
    QWidget *currentPageView() const { return m_pageView; }

    SidebarView *sidebar() const;
    BannerSlot *bannerSlot() const;
    SheetHost *sheetHost() const { return m_sheetHost; }

    // The plan-migration banner shows while the quota reports a migration that the user has not
    // dismissed.
    bool shouldShowPlanMigrationBanner() const;
    void dismissPlanMigrationBanner();

Q_SIGNALS:
    void currentPageChanged(AppPage page);
    void screenChanged(Screen screen);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateScreen();
    QWidget *buildOnboarding();
    QWidget *buildSignIn();
    QWidget *buildLayout();
    QWidget *buildPage(AppPage page);
    void showPage();
    void updateBanner(bool animated);
    void bindSheets();

    AppState &m_appState;
    SessionController &m_sessionController;
    AuthManager &m_authManager;
    AuthSession &m_authSession;
    AppPage m_currentPage;
    Screen m_screen;
    QPointer<QWidget> m_screenWidget;
    QPointer<SidebarView> m_sidebar;
    QPointer<BannerSlot> m_bannerSlot;
    QPointer<QWidget> m_pageArea;
    QPointer<QWidget> m_pageView;
    SheetHost *m_sheetHost;
    enum class BannerKind { none, payment, migration };
    BannerKind m_bannerKind = BannerKind::none;
    QString m_bannerMessage;
};
