/*
 * Shows a sign-in gate while no user is signed in, and otherwise the home, running or review
 * screen that the coordinator's state calls for. Changes to the user id and to the coordinator's
 * state go through a coalesced refresh. That refresh asks `MeetingPresentation::screenFor` for the
 * screen and swaps in a widget from `buildScreen` only when the screen differs. The history sheet,
 * the sign-in sheet and the start-error alert each pair a flag setter with a sync method that
 * presents or closes it on a `SheetHost`, which is the window's or one the page creates itself.
 * `closeSheet` is the one teardown path for all three, in the destructor too.
 */
#include "UI/Main/Pages/MeetingPage.h"

#include "App/AppState.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Core/MeetingCoordinator.h"
#include "Platform/PreferredLanguages.h"
#include "UI/Common/SheetHost.h"
#include "UI/Common/Theme.h"
#include "UI/Login/LoginView.h"
#include "UI/Meeting/MeetingAnonGate.h"
#include "UI/Meeting/MeetingHistoryView.h"
#include "UI/Meeting/MeetingHomeView.h"
#include "UI/Meeting/MeetingReviewView.h"
#include "UI/Meeting/MeetingRunningView.h"
#include "UI/Meeting/MeetingStartModel.h"
#include "Utilities/L10n.h"

#include <QPainter>
#include <QVBoxLayout>

// Delegates with empty seams, so the coordinator comes from AppState, the sign-in view is a
// `LoginView`, the timers are null for the start model, and the languages come from the system.
MeetingPage::MeetingPage(AppState &appState, SessionController &sessionController, AuthSession &authSession,
                         AuthManager &authManager, QWidget *parent)
    : MeetingPage(appState, sessionController, authSession, authManager, Seams{}, parent)
{
}

