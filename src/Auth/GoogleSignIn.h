#pragma once
#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <optional>

// Google sign-in by the authorization-code flow for installed applications: a one-shot HTTP
// listener on 127.0.0.1 receives the browser's redirect, the code is exchanged at Google's token
// endpoint and the user's e-mail and name are read from the user-information endpoint. The
// redirect is tied to this sign-in by a random "state" and by PKCE (S256); the listener stops
// after 120 s. Nothing is kept afterwards: the Google tokens are not stored.
namespace GoogleSignIn {

struct AuthResult {
    QString email;
    std::optional<QString> name;
    QString idToken;
    QString accessToken;
    std::optional<QString> refreshToken;
};

struct TokenResponse {
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> idToken;
    QString tokenType;
    std::optional<std::int64_t> expiresIn;

    // Throws DecodingError.
    static TokenResponse fromJson(const QJsonValue &json);
};

struct UserInfoResponse {
    QString email;
    std::optional<QString> name;

    static UserInfoResponse fromJson(const QJsonValue &json);
};

// Throws GoogleSignInError, URLError (listener or transport), DecodingError (an answer of
// another shape, such as Google's error object).
QCoro::Task<AuthResult> signIn();

// The pieces of the flow, open to tests.
struct Pkce {
    QString verifier;
    QString challenge; // base64url(SHA-256(verifier)), no padding
    static Pkce generate();
};
// A fresh random text for "state" (URL-safe).
QString randomState();
QUrl buildAuthURL(const QString &redirectURI, const QString &state, const QString &codeChallenge);

struct ParsedRequest {
    bool readable = false;            // bytes arrived and were UTF-8: a page is sent
    std::optional<QString> code;      // the first "code" item's value
    std::optional<QString> state;     // the first "state" item's value
};
ParsedRequest parseRequest(const QByteArray &bytes);
// Whether a parsed request completes this sign-in: a code and exactly our state.
bool accepts(const ParsedRequest &request, const QString &expectedState);

extern const QByteArray successPage;
extern const QByteArray failurePage;
extern const QByteArray responseHead;

QByteArray tokenRequestBody(const QString &code, const QString &redirectURI, const QString &codeVerifier);
QCoro::Task<TokenResponse> exchangeCodeForTokens(QString code, QString redirectURI, QString codeVerifier);
QCoro::Task<UserInfoResponse> getUserInfo(QString accessToken);

inline constexpr std::chrono::milliseconds requestTimeout{60000};
// Test seams: how long the listener waits for the browser (120 s), and how long after it starts
// the browser is asked to open the page (0.1 s).
void setListenTimeoutForTesting(std::chrono::milliseconds timeout);

} // namespace GoogleSignIn
