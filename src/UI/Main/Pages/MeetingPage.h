#pragma once
#include "UI/Common/CoalescedCall.h"
#include "UI/Meeting/MeetingPresentation.h"
#include "Utilities/TimerSource.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class AuthManager;
class AuthSession;
class MeetingCoordinator;
class MeetingStartModel;
class SessionController;
class SheetHost;

// The meeting page: a sign-in gate while nobody is signed in, else the screen the meeting
// coordinator's state calls for (home, live meeting or review), with the history sheet and the
// alert of a failed start. The screen is rebuilt from the event loop when the user or the state
// changes, so nothing is deleted inside the click that caused it. The page holds the start card's
// model, so a start that outlives the home screen still reports to someone.
class MeetingPage final : public QWidget {
    Q_OBJECT
public:
    using Screen = MeetingPresentation::Screen;

    // What tests replace: the coordinator (else AppState's), the sign-in view of the sheet (given
    // the action that reports a successful sign-in), the clock of the switch notice and the
    // preferred languages.
    struct Seams {
        MeetingCoordinator *coordinator = nullptr;
        std::function<QWidget *(std::function<void()> onSignedIn)> signInView;
        std::shared_ptr<TimerSource> timers;
        std::function<QStringList()> preferredLanguages;
    };

    static constexpr int signInSheetWidth = 480;
    static constexpr int signInSheetHeight = 560;

    MeetingPage(AppState &appState, SessionController &sessionController, AuthSession &authSession,
                AuthManager &authManager, QWidget *parent = nullptr);
    MeetingPage(AppState &appState, SessionController &sessionController, AuthSession &authSession,
                AuthManager &authManager, Seams seams, QWidget *parent = nullptr);
    ~MeetingPage() override;

    bool isAnonymous() const;
    Screen screen() const { return m_screen; }
    QWidget *screenWidget() const { return m_screenWidget; }
    MeetingCoordinator *coordinator() const { return m_coordinator; }
    MeetingStartModel *startModel() const { return m_startModel; }

    bool showingHistory() const { return m_showingHistory; }
    void setShowingHistory(bool showing);
    std::optional<QString> startError() const { return m_startError; }
    void setStartError(const std::optional<QString> &error);
    bool showingSignInSheet() const { return m_showingSignInSheet; }
    void setShowingSignInSheet(bool showing);

    // The presented sheets and alert, while they show.
    QWidget *historySheet() const { return m_historySheet; }
    QWidget *signInSheet() const { return m_signInSheet; }
    QWidget *startErrorAlert() const { return m_alert; }

Q_SIGNALS:
    void screenChanged(MeetingPresentation::Screen screen);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void scheduleRefresh();
    void refreshScreen();
    QWidget *buildScreen(Screen screen);
    SheetHost *sheetHost();
    void syncHistorySheet();
    void syncSignInSheet();
    void syncAlert();
    void closeSheet(QPointer<QWidget> &sheet);

    AppState &m_appState;
    AuthSession &m_authSession;
    AuthManager &m_authManager;
    QPointer<MeetingCoordinator> m_coordinator;
    std::function<QWidget *(std::function<void()>)> m_signInView;
    MeetingStartModel *m_startModel;

    Screen m_screen = Screen::gate;
    QPointer<QWidget> m_screenWidget;
    CoalescedCall m_refresh{this, [this] { refreshScreen(); }};

    bool m_showingHistory = false;
    std::optional<QString> m_startError;
    bool m_showingSignInSheet = false;
    QPointer<QWidget> m_historySheet;
    QPointer<QWidget> m_signInSheet;
    QPointer<QWidget> m_alert;
    QPointer<SheetHost> m_ownHost;
};
