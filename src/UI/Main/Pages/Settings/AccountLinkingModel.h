#pragma once
#include "Network/AuthProvider.h"
#include "Network/BindRequestBody.h"
#include "Network/BindResponse.h"
#include "Network/LinkedIdentity.h"
#include "Network/UnbindResponse.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class AuthSession;

// What the manage-account sheet does, without a window: links an Apple or Google identity to the
// signed-in account (the provider's browser sign-in for an identity token, then "auth/bind"),
// unlinks one, and opens the phone sheet. After each change the profile is reloaded, and the list
// follows the account session. An identity registered to another account opens the conflict
// alert; any other failure is the red line, which stays until the next link attempt. Operations
// outlive the model: a link or unlink started before it goes completes its requests (bind or
// unbind, then the profile), and only its state changes are dropped. Main thread only.
class AccountLinkingModel final : public QObject {
    Q_OBJECT
public:
    // The outside steps; by default the sign-in flows, the account session and the account API.
    struct Backend {
        std::function<QCoro::Task<QString>(AuthProvider provider)> identityToken;
        std::function<QCoro::Task<QString>()> accessToken;
        std::function<QCoro::Task<BindResponse>(QString accessToken, BindRequestBody body)> bind;
        std::function<QCoro::Task<UnbindResponse>(QString accessToken, AuthProvider provider, QString identifier)> unbind;
        std::function<QCoro::Task<void>()> refreshMe;
    };

    explicit AccountLinkingModel(AuthSession *authSession, Backend backend = {}, QObject *parent = nullptr);
    ~AccountLinkingModel() override;

    std::optional<AuthProvider> addingIdentityProvider() const { return m_adding; }
    std::optional<QString> bindError() const { return m_bindError; }
    std::optional<AuthProvider> conflictProvider() const { return m_conflictProvider; }
    bool showLinkConflictAlert() const { return m_showConflictAlert; }
    std::optional<AuthProvider> unbindingProvider() const { return m_unbinding; }
    bool showBindPhoneSheet() const { return m_showPhoneSheet; }

    // The identities as the account session holds them (empty without one).
    QList<LinkedIdentity> identities() const;
    bool linkEnabled(AuthProvider provider) const;
    bool unlinkEnabled() const;

    QCoro::Task<> beginAddIdentity(AuthProvider provider);
    QCoro::Task<> unbind(LinkedIdentity identity);

    // The buttons: start the operation and return at once.
    void startAddIdentity(AuthProvider provider);
    void startUnbind(const LinkedIdentity &identity);
    // The phone link button.
    void openPhoneSheet();
    // The phone sheet's onDone: closes it and reloads the profile (a failure changes nothing).
    void phoneSheetDone();
    // The conflict alert's button, and its closing.
    void acknowledgeConflict();
    void setShowLinkConflictAlert(bool value);

Q_SIGNALS:
    // Any of the fields above changed.
    void changed();
    // The account session's identity list changed.
    void identitiesChanged();

private:
    void setAdding(std::optional<AuthProvider> value);
    void setBindError(std::optional<QString> value);
    void setUnbinding(std::optional<AuthProvider> value);

    QPointer<AuthSession> m_session;
    Backend m_backend;
    std::optional<AuthProvider> m_adding;
    std::optional<QString> m_bindError;
    std::optional<AuthProvider> m_conflictProvider;
    bool m_showConflictAlert = false;
    std::optional<AuthProvider> m_unbinding;
    bool m_showPhoneSheet = false;
};
