#pragma once
// The identity providers' web endpoints, played on loopback. While it lives, Google's
// authorization, token and user-information addresses and Apple's authorization address point at
// it. The authorization pages themselves are not served: tests play the browser, reading the
// address the application opened and answering its redirect with `sendRaw`.
#include "fakes/FakeHttpServer.h"
#include "support/ScopedEnv.h"

#include <chrono>
#include <memory>
#include <vector>

namespace fakes {

class FakeIdentityProvider : public FakeHttpServer {
    Q_OBJECT
public:
    static constexpr const char *googleAuthPath = "/o/oauth2/v2/auth";
    static constexpr const char *googleTokenPath = "/token";
    static constexpr const char *googleUserInfoPath = "/oauth2/v2/userinfo";
    static constexpr const char *appleAuthPath = "/auth/authorize";

    explicit FakeIdentityProvider(QObject *parent = nullptr);
    ~FakeIdentityProvider() override;

    void answerTokens(ScriptedResponse response);
    void answerUserInfo(ScriptedResponse response);
    QList<RecordedRequest> tokenRequests() const { return requestsTo("POST", googleTokenPath); }
    QList<RecordedRequest> userInfoRequests() const { return requestsTo("GET", googleUserInfoPath); }

    // Connects to 127.0.0.1:`port`, sends `bytes` and returns all the peer answered before it
    // closed the connection (or the time ran out).
    static QByteArray sendRaw(quint16 port, const QByteArray &bytes,
                              std::chrono::milliseconds timeout = std::chrono::seconds{5});

private:
    std::vector<std::unique_ptr<testing_support::ScopedEnv>> m_addresses;
};

} // namespace fakes
