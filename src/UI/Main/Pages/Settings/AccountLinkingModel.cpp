/*
 * Runs identity link and unlink as detached coroutines over a Backend of replaceable steps.
 * Missing steps default to the browser sign-in flows, the AuthSession and AuthEndpoint. Each
 * operation copies the backend and watches the model through a QPointer. The requests therefore
 * run to completion even if the model is destroyed mid-way; only the state writes through self are
 * skipped. Each setter emits changed only on a real change, and the view reads adding and
 * unbinding to disable its buttons.
 */
#include "UI/Main/Pages/Settings/AccountLinkingModel.h"

#include "Auth/AppleSignInError.h"
#include "Auth/AppleSignInWeb.h"
#include "Auth/AuthSession.h"
#include "Auth/GoogleSignIn.h"
#include "Network/AuthEndpoint.h"
#include "Network/AuthError.h"
#include "Network/ErrorDescription.h"
#include "UI/Main/Pages/Settings/SettingsPresentation.h"
#include "Utilities/DebugLog.h"
#include "Utilities/DetachedTask.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedError.h"

#include <utility>

namespace {

QCoro::Task<QString> identityTokenFromBrowser(AuthProvider provider)
{
    // Apple uses the web sign-in; every other provider takes the Google flow. beginAddIdentity
    // stops phone before this point.
    if (provider == AuthProvider::apple) {
        AppleSignInWeb::Result result = co_await AppleSignInWeb::shared().startInternal();
        co_return result.idToken;
    }
    // Google's flow checks its own state and PKCE: a redirect that is not this flow's ends it
    // with an error, before any identity token exists.
    GoogleSignIn::AuthResult result = co_await GoogleSignIn::signIn();
    co_return result.idToken;
}

QCoro::Task<QString> accessTokenOf(QPointer<AuthSession> session)
{
    // The session is watched by a QPointer, so a destroyed session yields missingToken when the
    // task is awaited, instead of a dangling call.
    if (!session)
        throw AuthError::plain(AuthError::Case::missingToken);
    QString token = co_await session->validAccessToken();
    co_return token;
}

QCoro::Task<void> refreshProfileOf(QPointer<AuthSession> session)
{
    // Without a session, this completes without doing anything.
    if (session)
        co_await session->refreshMe();
}

bool isAppleCancel(const std::exception_ptr &error)
{
    try {
        // The error is rethrown only to test its type. Any exception other than AppleSignInError
        // counts as "not a cancel".
        std::rethrow_exception(error);
    } catch (const AppleSignInError &e) {
        return e.errorCase() == AppleSignInError::Case::userCanceled;
    } catch (...) {
        return false;
    }
}

bool isIdentityConflict(const std::exception_ptr &error)
{
    try {
        // Same pattern: only an AuthError with identityAlreadyRegistered counts as a conflict.
        std::rethrow_exception(error);
    } catch (const AuthError &e) {
        return e.errorCase() == AuthError::Case::identityAlreadyRegistered;
    } catch (...) {
        return false;
    }
}

// The profile reload after a change; its failure leaves the list as it was.
QCoro::Task<> refreshIgnoringFailure(std::function<QCoro::Task<void>()> refreshMe)
{
    try {
        co_await refreshMe();
    } catch (...) {
        // The failure is only logged; no error line or state is touched.
        vlog(QStringLiteral("Settings: profile refresh after an identity change failed: ")
             + shortDescriptionForLog(std::current_exception()));
    }
}

} // namespace

