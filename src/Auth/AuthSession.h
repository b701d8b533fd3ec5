#pragma once
#include "Network/AuthTokens.h"
#include "Models/UserPlan.h"
#include "Models/UserQuota.h"
#include "Network/AccessTokenSource.h"
#include "Network/AuthLoginResponse.h"
#include "Network/LinkedIdentity.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

class UserDefaults;

// The signed-in backend session: the token pair (kept fresh, persisted through TokenStorage and
// never shown or logged) and the account's profile, plan, identities and quota as the backend
// last reported them. One instance per process, used on the main thread. Assigning a field its
// current value notifies nobody, except userQuota, which notifies on every assignment.
class AuthSession : public AccessTokenSource {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)

public:
    using Clock = std::function<QDateTime()>;

    // Loads the token pair from the keychain and starts observing talwenUserSignedOut.
    explicit AuthSession(QObject *parent = nullptr);
    ~AuthSession() override;

    std::optional<AuthTokens> tokens() const { return m_tokens; }
    std::optional<QString> canonicalUserId() const { return m_canonicalUserId; }
    void setCanonicalUserId(const std::optional<QString> &value);
    std::optional<QString> primaryEmail() const { return m_primaryEmail; }
    void setPrimaryEmail(const std::optional<QString> &value);
    std::optional<QString> displayName() const { return m_displayName; }
    void setDisplayName(const std::optional<QString> &value);
    UserPlan plan() const { return m_plan; }
    void setPlan(UserPlan value);
    QList<LinkedIdentity> linkedIdentities() const { return m_linkedIdentities; }
    void setLinkedIdentities(const QList<LinkedIdentity> &value);
    std::optional<UserQuota> userQuota() const { return m_userQuota; }
    void setUserQuota(const std::optional<UserQuota> &value); // always notifies

    // Tokens are held, whatever their dates.
    bool isSignedIn() const { return m_tokens.has_value(); }

    // Reloads profile, plan, identities and quota. Throws what validAccessToken() or the profile
    // request throws; nothing changes on failure.
    QCoro::Task<void> refreshMe();
    // Adopts a sign-in answer and returns true; an answer whose expiry texts do not parse changes
    // nothing and returns false, so that a sign-in does not go on as if it had succeeded.
    bool handleLoginResponse(const AuthLoginResponse &response);
    // The access token to send, refreshed first when it expires within 60 s. Throws
    // AuthError::missingToken when signed out, or the refresh's failure.
    QCoro::Task<QString> validAccessToken() override;
    // Refreshes whatever the access token's expiry.
    QCoro::Task<AuthTokens> forceRefresh() override;
    // Tells the backend (failures only logged), then clears the local state. Never throws.
    QCoro::Task<void> signOut();
    void clearLocally(const QString &reason);

    // The sidebar's sign-out: logs out the keychain's tokens in the background, deletes them and
    // posts talwenUserSignedOut, whose observer then signs the session out.
    static void fireAndForgetSignOut();

    // The user's own display name, kept in the user defaults ("auth.displayNameOverride");
    // nothing or the empty text removes it.
    static std::optional<QString> displayNameOverride();
    static void setDisplayNameOverride(const std::optional<QString> &name);
    static std::optional<QString> displayNameOverride(const UserDefaults &defaults);
    static void setDisplayNameOverride(const std::optional<QString> &name, UserDefaults &defaults);

    // Test seam: the clock the expiry rules read (UTC now by default).
    void setClockForTesting(Clock clock);

Q_SIGNALS:
    void tokensChanged();
    void canonicalUserIdChanged();
    void primaryEmailChanged();
    void displayNameChanged();
    void planChanged();
    void linkedIdentitiesChanged();
    void userQuotaChanged();
    void isSignedInChanged();

private:
    QCoro::Task<AuthTokens> refreshAccess(AuthTokens old);
    void setTokens(const std::optional<AuthTokens> &value);
    // A new generation starts whenever the held session ends or is replaced (sign-out, clear,
    // new sign-in): answers to requests of an older generation are dropped.
    void startNewGeneration() { ++m_generation; }
    QDateTime now() const;

    std::optional<AuthTokens> m_tokens;
    std::optional<QString> m_canonicalUserId;
    std::optional<QString> m_primaryEmail;
    std::optional<QString> m_displayName;
    UserPlan m_plan = UserPlan::free;
    QList<LinkedIdentity> m_linkedIdentities;
    std::optional<UserQuota> m_userQuota;
    std::uint64_t m_generation = 0;
    Clock m_clock;
};
