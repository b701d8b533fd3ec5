#include "UI/Login/SignInCompletion.h"

#include "Utilities/AppNotifications.h"
#include "App/AppState.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Network/AuthError.h"
#include "Network/AuthLoginResponse.h"
#include "Platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>

namespace {

// Copies what the session now holds into AppState: the canonical id when known, the plan, and
// the quota when the session has one (an absent quota leaves the cached one).
void copyAccountState(AppState &appState, const AuthSession &session)
{
    if (const std::optional<QString> id = session.canonicalUserId())
        appState.setUserId(id);
    appState.setUserPlan(session.plan());
    if (const std::optional<UserQuota> quota = session.userQuota())
        appState.setUserQuota(quota);
}

// The detached step. It catches its own errors: a failed refresh leaves the values of the login
// answer in place and everything after it still runs.
QCoro::Task<void> refreshAfterSignIn(SignInAccounts accounts)
{
    if (accounts.authSession) {
        try {
            co_await accounts.authSession->refreshMe();
        } catch (...) {
        }
    }
    if (!accounts.authSession)
        co_return;
    if (accounts.appState)
        copyAccountState(*accounts.appState, *accounts.authSession);
    if (accounts.authManager)
        accounts.authManager->adoptFromSession(*accounts.authSession);
    NotificationCenter::defaultCenter().post(talwenUserSignedIn);
}

} // namespace

bool SignInCompletion::complete(const SignInAccounts &accounts, const AuthLoginResponse &response,
                                const std::optional<QString> &nameFallback)
{
    if (!accounts.authSession || !accounts.authSession->handleLoginResponse(response))
        return false;
    if (accounts.appState) {
        AppState &state = *accounts.appState;
        state.setIsAuthenticated(true);
        state.setUserId(response.userId);
        state.setUserEmail(response.primaryEmail);
        state.setUserName(response.displayName ? response.displayName : nameFallback);
        state.setUserPlan(accounts.authSession->plan());
        if (const std::optional<UserQuota> quota = accounts.authSession->userQuota())
            state.setUserQuota(quota);
    }
    // Started from the event loop, so that even a refresh that fails at once cannot post the
    // notification before the caller's callback has run.
    QTimer::singleShot(0, QCoreApplication::instance(), [accounts] { refreshAfterSignIn(accounts); });
    return true;
}

QString SignInCompletion::notAdoptedText() { return AuthError::invalidIdToken(std::nullopt).errorDescription(); }
