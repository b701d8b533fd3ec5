#pragma once
#include "Network/AuthProvider.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>

class AppState;
class AuthManager;
class AuthSession;
class QAbstractButton;
class QLabel;

// The sign-in view. A stand-in until the real one exists: Google and Apple buttons that run the
// browser sign-in, verify the identity token with the backend, fill the account session and
// AppState, then call onSignedIn if given. A failure shows its short text under the buttons.
class LoginView final : public QWidget {
    Q_OBJECT
public:
    LoginView(AppState &appState, AuthSession &authSession, AuthManager &authManager,
              std::function<void()> onSignedIn = {}, QWidget *parent = nullptr);

    // One sign-in; never throws (its failure is shown).
    QCoro::Task<> signIn(AuthProvider provider);

    bool isBusy() const { return m_busy; }
    QString errorText() const;

private:
    void setBusy(bool busy);

    AppState &m_appState;
    AuthSession &m_authSession;
    AuthManager &m_authManager;
    std::function<void()> m_onSignedIn;
    bool m_busy = false;
    QAbstractButton *m_google;
    QAbstractButton *m_apple;
    QLabel *m_error;
};
