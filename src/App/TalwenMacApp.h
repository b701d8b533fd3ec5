#pragma once
#include "App/AppDelegate.h"
#include "App/AppEngines.h"
#include "App/AppServices.h"
#include "App/AppState.h"
#include "App/SessionController.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "UI/Main/AppPage.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoroTask>

class MainAppView;
class MenuBarController;
class QuitRoutine;
class UserDefaults;

// The application: the four long-lived shared objects, created in a fixed order and kept for the
// life of the process, the two scenes (the main window and the tray item with its panel), the
// reactions that show and hide the recording panel and the pill, and the routing of the
// application's own URLs.
class TalwenMacApp final : public QObject {
    Q_OBJECT
public:
    static constexpr int mainWindowWidth = 1180;
    static constexpr int mainWindowHeight = 760;

    explicit TalwenMacApp(UserDefaults &defaults, SessionController::Environment environment = {},
                          QObject *parent = nullptr);
    ~TalwenMacApp() override;

    // Builds the scenes, reports the launch and runs the tray item's start task. `showMainWindow`
    // false keeps the main window closed (tests).
    void launch(bool showMainWindow = true);

    // The page the main window's content starts on the next time it is built (voiceInput
    // otherwise); set before launch() for `talwen --page`.
    void setInitialPage(AppPage page) { m_nextPage = page; }
    // Brings the main window forward on `page`.
    void showPage(AppPage page);

    // Routes one of the application's URLs; URLs that arrive before the set-up wait for it.
    void openUrl(const QString &text);

    // What runs each time the main window's content is built and comes on screen.
    QCoro::Task<> mainWindowStartTask();

    AppDelegate &appDelegate() { return m_appDelegate; }
    AppState &appState() { return m_appState; }
    SessionController &sessionController() { return m_sessionController; }
    AuthManager &authManager() { return m_authManager; }
    AuthSession &authSession() { return m_authSession; }
    QWidget *mainWindow() const { return m_mainWindow; }
    // The window's content; built each time the window opens, gone while it is closed.
    MainAppView *mainAppView() const;
    MenuBarController *menuBar() const { return m_menuBar; }
    // The routine behind every quit the app offers (QuitSteps::requestQuit).
    QuitRoutine *quitRoutine() const { return m_quitRoutine; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMainWindow();
    void buildMainContent();
    void buildMenuBar();
    void connectSceneReactions();
    void runSetup();
    void routePendingUrls();

    void isRecordingChanged();
    void isPolishingChanged();
    void errorMessageChanged();
    void closeRecordingPanel();
    void showPill();

    // Declaration order is creation order. The services come first: they install the desktop's
    // implementations that everything after them uses.
    AppServices m_services;
    AppDelegate m_appDelegate;
    AppState m_appState;
    // Gone after the session controller and the views that use them.
    AppEngines m_engines;
    SessionController m_sessionController;
    AuthManager m_authManager;
    AuthSession m_authSession;

    QPointer<QWidget> m_mainWindow;
    QPointer<MainAppView> m_mainAppView;
    AppPage m_nextPage = AppPage::voiceInput;
    MenuBarController *m_menuBar = nullptr;
    QuitRoutine *m_quitRoutine = nullptr;
    QStringList m_pendingUrls;
};
