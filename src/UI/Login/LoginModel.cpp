/*
 * Drives the sign-in page's state and runs one Apple or Google attempt at a time. start marks the
 * provider as in flight and launches the coroutine runAttempt without awaiting it. runAttempt gets
 * an ID token from the provider, verifies it with the backend through completeLogin, runs the host
 * callback, reports any failure and clears the in-flight state. The coroutine holds only a
 * QPointer and its own copy of the accounts struct, so it keeps running after the page lets go;
 * release and finishAttempt between them delete the model once no attempt runs. Each setter emits
 * its signal only when the value really changes.
 */
#include "UI/Login/LoginModel.h"

#include "App/AppState.h"
#include "Utilities/DebugLog.h"
#include "Auth/AppleSignInError.h"
#include "Auth/AppleSignInWeb.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Auth/GoogleSignIn.h"
#include "Network/AuthEndpoint.h"
#include "Network/AuthError.h"
#include "Network/AuthLoginResponse.h"
#include "Network/ErrorDescription.h"
#include "Utilities/LocalizedError.h"
#include "Utilities/L10n.h"

namespace {

// The failure's own user text.
QString userTextOf(const std::exception_ptr &error)
{
    // Rethrowing is how the type held in an exception_ptr is examined; the first handler catches
    // any LocalizedError subclass.
    try {
        std::rethrow_exception(error);
    } catch (const LocalizedError &e) {
        return e.errorDescription();
    } catch (...) {
        // Every failure of these flows is one of our error types; anything else gets a neutral
        // text rather than a C++ message.
        return AuthError::network(QStringLiteral("unexpected error")).errorDescription();
    }
}

bool isAppleCancel(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppleSignInError &e) {
        // Only the user-cancel case counts as a cancel; any other Apple error, and any other
        // exception type, is reported.
        return e.errorCase() == AppleSignInError::Case::userCanceled;
    } catch (...) {
        return false;
    }
}

} // namespace

LoginModel::LoginModel(AppState &appState, AuthSession &authSession, AuthManager &authManager,
                       std::function<void()> onSignedIn, QObject *parent)
    : QObject(parent)
    , m_accounts{&appState, &authSession, &authManager}
    , m_onSignedIn(std::move(onSignedIn))
{
}

LoginModel::~LoginModel() = default;

void LoginModel::signInWithApple() { start(AuthInFlight::apple); }

void LoginModel::signInWithGoogle() { start(AuthInFlight::google); }

void LoginModel::start(AuthInFlight provider)
{
    // A second click during an attempt is dropped, and a released model starts nothing.
    if (m_inFlight != AuthInFlight::none || m_released)
        return;
    // The previous failure's text is cleared before the new in-flight state is shown.
    setErrorMessage(std::nullopt);
    setInFlight(provider);
    // The returned task is not awaited: the attempt runs on its own and reaches the model only
    // through the QPointer.
    runAttempt(QPointer<LoginModel>(this), m_accounts, provider);
}

QCoro::Task<LoginModel::ProviderIdentity> LoginModel::appleIdentity()
{
    const AppleSignInWeb::Result result = co_await AppleSignInWeb::shared().startInternal();
    ProviderIdentity identity;
    identity.idToken = result.idToken;
    identity.displayName = result.displayName;
    co_return identity;
}

QCoro::Task<LoginModel::ProviderIdentity> LoginModel::googleIdentity()
{
    const GoogleSignIn::AuthResult result = co_await GoogleSignIn::signIn();
    // The Google e-mail is not handed on: only the token and the name.
    ProviderIdentity identity;
    identity.idToken = result.idToken;
    identity.displayName = result.name;
    co_return identity;
}

QCoro::Task<void> LoginModel::completeLogin(SignInAccounts accounts, AuthProvider provider, QString idToken,
                                            std::optional<QString> displayName)
{
    const AuthLoginResponse response = co_await AuthEndpoint::verifyLogin(provider, idToken, displayName);
    // complete returns false when the session did not take the answer, and that becomes the same
    // invalid-token failure the caller sees for a rejected token.
    if (!SignInCompletion::complete(accounts, response, displayName))
        throw AuthError::invalidIdToken(std::nullopt);
}

