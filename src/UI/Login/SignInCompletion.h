#pragma once
#include <QPointer>
#include <QString>

#include <optional>

class AppState;
class AuthManager;
class AuthSession;
struct AuthLoginResponse;

// The shared objects a sign-in fills. They live for the whole process in the application, but a
// sign-in may outlive the page that started it, so they are held weakly and checked after every
// wait.
struct SignInAccounts {
    QPointer<AppState> appState;
    QPointer<AuthSession> authSession;
    QPointer<AuthManager> authManager;
};

// The one end of every successful sign-in, whichever the method: the login answer goes to the
// account session, the user fields of AppState are filled at once, and a detached step on the
// main thread then refreshes the profile, copies the canonical id, plan and quota again, updates
// the account summary and posts talwenUserSignedIn. The caller runs its own callback right after
// `complete` returns, which is always before the detached step has finished.
namespace SignInCompletion {

// Returns false, having changed nothing and started nothing, when the session did not adopt the
// answer (its expiry times do not parse): the sign-in has then failed. `nameFallback` is the name
// the identity provider gave, used when the answer carries none (the phone sign-in has none).
bool complete(const SignInAccounts &accounts, const AuthLoginResponse &response,
              const std::optional<QString> &nameFallback);

// What the user reads when the session did not adopt the answer.
QString notAdoptedText();

} // namespace SignInCompletion
