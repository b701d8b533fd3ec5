#pragma once
#include <QWidget>

class AppState;
class AuthManager;
class AuthSession;
class SessionController;
// The settings page: account, identities, audio, behaviour, privacy, about and quit.
// A stand-in until the real page exists: it shows its name and keeps the real constructor.
class SettingsPage final : public QWidget {
    Q_OBJECT
public:
    SettingsPage(AppState &appState, SessionController &sessionController, AuthManager &authManager, AuthSession &authSession, QWidget *parent = nullptr);
};
