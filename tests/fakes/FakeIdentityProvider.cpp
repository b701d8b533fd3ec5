/*
 * Points the application's identity-provider endpoint addresses at this server for as long as it
 * lives, and scripts the token and user-information answers. sendRaw acts as a browser against any
 * local port.
 */
#include "fakes/FakeIdentityProvider.h"

#include "support/RunSync.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace fakes {

FakeIdentityProvider::FakeIdentityProvider(QObject *parent)
    : FakeHttpServer(parent)
{
    const QByteArray base = baseUrl().toEncoded();
    // Each ScopedEnv sets one environment variable to this server's base URL plus a path.
    // m_addresses keeps them alive, so the variables hold until destruction.
    auto point = [this](const char *name, const QByteArray &value) {
        m_addresses.push_back(std::make_unique<testing_support::ScopedEnv>(name, value));
    };
    point("TALWEN_GOOGLE_AUTH_URL", base + googleAuthPath);
    point("TALWEN_GOOGLE_TOKEN_URL", base + googleTokenPath);
    point("TALWEN_GOOGLE_USERINFO_URL", base + googleUserInfoPath);
    point("TALWEN_APPLE_AUTH_URL", base + appleAuthPath);
}

FakeIdentityProvider::~FakeIdentityProvider() = default;

void FakeIdentityProvider::answerTokens(ScriptedResponse response)
{
    route("POST", googleTokenPath, std::move(response));
}

void FakeIdentityProvider::answerUserInfo(ScriptedResponse response)
{
    route("GET", googleUserInfoPath, std::move(response));
}

QByteArray FakeIdentityProvider::sendRaw(quint16 port, const QByteArray &bytes, std::chrono::milliseconds timeout)
{
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // If the connection never opens in time, the result is empty.
    if (!testing_support::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, timeout))
        return received;
    socket.write(bytes);
    // Waits for the peer to close, so the result holds its full answer. On timeout, the part
    // received so far is still returned.
    testing_support::waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeout);
    received += socket.readAll();
    return received;
}

} // namespace fakes
