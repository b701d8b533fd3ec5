#include "Auth/AuthSession.h"

#include "Utilities/AppNotifications.h"
#include "Utilities/DebugLog.h"
#include "Network/AuthDateParser.h"
#include "Auth/TokenStorage.h"
#include "Network/AuthEndpoint.h"
#include "Network/AuthError.h"
#include "Utilities/LocalizedError.h"
#include "Network/URLError.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"

#include <QPointer>

#include <exception>

namespace {

const QString overrideKey = QStringLiteral("auth.displayNameOverride");

// A refresh is due when the access token has less than this left (or has run out).
constexpr qint64 refreshMarginMs = 60 * 1000;

QString describe(const std::exception &e)
{
    if (const auto *localized = dynamic_cast<const LocalizedError *>(&e))
        return localized->errorDescription();
    return QString::fromUtf8(e.what());
}

// The logout of a session that is already gone locally: nothing waits for it and its outcome
// does not matter.
QCoro::Task<void> logoutDetached(AuthTokens tokens)
{
    try {
        co_await AuthEndpoint::logout(tokens.accessToken, tokens.refreshToken);
    } catch (...) {
    }
}

// The failure of a request whose session ended or was replaced while it was under way (its answer
// is dropped). Signed out, the caller must sign in again; while a newer session is signed in, a
// "session rejected" failure would wrongly show the user as signed out, so the request reads as
// cancelled instead.
[[noreturn]] void throwForEndedSession(bool signedInNow)
{
    if (signedInNow)
        throw URLError(URLError::Code::cancelled);
    throw AuthError::plain(AuthError::Case::missingToken);
}

} // namespace

AuthSession::AuthSession(QObject *parent)
    : AccessTokenSource(parent)
{
    m_tokens = TokenStorage::load();

    QPointer<AuthSession> self(this);
    NotificationCenter::defaultCenter().addObserver(talwenUserSignedOut, this, [self](const QVariant &) {
        if (!self)
            return;
        [](QPointer<AuthSession> session) -> QCoro::Task<void> {
            if (session)
                co_await session->signOut();
        }(self);
    });
}

AuthSession::~AuthSession() = default;

void AuthSession::setClockForTesting(Clock clock) { m_clock = std::move(clock); }

QDateTime AuthSession::now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

void AuthSession::setTokens(const std::optional<AuthTokens> &value)
{
    if (m_tokens == value)
        return;
    const bool wasSignedIn = isSignedIn();
    m_tokens = value;
    Q_EMIT tokensChanged();
    if (wasSignedIn != isSignedIn())
        Q_EMIT isSignedInChanged();
}

void AuthSession::setCanonicalUserId(const std::optional<QString> &value)
{
    if (m_canonicalUserId == value)
        return;
    m_canonicalUserId = value;
    Q_EMIT canonicalUserIdChanged();
}

void AuthSession::setPrimaryEmail(const std::optional<QString> &value)
{
    if (m_primaryEmail == value)
        return;
    m_primaryEmail = value;
    Q_EMIT primaryEmailChanged();
}

void AuthSession::setDisplayName(const std::optional<QString> &value)
{
    if (m_displayName == value)
        return;
    m_displayName = value;
    Q_EMIT displayNameChanged();
}

void AuthSession::setPlan(UserPlan value)
{
    if (m_plan == value)
        return;
    m_plan = value;
    Q_EMIT planChanged();
}

void AuthSession::setLinkedIdentities(const QList<LinkedIdentity> &value)
{
    if (m_linkedIdentities == value)
        return;
    m_linkedIdentities = value;
    Q_EMIT linkedIdentitiesChanged();
}

void AuthSession::setUserQuota(const std::optional<UserQuota> &value)
{
    m_userQuota = value;
    Q_EMIT userQuotaChanged();
}

bool AuthSession::handleLoginResponse(const AuthLoginResponse &response)
{
    const std::optional<AuthTokens> tokens = response.toTokens();
    if (!tokens) {
        vlog(QStringLiteral("AuthSession: login response had unparseable expiry — ") + response.accessExpiresAt
             + QStringLiteral(" / ") + response.refreshExpiresAt);
        return false;
    }
    // A refresh still under way belongs to the session being replaced.
    startNewGeneration();
    TokenStorage::save(*tokens);
    setTokens(tokens);
    setCanonicalUserId(response.userId);
    setPrimaryEmail(response.primaryEmail);
    setDisplayName(response.displayName);
    setLinkedIdentities(response.linkedIdentities);
    if (response.plan) {
        if (const std::optional<UserPlan> plan = UserPlans::fromRawValue(*response.plan))
            setPlan(*plan);
        if (std::optional<UserQuota> quota = response.toUserQuota())
            setUserQuota(quota);
    }
    return true;
}

QCoro::Task<QString> AuthSession::validAccessToken()
{
    if (!m_tokens)
        throw AuthError::plain(AuthError::Case::missingToken);
    if (now().msecsTo(m_tokens->accessExpiresAt) < refreshMarginMs) {
        const AuthTokens fresh = co_await refreshAccess(*m_tokens);
        co_return fresh.accessToken;
    }
    // A copy: QCoro's return_value moves from any non-const lvalue it is given.
    const QString token = m_tokens->accessToken;
    co_return token;
}