AccountLinkingModel::AccountLinkingModel(AuthSession *authSession, Backend backend, QObject *parent)
    : QObject(parent), m_session(authSession), m_backend(std::move(backend))
{
    // The default steps capture a guarded session pointer, so they cannot dangle once the session
    // is gone.
    QPointer<AuthSession> session(authSession);
    // Only the steps left empty are filled, so a caller can replace any subset.
    if (!m_backend.identityToken)
        m_backend.identityToken = [](AuthProvider provider) { return identityTokenFromBrowser(provider); };
    if (!m_backend.accessToken)
        m_backend.accessToken = [session] { return accessTokenOf(session); };
    if (!m_backend.bind)
        m_backend.bind = [](QString token, BindRequestBody body) { return AuthEndpoint::bind(std::move(token), std::move(body)); };
    if (!m_backend.unbind)
        m_backend.unbind = [](QString token, AuthProvider provider, QString identifier) {
            return AuthEndpoint::unbind(std::move(token), provider, std::move(identifier));
        };
    if (!m_backend.refreshMe)
        m_backend.refreshMe = [session] { return refreshProfileOf(session); };
    if (authSession)
        connect(authSession, &AuthSession::linkedIdentitiesChanged, this, &AccountLinkingModel::identitiesChanged);
}

AccountLinkingModel::~AccountLinkingModel() = default;

QList<LinkedIdentity> AccountLinkingModel::identities() const
{
    return m_session ? m_session->linkedIdentities() : QList<LinkedIdentity>();
}

bool AccountLinkingModel::linkEnabled(AuthProvider provider) const
{
    // Linking is disabled while any add is running, not only one for the same provider, and for a
    // provider already in the list.
    return !m_adding && !SettingsPresentation::hasIdentity(identities(), AuthProviders::rawValue(provider));
}

bool AccountLinkingModel::unlinkEnabled() const
{
    // Example: with a single identity, unlinking is off, so the account always keeps at least one
    // way to sign in.
    return identities().size() >= 2 && !m_unbinding;
}

void AccountLinkingModel::startAddIdentity(AuthProvider provider)
{
    launchDetached(this, &AccountLinkingModel::beginAddIdentity, provider); // catches its own failures
}

void AccountLinkingModel::startUnbind(const LinkedIdentity &identity)
{
    launchDetached(this, &AccountLinkingModel::unbind, identity); // catches its own failures
}

QCoro::Task<> AccountLinkingModel::beginAddIdentity(AuthProvider provider)
{
    QPointer<AccountLinkingModel> self(this);
    // Copied: the steps go on with these should the model go away.
    const Backend backend = m_backend;
    // Clearing the red line here is what keeps an earlier error visible until the next attempt.
    setBindError(std::nullopt);
    setAdding(provider);
    // For phone, adding is set and then cleared, which emits changed twice and ends the flow.
    if (provider == AuthProvider::phone) {
        // Phone numbers are linked through the phone sheet.
        setAdding(std::nullopt);
        co_return;
    }

    QString idToken;
    try {
        // Each task is made in a statement of its own: no temporaries inside a co_await expression.
        QCoro::Task<QString> signIn = backend.identityToken(provider);
        idToken = co_await std::move(signIn);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        vlog(QStringLiteral("Settings: identity sign-in for linking ended: ") + shortDescriptionForLog(error));
        // The model may have been destroyed during the await, so state is written only through a
        // live self.
        if (self) {
            // Only an Apple cancellation stays silent; every other failure, a Google one included,
            // shows the red line.
            if (!isAppleCancel(error))
                self->setBindError(describeError(error));
            self->setAdding(std::nullopt);
        }
        co_return;
    }

    QString accessToken;
    try {
        QCoro::Task<QString> token = backend.accessToken();
        accessToken = co_await std::move(token);
    } catch (...) {
        if (self) {
            // Any token failure shows the not-signed-in message, whatever its cause.
            self->setBindError(L("settings.account.not_signed_in_period"));
            self->setAdding(std::nullopt);
        }
        co_return;
    }

    const BindRequestBody body = BindRequestBody::identityToken(AuthProviders::rawValue(provider), idToken);
    std::optional<BindResponse> response;
    std::exception_ptr failure;
    try {
        QCoro::Task<BindResponse> bind = backend.bind(accessToken, body);
        response = co_await std::move(bind);
    } catch (...) {
        failure = std::current_exception();
    }
    // A response with ok false is only logged: no red line and no profile reload.
    if (response) {
        if (response->ok)
        {
            // The reload uses the copied backend, so it still runs if the model is gone.
            QCoro::Task<> refresh = refreshIgnoringFailure(backend.refreshMe);
            co_await std::move(refresh);
        } else
            vlog(QStringLiteral("Settings: the backend did not link the identity (ok false)"));
    } else if (self) {
        // A conflict opens the alert instead of the red line. Both fields are written directly,
        // followed by one changed.
        if (isIdentityConflict(failure)) {
            self->m_conflictProvider = provider;
            self->m_showConflictAlert = true;
            Q_EMIT self->changed();
        } else {
            self->setBindError(describeError(failure));
        }
    }
    // Adding is cleared last, so the link buttons stay disabled through the profile reload.
    if (self)
        self->setAdding(std::nullopt);
}