QCoro::Task<void> LoginModel::runAttempt(QPointer<LoginModel> self, SignInAccounts accounts, AuthInFlight provider)
{
    std::exception_ptr failure;
    // A failure in either provider step or in the verification lands in the catch below;
    // runOnSignedIn is reached only when all of them succeed.
    try {
        ProviderIdentity identity;
        if (provider == AuthInFlight::apple)
            identity = co_await appleIdentity();
        else
            identity = co_await googleIdentity();
        const AuthProvider wire = provider == AuthInFlight::apple ? AuthProvider::apple : AuthProvider::google;
        co_await completeLogin(accounts, wire, identity.idToken, identity.displayName);
        // self is checked after the awaits, as the model may be gone by the time they finish.
        if (self)
            self->runOnSignedIn();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reportFailure(self, provider, failure);
    // When the model still exists, finishAttempt runs after success and failure alike, so inFlight
    // goes back to none.
    if (self)
        self->finishAttempt();
}

void LoginModel::reportFailure(QPointer<LoginModel> self, AuthInFlight provider, const std::exception_ptr &error)
{
    // A newer Apple attempt replaced this one: nothing to show, nothing to log.
    if (provider == AuthInFlight::apple && isAppleCancel(error))
        return;
    // The log line is written even when the model is gone; only the on-screen text needs the
    // model.
    if (self)
        self->setErrorMessage(userTextOf(error));
    const QString prefix = provider == AuthInFlight::apple ? QStringLiteral("LoginView: Apple sign in failed: ")
                                                           : QStringLiteral("LoginView: Google sign in failed: ");
    vlog(prefix + shortDescriptionForLog(error));
}

void LoginModel::finishAttempt()
{
    setInFlight(AuthInFlight::none);
    // A model released during the attempt deletes itself here, now that the attempt has ended.
    if (m_released)
        deleteLater();
}

void LoginModel::runOnSignedIn()
{
    if (m_onSignedIn)
        m_onSignedIn();
}

void LoginModel::phoneSignedIn() { runOnSignedIn(); }

void LoginModel::release()
{
    if (m_released)
        return;
    m_released = true;
    m_onSignedIn = nullptr;
    // While an attempt runs, deletion waits: m_released makes finishAttempt do it.
    if (!isAttemptRunning())
        deleteLater();
}

void LoginModel::setInFlight(AuthInFlight value)
{
    // An unchanged value emits nothing, so the page does not render again; the other setters
    // follow the same rule.
    if (m_inFlight == value)
        return;
    m_inFlight = value;
    Q_EMIT inFlightChanged();
}

void LoginModel::setErrorMessage(const std::optional<QString> &value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}

void LoginModel::setComingSoonProvider(std::optional<ComingSoon> value)
{
    if (m_comingSoonProvider == value)
        return;
    m_comingSoonProvider = value;
    Q_EMIT comingSoonProviderChanged();
}

void LoginModel::setShowingPhoneSheet(bool value)
{
    if (m_showingPhoneSheet == value)
        return;
    m_showingPhoneSheet = value;
    Q_EMIT showingPhoneSheetChanged();
}

QString LoginModel::appleButtonText(AuthInFlight inFlight)
{
    return inFlight == AuthInFlight::apple ? L("login.signing_in") : L("login.continue.apple");
}

QString LoginModel::googleButtonText(AuthInFlight inFlight)
{
    return inFlight == AuthInFlight::google ? L("login.signing_in") : L("login.continue.google");
}

QString LoginModel::rawValue(ComingSoon provider)
{
    // ComingSoon has a single value, so every provider gets the one name returned below.
    switch (provider) {
    case ComingSoon::wechat:
        break;
    }
    return QStringLiteral("微信");
}

QString LoginModel::comingSoonTitle() { return L("中国大陆版即将上线"); }

QString LoginModel::comingSoonMessage(ComingSoon provider)
{
    // The message is the provider's name followed by the localized sentence.
    return rawValue(provider) + L("登录将在中国大陆版上线时启用。\n现在请先用 Apple、Google 或手机号登录。");
}
