#pragma once
#include "UI/Common/CoalescedCall.h"
#include <QWidget>

#include <functional>

class AppState;
class AuthManager;
class AuthSession;
class QVBoxLayout;

// The content of the profile popover: who is signed in (name, e-mail or masked phone, sign-in
// methods, plan) and the sign-out control with its confirmation; or, signed out, a short hint.
// It follows AppState.isAuthenticated live and starts unconfirmed each time it is made.
class UserProfilePopover final : public QWidget {
    Q_OBJECT
public:
    UserProfilePopover(AppState &appState, AuthManager &authManager, AuthSession &authSession,
                       std::function<void()> onClose, QWidget *parent = nullptr);

    bool confirmingSignOut() const { return m_confirmingSignOut; }
    void setConfirmingSignOut(bool confirming);

    QString primaryIdentifier() const;
    QString signedInProvidersText() const;

    // The confirm button: empties the user summary, copies it into AppState, ends the server
    // session in the background, then closes the popover. Waits for no reply.
    void signOut();

    static constexpr int popoverWidth = 280;

private:
    void rebuild();
    void scheduleRebuild();
    QWidget *accountInfo();
    QWidget *signOutButton();

    AppState &m_appState;
    AuthManager &m_authManager;
    AuthSession &m_authSession;
    std::function<void()> m_onClose;
    bool m_confirmingSignOut = false;
    CoalescedCall m_rebuild{this, [this] { rebuild(); }};
    QWidget *m_body = nullptr;
    QVBoxLayout *m_column;
};
