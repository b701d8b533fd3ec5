#include "App/TalwenMacApp.h"

#include "Utilities/AppNotifications.h"
#include "Utilities/DebugLog.h"
#include "App/QuitRoutine.h"
#include "Auth/AppleSignInWeb.h"
#include "Network/AuthError.h"
#include "Utilities/LocalizedError.h"
#include "Platform/NotificationCenter.h"
#include "UI/Main/MainAppView.h"
#include "UI/MenuBar/MenuBarController.h"
#include "Utilities/DetachedTask.h"
#include "Utilities/QuitSteps.h"

#include <QEvent>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>

namespace {

// The account errors after which the stored session is no longer accepted.
bool rejectsSession(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AuthError &e) {
        return e.rejectsSession();
    } catch (...) {
        return false;
    }
}

} // namespace

TalwenMacApp::TalwenMacApp(UserDefaults &defaults, SessionController::Environment environment, QObject *parent)
    : QObject(parent)
    , m_appState(defaults)
    , m_engines(m_appState, defaults)
    , m_sessionController(m_services.completed(std::move(environment)))
    , m_authManager(defaults)
{
    m_appDelegate.appleCallbackHandler = [](const QString &rawUrl) { AppleSignInWeb::handleCallback(rawUrl); };
    m_quitRoutine = new QuitRoutine(m_appState, &m_sessionController, QuitRoutine::Environment(), this);
}

TalwenMacApp::~TalwenMacApp()
{
    // The views go before the state they show.
    delete m_mainWindow.data();
    delete m_menuBar;
}

void TalwenMacApp::launch(bool showMainWindow)
{
    // A tray application: closing the main window leaves it running.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QPointer<QuitRoutine> routine(m_quitRoutine);
    QuitSteps::shared().setQuitHandler([routine] {
        if (routine)
            routine->requestQuit();
    });
    buildMainWindow();
    buildMenuBar();
    connectSceneReactions();

    m_appDelegate.applicationDidFinishLaunching();

    // The tray item exists from launch; its start task is the first to run.
    m_menuBar->install();
    vlog(QStringLiteral("MenuBarLabel .task fired"));
    runSetup();

    if (showMainWindow)
        m_mainWindow->show();
}

void TalwenMacApp::runSetup()
{
    m_sessionController.setup(&m_appState, &m_authManager, &m_authSession);
    // URLs that came before are routed once the observers that handle them exist.
    routePendingUrls();
}

void TalwenMacApp::buildMainWindow()
{
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("main"));
    window->setWindowTitle(QStringLiteral("Talwen"));
    window->resize(mainWindowWidth, mainWindowHeight);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Closing the window only hides it: the application stays in the tray.
    window->installEventFilter(this);
    m_mainWindow = window;
}

MainAppView *TalwenMacApp::mainAppView() const
{
    return m_mainAppView;
}

void TalwenMacApp::buildMainContent()
{
    // The content is made anew each time the window opens, so a reopened window starts on its
    // first page with fresh view state.
    m_mainAppView = new MainAppView(m_appState, m_sessionController, m_authManager, m_authSession,
                                    std::exchange(m_nextPage, AppPage::voiceInput), m_mainWindow);
    m_mainWindow->layout()->addWidget(m_mainAppView);
    vlog(QStringLiteral("Main window page: ") + AppPages::rawValue(m_mainAppView->currentPage()));
    connect(m_mainAppView, &MainAppView::currentPageChanged, this,
            [](AppPage page) { vlog(QStringLiteral("Main window page: ") + AppPages::rawValue(page)); });
    // The window cannot be made smaller than its content allows.
    m_mainWindow->setMinimumSize(m_mainAppView->minimumSize());
}

