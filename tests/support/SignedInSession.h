#pragma once
// A real account session that is signed in from the start: an in-memory keychain holding a token
// pair valid for decades, and an AuthSession created over it. Its bearer requests go to the
// product backend's address (a loopback fake); a forced refresh goes to that fake's
// "/auth/refresh" route, which the test scripts with answerRefresh().
#include "Auth/AuthSession.h"
#include "Auth/TokenStorage.h"
#include "Network/AuthLoginResponse.h"

#include "fakes/FakeHttpServer.h"
#include "support/MemorySecureStore.h"

#include <QJsonObject>

#include <memory>

namespace testing_support {

class SignedInSession {
public:
    // Far enough ahead that no test ever sees the tokens near their expiry.
    static inline const QString farFuture = QStringLiteral("2099-01-01T00:00:00.000Z");

    explicit SignedInSession(const QString &accessToken, const QString &refreshToken = QStringLiteral("refresh-token"))
    {
        const QDateTime expiry = QDateTime::fromString(farFuture, Qt::ISODateWithMs);
        TokenStorage::save(AuthTokens{accessToken, refreshToken, expiry, expiry});
        m_session = std::make_unique<AuthSession>();
    }

    AuthSession *get() const { return m_session.get(); }
    AuthSession *operator->() const { return m_session.get(); }
    AuthSession &operator*() const { return *m_session; }

    // Signs out on this machine only, as a rejected session does; nothing is sent.
    void signOut() { m_session->clearLocally(QStringLiteral("test_sign_out")); }

    // Signs in again as `userId` with a new token pair, as after a completed sign-in.
    void signIn(const QString &accessToken, const QString &userId = QStringLiteral("user-1"),
                const QString &refreshToken = QStringLiteral("refresh-token"))
    {
        AuthLoginResponse login;
        login.userId = userId;
        login.accessToken = accessToken;
        login.refreshToken = refreshToken;
        login.accessExpiresAt = farFuture;
        login.refreshExpiresAt = farFuture;
        m_session->handleLoginResponse(login);
    }

    // The answer of the fake backend's "POST /auth/refresh": a new access token.
    static void answerRefresh(fakes::FakeHttpServer &backend, const QString &newAccessToken)
    {
        backend.route("POST", "/auth/refresh",
                      fakes::ScriptedResponse::json(200, QJsonObject{{QStringLiteral("accessToken"), newAccessToken},
                                                                     {QStringLiteral("accessExpiresAt"), farFuture}}));
    }
    static int refreshCount(const fakes::FakeHttpServer &backend)
    {
        return backend.requestsTo("POST", "/auth/refresh").size();
    }

private:
    // Declared first: the session reads its tokens from this store when it is made.
    MemorySecureStore m_store;
    std::unique_ptr<AuthSession> m_session;
};

} // namespace testing_support
