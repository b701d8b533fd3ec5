#pragma once
#include <QWidget>

class AppState;
class AuthManager;
class AuthSession;
class SessionController;
// The meeting page with its own sign-in gate, home, live screen and history.
// A stand-in until the real page exists: it shows its name and keeps the real constructor.
class MeetingPage final : public QWidget {
    Q_OBJECT
public:
    MeetingPage(AppState &appState, SessionController &sessionController, AuthSession &authSession, AuthManager &authManager, QWidget *parent = nullptr);
};