QCoro::Task<AuthTokens> AuthSession::forceRefresh()
{
    if (!m_tokens)
        throw AuthError::plain(AuthError::Case::missingToken);
    co_return co_await refreshAccess(*m_tokens);
}

QCoro::Task<AuthTokens> AuthSession::refreshAccess(AuthTokens old)
{
    if (old.refreshExpiresAt <= now()) {
        clearLocally(QStringLiteral("refresh_token_hard_expired"));
        throw AuthError::plain(AuthError::Case::tokenExpired);
    }

    QPointer<AuthSession> self(this);
    const std::uint64_t generation = m_generation;
    // The answer only counts for the session it was asked for: after a sign-out, a clear or a new
    // sign-in it must neither bring tokens back nor clear the newer session.
    auto stale = [&] { return !self || self->m_generation != generation; };

    RefreshResponse answer;
    try {
        answer = co_await AuthEndpoint::refresh(old.refreshToken);
    } catch (const AuthError &e) {
        if (stale())
            throw;
        if (e.rejectsSession())
            clearLocally(QStringLiteral("refresh_rejected"));
        throw;
    }
    if (stale()) {
        vlog(QStringLiteral("AuthSession: dropping a refresh answer for a session that has ended"));
        throwForEndedSession(self && self->isSignedIn());
    }

    const std::optional<QDateTime> accessExpires = AuthDateParser::parse(answer.accessExpiresAt);
    if (!accessExpires)
        throw AuthError::decode(QStringLiteral("bad accessExpiresAt: ") + answer.accessExpiresAt);

    // The refresh token and its expiry never change through a refresh.
    const AuthTokens fresh{answer.accessToken, old.refreshToken, *accessExpires, old.refreshExpiresAt};
    TokenStorage::updateAccess(fresh.accessToken, fresh.accessExpiresAt);
    setTokens(fresh);
    co_return fresh;
}

QCoro::Task<void> AuthSession::refreshMe()
{
    QPointer<AuthSession> self(this);
    const QString token = co_await validAccessToken();
    if (!self)
        throw AuthError::plain(AuthError::Case::missingToken);
    const std::uint64_t generation = m_generation;
    const MeResponse me = co_await AuthEndpoint::me(token);
    if (!self || self->m_generation != generation) {
        // The profile of a session that ended meanwhile must not reappear on a signed-out one.
        throwForEndedSession(self && self->isSignedIn());
    }
    setCanonicalUserId(me.userId);
    setPrimaryEmail(me.primaryEmail);
    setDisplayName(me.displayName);
    setPlan(UserPlans::fromRawValue(me.plan).value_or(UserPlan::free));
    setLinkedIdentities(me.linkedIdentities);
    setUserQuota(me.toUserQuota());
}

QCoro::Task<void> AuthSession::signOut()
{
    QPointer<AuthSession> self(this);
    if (m_tokens) {
        const AuthTokens tokens = *m_tokens;
        // Refreshes still under way must not store tokens of the session being signed out.
        startNewGeneration();
        const std::uint64_t generation = m_generation;
        try {
            co_await AuthEndpoint::logout(tokens.accessToken, tokens.refreshToken);
        } catch (const std::exception &e) {
            vlog(QStringLiteral("AuthSession: /auth/logout failed (clearing local anyway): ") + describe(e));
        }
        if (!self)
            co_return;
        // A sign-in completed while the logout was under way is a new session: keep it.
        if (self->m_generation != generation && self->m_tokens && *self->m_tokens != tokens)
            co_return;
    }
    self->clearLocally(QStringLiteral("user_signed_out"));
}

void AuthSession::clearLocally(const QString &reason)
{
    vlog(QStringLiteral("AuthSession: clearing local state — ") + reason);
    startNewGeneration();
    TokenStorage::clear();
    setTokens(std::nullopt);
    setCanonicalUserId(std::nullopt);
    setPrimaryEmail(std::nullopt);
    setDisplayName(std::nullopt);
    setPlan(UserPlan::free);
    setLinkedIdentities({});
    setUserQuota(std::nullopt);
}

void AuthSession::fireAndForgetSignOut()
{
    if (const std::optional<AuthTokens> tokens = TokenStorage::load())
        logoutDetached(*tokens);
    TokenStorage::clear();
    NotificationCenter::defaultCenter().post(talwenUserSignedOut);
}

std::optional<QString> AuthSession::displayNameOverride() { return displayNameOverride(UserDefaults::standard()); }

void AuthSession::setDisplayNameOverride(const std::optional<QString> &name)
{
    setDisplayNameOverride(name, UserDefaults::standard());
}

std::optional<QString> AuthSession::displayNameOverride(const UserDefaults &defaults)
{
    return defaults.stringValue(overrideKey);
}

void AuthSession::setDisplayNameOverride(const std::optional<QString> &name, UserDefaults &defaults)
{
    if (name && !name->isEmpty())
        defaults.setString(overrideKey, *name);
    else
        defaults.remove(overrideKey);
}