QCoro::Task<> AccountLinkingModel::unbind(LinkedIdentity identity)
{
    QPointer<AccountLinkingModel> self(this);
    const Backend backend = m_backend;
    // Checked before the token: an identity we cannot name to the backend needs no token at all.
    const std::optional<AuthProvider> provider = AuthProviders::fromRawValue(identity.provider);
    // An identity whose provider string is unknown is skipped silently, with no error shown.
    if (!provider) {
        vlog(QStringLiteral("Settings: unlink skipped, the provider cannot be unlinked here"));
        co_return;
    }
    QString accessToken;
    try {
        QCoro::Task<QString> token = backend.accessToken();
        accessToken = co_await std::move(token);
    } catch (...) {
        // Unlike linking, a missing token here sets no error, and unbinding is never marked.
        vlog(QStringLiteral("Settings: unlink skipped, no valid access token"));
        co_return;
    }
    // Unbinding is marked only once a token is in hand, so the unlink button stays enabled while
    // the token is fetched.
    if (self)
        self->setUnbinding(*provider);

    std::exception_ptr failure;
    try {
        QCoro::Task<UnbindResponse> request = backend.unbind(accessToken, *provider, identity.identifier);
        // The response body is not read; success simply means the request did not throw.
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        QCoro::Task<> refresh = refreshIgnoringFailure(backend.refreshMe);
        co_await std::move(refresh);
    } else if (self)
        self->setBindError(describeError(failure));
    if (self)
        self->setUnbinding(std::nullopt);
}

void AccountLinkingModel::openPhoneSheet()
{
    // This refuses a second open, and refuses when phone is already linked or another add is
    // running.
    if (m_showPhoneSheet || !linkEnabled(AuthProvider::phone))
        return;
    m_showPhoneSheet = true;
    Q_EMIT changed();
}

void AccountLinkingModel::phoneSheetDone()
{
    if (m_showPhoneSheet) {
        m_showPhoneSheet = false;
        Q_EMIT changed();
    }
    // The profile is reloaded even when the sheet was not showing.
    refreshIgnoringFailure(m_backend.refreshMe); // fire and forget; catches its own failures
}

void AccountLinkingModel::acknowledgeConflict()
{
    // The provider is cleared before the flag, so listeners of either changed see both cleared;
    // changed is still emitted when the flag was already false.
    m_conflictProvider = std::nullopt;
    setShowLinkConflictAlert(false);
    Q_EMIT changed();
}

void AccountLinkingModel::setShowLinkConflictAlert(bool value)
{
    // Comparing first keeps changed from firing for repeated writes; the other setters below do
    // the same.
    if (value == m_showConflictAlert)
        return;
    m_showConflictAlert = value;
    Q_EMIT changed();
}

void AccountLinkingModel::setAdding(std::optional<AuthProvider> value)
{
    if (value == m_adding)
        return;
    m_adding = value;
    Q_EMIT changed();
}

void AccountLinkingModel::setBindError(std::optional<QString> value)
{
    if (value == m_bindError)
        return;
    m_bindError = std::move(value);
    Q_EMIT changed();
}

void AccountLinkingModel::setUnbinding(std::optional<AuthProvider> value)
{
    if (value == m_unbinding)
        return;
    m_unbinding = value;
    Q_EMIT changed();
}
