#pragma once
// Shared pieces of the sign-in tests: the three shared account objects over an in-memory keychain
// and scratch settings, the fake product backend with scripted login answers, a fake browser for
// the Apple and Google flows, and the list of secrets that must never reach the debug log.
#include "Utilities/AppNotifications.h"
#include "App/AppState.h"
#include "support/WiredAppState.h"
#include "Utilities/DebugLog.h"
#include "Auth/AppleSignInWeb.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UrlOpener.h"
#include "Platform/UserDefaults.h"
#include "Utilities/BuildSettings.h"

#include "fakes/FakeIdentityProvider.h"
#include "fakes/FakeProductBackend.h"
#include "support/MemorySecureStore.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <functional>
#include <memory>

namespace login_testing {

using fakes::ScriptedResponse;
using namespace std::chrono_literals;

inline const QString farFuture = QStringLiteral("2099-01-01T00:00:00.000Z");

// Every credential the sign-in tests send or receive; none may ever appear in the debug log.
inline const QStringList secretTexts{
    QStringLiteral("answer-access-token"), QStringLiteral("answer-refresh-token"), QStringLiteral("apple-id-token-claims"),
    QStringLiteral("g-id-token"),          QStringLiteral("g-access-token"),       QStringLiteral("g-refresh-token"),
    QStringLiteral("g-auth-code"),         QStringLiteral("493817"),               QStringLiteral("nonce="),
    QStringLiteral("state="),              QStringLiteral("code=")};

inline QString logText()
{
    QFile file(debugLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// A login answer (verify-login and login-sms) valid for decades, for `userId`.
inline QJsonObject loginAnswer(const QString &userId = QStringLiteral("answer-user"))
{
    return QJsonObject{{QStringLiteral("userId"), userId},
                       {QStringLiteral("linkedIdentities"), QJsonArray()},
                       {QStringLiteral("accessToken"), QStringLiteral("answer-access-token")},
                       {QStringLiteral("refreshToken"), QStringLiteral("answer-refresh-token")},
                       {QStringLiteral("accessExpiresAt"), farFuture},
                       {QStringLiteral("refreshExpiresAt"), farFuture}};
}

// The same with a plan and the quota fields.
inline QJsonObject loginAnswerWithQuota(const QString &userId = QStringLiteral("answer-user"))
{
    QJsonObject answer = loginAnswer(userId);
    answer.insert(QStringLiteral("plan"), QStringLiteral("pro"));
    answer.insert(QStringLiteral("monthlySeconds"), 3600);
    answer.insert(QStringLiteral("totalSeconds"), 7200);
    answer.insert(QStringLiteral("monthKey"), QStringLiteral("2026-12"));
    answer.insert(QStringLiteral("modeSeconds"),
                  QJsonObject{{QStringLiteral("direct"), 1}, {QStringLiteral("translate"), 2}, {QStringLiteral("polish"), 3}});
    return answer;
}

// A profile answer of auth/me for the canonical id.
inline QJsonObject meAnswer(const QString &userId = QStringLiteral("canonical-user"))
{
    return QJsonObject{{QStringLiteral("userId"), userId},
                       {QStringLiteral("primaryEmail"), QStringLiteral("ann@example.com")},
                       {QStringLiteral("displayName"), QStringLiteral("Ann")},
                       {QStringLiteral("plan"), QStringLiteral("plus")},
                       {QStringLiteral("monthlySeconds"), 60},
                       {QStringLiteral("modeSeconds"), QJsonObject{{QStringLiteral("direct"), 1},
                                                                   {QStringLiteral("translate"), 2},
                                                                   {QStringLiteral("polish"), 3}}},
                       {QStringLiteral("monthKey"), QStringLiteral("2026-12")},
                       {QStringLiteral("totalSeconds"), 120},
                       {QStringLiteral("linkedIdentities"), QJsonArray()}};
}

// Counts talwenUserSignedIn while it lives.
class SignedInCounter : public QObject {
public:
    SignedInCounter()
    {
        NotificationCenter::defaultCenter().addObserver(talwenUserSignedIn, this, [this](const QVariant &) { ++count; });
    }
    int count = 0;
};

// The three shared account objects of a signed-out application, on scratch settings and an
// in-memory keychain, with the fake backend behind them.
class AccountsFixture : public ::testing::Test {
public:
    void TearDown() override
    {
        const QString log = logText();
        for (const QString &secret : secretTexts)
            EXPECT_FALSE(log.contains(secret)) << "the log carries " << secret.toStdString();
        for (const QString &secret : extraSecrets)
            EXPECT_FALSE(log.contains(secret)) << "the log carries " << secret.toStdString();
        // No address with a query: "?name=value".
        const QRegularExpressionMatch query = QRegularExpression(QStringLiteral("\\?[A-Za-z_]+=")).match(log);
        EXPECT_FALSE(query.hasMatch()) << query.captured().toStdString();
    }

    // Credentials made during a test (an Apple identity token) that the log must not carry.
    QStringList extraSecrets;

    QString defaultsPath() const { return dir.filePath(QStringLiteral("defaults.json")); }

    QTemporaryDir dir;
    MemorySecureStore store;
    UserDefaults defaults{defaultsPath()};
    fakes::FakeProductBackend backend;
    std::unique_ptr<AppState> appState = std::make_unique<testing_support::WiredAppState>(defaults);
    std::unique_ptr<AuthSession> authSession = std::make_unique<AuthSession>();
    std::unique_ptr<AuthManager> authManager = std::make_unique<AuthManager>(defaults);
    SignedInCounter signedInPosts;
};

// Plays the browser of the Apple and Google flows. For Apple it remembers the opened address and
// answers with the application's callback when asked; for Google it follows the redirect to the
// loopback listener with a code, once the test lets it.
class FakeBrowser final : public UrlOpener {
public:
    FakeBrowser() { UrlOpener::setShared(this); }
    ~FakeBrowser() override { UrlOpener::setShared(nullptr); }

    bool open(const QUrl &url) override
    {
        opened.append(url);
        if (url.path().endsWith(QLatin1String(fakes::FakeIdentityProvider::googleAuthPath)) && googleRedirects) {
            QTimer::singleShot(0, [url] { redirectGoogle(url); });
        }
        return true;
    }

    // The Google listener gets the browser's redirect with a code and the flow's state.
    static void redirectGoogle(const QUrl &url)
    {
        const QUrlQuery query(url);
        const int port = QUrl(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port();
        const QByteArray state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toLatin1();
        fakes::FakeIdentityProvider::sendRaw(quint16(port), "GET /?code=g-auth-code&state=" + state
                                                                + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }

    // The state and nonce of the last Apple flow opened.
    QString appleState() const { return QUrlQuery(opened.last()).queryItemValue(QStringLiteral("state")); }
    QString appleNonce() const { return QUrlQuery(opened.last()).queryItemValue(QStringLiteral("nonce")); }

    // Ends the last Apple flow with a callback carrying a good identity token and `userJson`.
    void answerApple(const QString &userJson = {}) const
    {
        QString query = QStringLiteral("state=") + appleState() + QStringLiteral("&id_token=") + appleToken(appleNonce());
        if (!userJson.isEmpty())
            query += QStringLiteral("&user=") + QString::fromLatin1(QUrl::toPercentEncoding(userJson));
        AppleSignInWeb::handleCallback(QStringLiteral("talwen-mac://apple-callback?") + query);
    }
    // A callback whose state is not the flow's.
    void answerAppleWithWrongState() const
    {
        AppleSignInWeb::handleCallback(QStringLiteral("talwen-mac://apple-callback?state=not-the-state&id_token=")
                                       + appleToken(appleNonce()));
    }

    static QString appleToken(const QString &nonce)
    {
        auto b64 = [](const QByteArray &bytes) {
            return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        };
        const QJsonObject claims{{QStringLiteral("aud"), BuildSettings::appleServicesId()},
                                 {QStringLiteral("nonce"), nonce},
                                 {QStringLiteral("sub"), QStringLiteral("apple-id-token-claims")}};
        return b64(R"({"alg":"RS256"})") + QLatin1Char('.') + b64(QJsonDocument(claims).toJson(QJsonDocument::Compact))
            + QStringLiteral(".c2ln");
    }

    bool googleRedirects = true;
    QList<QUrl> opened;
};

} // namespace login_testing
