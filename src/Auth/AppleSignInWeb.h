#pragma once
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <functional>
#include <optional>

class SignInWindowPresenter;

// Sign in with Apple through the default browser. A flow opens Apple's authorization page; the
// product backend's callback page sends the browser on to "talwen-mac://apple-callback?…", which
// the URL router hands to handleCallback. At most one flow waits at a time; a newer start cancels
// the older one, and a flow with no matching callback ends after 120 s.
class AppleSignInWeb : public QObject {
    Q_OBJECT
public:
    struct Result {
        QString idToken;
        std::optional<QString> displayName;
    };

    static AppleSignInWeb &shared();

    // Returns when the flow ends; throws AppleSignInError.
    QCoro::Task<Result> startInternal();

    // Hands a URL to the waiting flow from the main thread's event loop. The raw text is used so
    // that the scheme and host are compared exactly as sent.
    static void handleCallback(const QString &rawUrl);

    // The authorization address for a state and nonce; nothing when the settings do not form one.
    static std::optional<QUrl> authorizationUrl(const QString &state, const QString &nonce);

    // Helpers of the flow, open to tests.
    static QString sha256Hex(const QString &text);
    static std::optional<QString> claim(const QString &idToken, const QString &name);
    static std::optional<QString> audClaim(const QString &idToken) { return claim(idToken, QStringLiteral("aud")); }
    static std::optional<QString> parseDisplayName(const std::optional<QString> &json);

    // What brings the application's windows to the front when a callback arrives; it must
    // outlive the flows (nullptr removes it).
    static void installPresenter(SignInWindowPresenter *presenter);

    // Test seam: how long a flow waits for its callback (120 s).
    static void setTimeoutForTesting(std::chrono::milliseconds timeout);

    ~AppleSignInWeb() override;

private:
    AppleSignInWeb();
    void handleCallbackInternal(const QString &rawUrl);

    struct Pending;
    std::unique_ptr<Pending> m_pending;
};