MeetingPage::MeetingPage(AppState &appState, SessionController &, AuthSession &authSession, AuthManager &authManager,
                         Seams seams, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_authSession(authSession)
    , m_authManager(authManager)
    , m_coordinator(seams.coordinator ? seams.coordinator : appState.meeting())
    , m_signInView(std::move(seams.signInView))
{
    setObjectName(QStringLiteral("MeetingPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The page, not the home screen, owns the start model, so its `startFailed` still reaches
    // `setStartError` after the home widget has been replaced. An empty languages seam falls back
    // to the free function `preferredLanguages`.
    m_startModel = new MeetingStartModel(m_coordinator, appState.defaults(), std::move(seams.timers),
                                         seams.preferredLanguages ? std::move(seams.preferredLanguages)
                                                                  : std::function<QStringList()>(&preferredLanguages),
                                         this);
    connect(m_startModel, &MeetingStartModel::startFailed, this, [this](const QString &message) { setStartError(message); });

    // The default factory captures QPointers, so if AppState, the session or the manager has gone
    // by the time the sheet opens, it returns a blank widget rather than dereferencing a dead
    // object.
    if (!m_signInView) {
        QPointer<AppState> state(&appState);
        QPointer<AuthSession> session(&authSession);
        QPointer<AuthManager> manager(&authManager);
        m_signInView = [state, session, manager](std::function<void()> onSignedIn) -> QWidget * {
            if (!state || !session || !manager)
                return new QWidget;
            return new LoginView(*state, *session, *manager, std::move(onSignedIn));
        };
    }

    // Both triggers only schedule, so a sign-in that changes the user id and the state in one turn
    // rebuilds the screen once.
    connect(&appState, &AppState::userIdChanged, this, &MeetingPage::scheduleRefresh);
    if (m_coordinator)
        connect(m_coordinator, &MeetingCoordinator::stateChanged, this, &MeetingPage::scheduleRefresh);

    // The first screen is built directly with no `screenChanged` signal; later switches emit it
    // from `refreshScreen`.
    m_screen = MeetingPresentation::screenFor(appState.userId(),
                                              m_coordinator ? m_coordinator->state() : MeetingCoordinator::State::idle);
    m_screenWidget = buildScreen(m_screen);
    layout->addWidget(m_screenWidget);
}

// Each sheet is closed through `closeSheet`, which lets the host close one it presents, or else
// hides it and deletes it later.
MeetingPage::~MeetingPage()
{
    // The sheets live on the window's sheet layer, not under the page: they go with it.
    closeSheet(m_historySheet);
    closeSheet(m_signInSheet);
    closeSheet(m_alert);
}

bool MeetingPage::isAnonymous() const
{
    return MeetingPresentation::isAnonymous(m_appState.userId());
}

void MeetingPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surface());
}

void MeetingPage::scheduleRefresh()
{
    // Coalesced and run from the event loop: a click that changed the state (a history row, the
    // done button) returns before its screen goes.
    m_refresh.request();
}

void MeetingPage::refreshScreen()
{
    const MeetingCoordinator::State state = m_coordinator ? m_coordinator->state() : MeetingCoordinator::State::idle;
    const Screen screen = MeetingPresentation::screenFor(m_appState.userId(), state);
    // This runs before the unchanged-screen check, so the history sheet and the alert close even
    // when the gate is already showing.
    if (screen == Screen::gate) {
        // The history sheet and the alert belong to the signed-in screens.
        setShowingHistory(false);
        setStartError(std::nullopt);
    }
    // `m_screenWidget` is a QPointer, so a screen widget deleted elsewhere fails this test and
    // gets rebuilt.
    if (screen == m_screen && m_screenWidget)
        return;
    m_screen = screen;
    // The old widget is hidden and deleted later rather than now, because the refresh may follow a
    // click whose handler still runs inside that widget's code.
    if (m_screenWidget) {
        m_screenWidget->hide();
        m_screenWidget->deleteLater();
    }
    m_screenWidget = buildScreen(screen);
    layout()->addWidget(m_screenWidget);
    m_screenWidget->show();
    Q_EMIT screenChanged(screen);
}

QWidget *MeetingPage::buildScreen(Screen screen)
{
    switch (screen) {
    case Screen::gate:
        // The gate's only action opens the sign-in sheet; a successful sign-in changes the user
        // id, which refreshes the screen.
        return new MeetingAnonGate([this] { setShowingSignInSheet(true); }, this);
    case Screen::home:
        // A new home screen starts from the stored target language again.
        m_startModel->resetTargetLanguage();
        return new MeetingHomeView(m_coordinator, m_startModel, [this] { setShowingHistory(true); }, this);
    case Screen::running:
        return new MeetingRunningView(m_coordinator, this);
    case Screen::review:
        return new MeetingReviewView(m_coordinator, this);
    }
    return new QWidget(this);
}

SheetHost *MeetingPage::sheetHost()
{
    // `SheetHost::of(this)` is the window's host when the page sits in one. The page's own host is
    // created once and then reused.
    if (SheetHost *host = SheetHost::of(this))
        return host;
    // A page standing alone (not in the main window) keeps a sheet layer of its own.
    if (!m_ownHost)
        m_ownHost = new SheetHost(this);
    return m_ownHost;
}

void MeetingPage::closeSheet(QPointer<QWidget> &sheet)
{
    // The member is cleared before anything closes, so a callback reached from the close finds no
    // sheet to close again.
    QPointer<QWidget> gone = sheet;
    sheet = nullptr;
    if (!gone)
        return;
    // A sheet the host presents is closed through the host. Any other sheet, such as one whose
    // presentation already ended, is hidden and deleted later here.
    if (SheetHost *host = SheetHost::of(gone); host && host->isPresenting(gone))
        host->close(gone); // deleted later with its card
    else {
        gone->hide();
        gone->deleteLater();
    }
}

void MeetingPage::setShowingHistory(bool showing)
{
    if (m_showingHistory == showing)
        return;
    m_showingHistory = showing;
    syncHistorySheet();
}

void MeetingPage::syncHistorySheet()
{
    if (!m_showingHistory) {
        closeSheet(m_historySheet);
        return;
    }
    if (m_historySheet)
        return;
    // Both the view's own done action and the host's dismissal check that the page still exists,
    // then go through `setShowingHistory(false)`, so the flag always follows the sheet.
    QPointer<MeetingPage> self(this);
    auto *sheet = new MeetingHistoryView(m_coordinator, [self] {
        if (self)
            self->setShowingHistory(false);
    });
    m_historySheet = sheet;
    sheetHost()->present(sheet, sheet->preferredSize(), [self] {
        if (self)
            self->setShowingHistory(false);
    });
}

void MeetingPage::setShowingSignInSheet(bool showing)
{
    if (m_showingSignInSheet == showing)
        return;
    m_showingSignInSheet = showing;
    syncSignInSheet();
}

void MeetingPage::syncSignInSheet()
{
    if (!m_showingSignInSheet) {
        closeSheet(m_signInSheet);
        return;
    }
    if (m_signInSheet)
        return;
    QPointer<MeetingPage> self(this);
    const auto close = [self] {
        if (self)
            self->setShowingSignInSheet(false);
    };
    // The same `close` action serves as the view's signed-in callback and as the host's dismissal,
    // and either clears the flag and closes the sheet.
    QWidget *view = m_signInView(close);
    view->setMinimumSize(signInSheetWidth, signInSheetHeight);
    m_signInSheet = view;
    sheetHost()->present(view, QSize(signInSheetWidth, signInSheetHeight), close);
}

void MeetingPage::setStartError(const std::optional<QString> &error)
{
    // The error alone does not decide the early return. If the error is unchanged but the alert is
    // gone, for example "X" set again after its alert closed elsewhere left `m_alert` null, the
    // alert is shown again.
    if (m_startError == error && (error.has_value() == !m_alert.isNull()))
        return;
    m_startError = error;
    syncAlert();
}

void MeetingPage::syncAlert()
{
    // Any alert that is showing closes first, so a new message replaces it rather than stacking a
    // second alert.
    closeSheet(m_alert);
    if (!m_startError)
        return;
    QPointer<MeetingPage> self(this);
    // The button nulls `m_alert` before clearing the error, so `syncAlert`'s `closeSheet` does not
    // try to close the alert that the host is already closing.
    SheetHost::AlertButton ok{L("meeting.alert.ok"), SheetHost::AlertButton::Role::cancel, [self] {
                                  if (self) {
                                      self->m_alert = nullptr; // the host closes it
                                      self->setStartError(std::nullopt);
                                  }
                              }};
    m_alert = sheetHost()->alert(L("meeting.alert.cannot_start"), *m_startError, {ok});
    m_alert->setObjectName(QStringLiteral("startErrorAlert"));
}