void TalwenMacApp::showPage(AppPage page)
{
    if (m_mainAppView && m_mainWindow->isVisible())
        m_mainAppView->setCurrentPage(page);
    else
        m_nextPage = page;
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void TalwenMacApp::buildMenuBar()
{
    QPointer<TalwenMacApp> self(this);
    QPointer<SessionController> controller(&m_sessionController);
    MenuBarActions actions;
    actions.openPaymentPage = [controller] {
        if (controller)
            controller->openPaymentPage();
    };
    actions.setup = [self] {
        if (self)
            self->runSetup();
    };
    actions.refreshQuota = [controller](const QString &userId) {
        QMetaObject::invokeMethod(
            controller, [controller, userId] { launchDetached(controller.data(), &SessionController::fetchQuota, userId); }, Qt::QueuedConnection);
    };
    actions.shell = AppServices::shellActions();
    m_menuBar = new MenuBarController(m_appState, std::move(actions), this);
}

bool TalwenMacApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainWindow && event->type() == QEvent::Close && m_mainAppView) {
        MainAppView *content = m_mainAppView;
        m_mainAppView = nullptr;
        content->hide();
        content->deleteLater();
    }
    // The start task belongs to content coming on screen: at launch and on each reopening, not
    // again when the window is restored from minimised (Qt sends Show for that too).
    if (watched == m_mainWindow && event->type() == QEvent::Show && !m_mainAppView) {
        buildMainContent();
        QPointer<TalwenMacApp> self(this);
        QMetaObject::invokeMethod(this, [self] { launchDetached(self.data(), &TalwenMacApp::mainWindowStartTask); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

QCoro::Task<> TalwenMacApp::mainWindowStartTask()
{
    QPointer<TalwenMacApp> self(this);
    vlog(QStringLiteral("MainAppView .task fired"));
    runSetup();
    if (!m_authSession.isSignedIn())
        co_return;

    // The session that asks: its refresh token stays the same through every refresh.
    const QString askingSession = m_authSession.tokens()->refreshToken;
    std::exception_ptr failure;
    try {
        co_await m_authSession.refreshMe();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (failure) {
        // A rejection of a session that a newer sign-in has replaced meanwhile says nothing
        // about the user who is signed in now.
        const std::optional<AuthTokens> held = m_authSession.tokens();
        const bool replaced = held && held->refreshToken != askingSession;
        if (rejectsSession(failure) && replaced)
            vlog(QStringLiteral("authSession.refreshMe: rejection of a replaced session ignored"));
        else if (rejectsSession(failure))
            m_appState.setIsAuthenticated(false);
        else
            vlog(QStringLiteral("authSession.refreshMe transient failure: ") + describeError(failure));
        co_return;
    }

    m_appState.setUserId(m_authSession.canonicalUserId());
    m_appState.setUserEmail(m_authSession.primaryEmail());
    m_appState.setUserName(m_authSession.displayName());
    m_appState.setUserPlan(m_authSession.plan());
    if (const std::optional<UserQuota> quota = m_authSession.userQuota())
        m_appState.setUserQuota(quota);
    m_appState.setIsAuthenticated(true);
    m_authManager.adoptFromSession(m_authSession);
    NotificationCenter::defaultCenter().post(talwenUserSignedIn);
}

void TalwenMacApp::openUrl(const QString &text)
{
    if (!m_sessionController.isSetUp()) {
        m_pendingUrls << text;
        return;
    }
    m_appDelegate.handleUrl(text);
}

void TalwenMacApp::routePendingUrls()
{
    const QStringList urls = std::exchange(m_pendingUrls, {});
    for (const QString &url : urls)
        m_appDelegate.handleUrl(url);
}

// ---------------------------------------------------------------------------------------------
// Scene reactions

void TalwenMacApp::connectSceneReactions()
{
    connect(&m_appState, &AppState::isRecordingChanged, this, &TalwenMacApp::isRecordingChanged);
    connect(&m_appState, &AppState::isPolishingChanged, this, &TalwenMacApp::isPolishingChanged);
    connect(&m_appState, &AppState::errorMessageChanged, this, &TalwenMacApp::errorMessageChanged);
}

void TalwenMacApp::isRecordingChanged()
{
    if (m_appState.isRecording()) {
        m_sessionController.floatingPill()->hideWindow();
        QPointer<SessionController> controller(&m_sessionController);
        m_sessionController.recordingPanel()->show(m_appState, [controller] {
            QMetaObject::invokeMethod(
                controller, [controller] { launchDetached(controller.data(), &SessionController::stopRecording); }, Qt::QueuedConnection);
        });
        return;
    }
    if (m_appState.isPolishing())
        return; // the panel stays for the polishing
    closeRecordingPanel();
    showPill();
}

void TalwenMacApp::isPolishingChanged()
{
    if (m_appState.isPolishing() || m_appState.isRecording())
        return;
    closeRecordingPanel();
    showPill();
}

void TalwenMacApp::errorMessageChanged()
{
    if (m_appState.errorMessage()) {
        m_sessionController.recordingPanel()->show(m_appState, {});
        return;
    }
    if (m_appState.isRecording() || m_appState.isPolishing())
        return;
    closeRecordingPanel();
}

void TalwenMacApp::closeRecordingPanel()
{
    m_sessionController.recordingPanel()->closePanel();
}

void TalwenMacApp::showPill()
{
    m_sessionController.floatingPill()->raiseWindow();
}
