#pragma once
#include "Network/AuthProvider.h"
#include "UI/Login/SignInCompletion.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class AppState;
class AuthManager;
class AuthSession;

// The state and the provider attempts of the sign-in page. The page renders it and forwards its
// clicks; tests drive it without a window.
//
// An attempt is not tied to the page: once the page lets go of its model (release), the model
// stays alive until its attempt has ended, so that the sign-in still completes, and then deletes
// itself. The host's callback is dropped at release, as the host may be gone by then.
class LoginModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(AuthInFlight inFlight READ inFlight NOTIFY inFlightChanged)
    Q_PROPERTY(bool showingPhoneSheet READ showingPhoneSheet NOTIFY showingPhoneSheetChanged)

public:
    // Which provider flow runs. The phone flow keeps its own busy flag in its sheet.
    enum class AuthInFlight { none, apple, google };
    Q_ENUM(AuthInFlight)
    // A sign-in method that is announced but not offered yet.
    enum class ComingSoon { wechat };
    Q_ENUM(ComingSoon)

    LoginModel(AppState &appState, AuthSession &authSession, AuthManager &authManager,
               std::function<void()> onSignedIn, QObject *parent = nullptr);
    ~LoginModel() override;

    AuthInFlight inFlight() const { return m_inFlight; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    std::optional<ComingSoon> comingSoonProvider() const { return m_comingSoonProvider; }
    bool showingPhoneSheet() const { return m_showingPhoneSheet; }
    const SignInAccounts &accounts() const { return m_accounts; }

    // The button actions. A provider attempt does not start while another one runs.
    void signInWithApple();
    void signInWithGoogle();
    void chooseWeChat() { setComingSoonProvider(ComingSoon::wechat); }
    void dismissComingSoon() { setComingSoonProvider(std::nullopt); }
    void openPhoneSheet() { setShowingPhoneSheet(true); }
    // The phone sheet's onDone.
    void phoneSheetDone() { setShowingPhoneSheet(false); }
    // The phone sheet signed the user in: the host's callback runs as after Apple or Google, so
    // that a host closing its own sheet from it closes it after a phone sign-in too.
    void phoneSignedIn();

    // Shows a state without running anything, for the snapshot tool's pictures of the page.
    void showStateForPreview(AuthInFlight inFlight, const std::optional<QString> &errorMessage)
    {
        setInFlight(inFlight);
        setErrorMessage(errorMessage);
    }

    // The page is going away: the model deletes itself now, or when its attempt has ended.
    void release();
    bool isAttemptRunning() const { return m_inFlight != AuthInFlight::none; }

    // What the page shows for a state (tested by tables).
    static QString appleButtonText(AuthInFlight inFlight);
    static QString googleButtonText(AuthInFlight inFlight);
    static bool providerButtonsEnabled(AuthInFlight inFlight) { return inFlight == AuthInFlight::none; }
    static QString rawValue(ComingSoon provider);
    static QString comingSoonTitle();
    static QString comingSoonMessage(ComingSoon provider);

Q_SIGNALS:
    void inFlightChanged();
    void errorMessageChanged();
    void comingSoonProviderChanged();
    void showingPhoneSheetChanged();

private:
    struct ProviderIdentity {
        QString idToken;
        std::optional<QString> displayName;
    };
    static QCoro::Task<ProviderIdentity> appleIdentity();
    static QCoro::Task<ProviderIdentity> googleIdentity();
    static QCoro::Task<void> runAttempt(QPointer<LoginModel> self, SignInAccounts accounts, AuthInFlight provider);
    // Verifies the provider's token with the backend and completes the sign-in; throws the
    // verification's failure, or AuthError::invalidIdToken when the session did not adopt the
    // answer. Nothing local changes on failure.
    static QCoro::Task<void> completeLogin(SignInAccounts accounts, AuthProvider provider, QString idToken,
                                           std::optional<QString> displayName);
    static void reportFailure(QPointer<LoginModel> self, AuthInFlight provider, const std::exception_ptr &error);

    void start(AuthInFlight provider);
    void finishAttempt();
    void runOnSignedIn();
    void setInFlight(AuthInFlight value);
    void setErrorMessage(const std::optional<QString> &value);
    void setComingSoonProvider(std::optional<ComingSoon> value);
    void setShowingPhoneSheet(bool value);

    SignInAccounts m_accounts;
    std::function<void()> m_onSignedIn;
    AuthInFlight m_inFlight = AuthInFlight::none;
    std::optional<QString> m_errorMessage;
    std::optional<ComingSoon> m_comingSoonProvider;
    bool m_showingPhoneSheet = false;
    bool m_released = false;
};
