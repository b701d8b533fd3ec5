#pragma once
// Shared pieces of the account tests: a signed-in session on a fixed clock, against the fake
// product backend and an in-memory keychain, with a check that no token ever reaches the log.
#include "Utilities/DebugLog.h"
#include "Auth/AuthSession.h"
#include "Auth/TokenStorage.h"
#include "Network/AuthError.h"
#include "Network/NetworkTestSupport.h"

#include "fakes/FakeProductBackend.h"
#include "support/MemorySecureStore.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>

#include <memory>

namespace auth_testing {

using fakes::ScriptedResponse;

inline QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

inline QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

inline QString logText()
{
    QFile file(debugLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Every token text the tests use; none may appear in the debug log.
inline const QStringList secretTexts{QStringLiteral("old-access"), QStringLiteral("the-refresh"),
                                     QStringLiteral("new-access"), QStringLiteral("login-access"),
                                     QStringLiteral("login-refresh")};

class SessionFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        const QString log = logText();
        for (const QString &secret : secretTexts)
            EXPECT_FALSE(log.contains(secret)) << "the log carries " << secret.toStdString();
    }

    // A session created over a keychain holding a token pair whose access token has
    // `accessLeft` seconds and whose refresh token has `refreshLeft` seconds left.
    AuthSession &signedIn(qint64 accessLeft, qint64 refreshLeft = 30 * 86400)
    {
        stored = AuthTokens{QStringLiteral("old-access"), QStringLiteral("the-refresh"), now.addSecs(accessLeft),
                            now.addSecs(refreshLeft)};
        TokenStorage::save(stored);
        return createSession();
    }
    AuthSession &createSession()
    {
        session = std::make_unique<AuthSession>();
        session->setClockForTesting([this] { return now; });
        store.log.clear();
        return *session;
    }
    void answerRefresh(ScriptedResponse response) { backend.route("POST", "/auth/refresh", std::move(response)); }
    void answerRefreshWithNewToken(std::chrono::milliseconds delay = {})
    {
        answerRefresh(ScriptedResponse::json(
                          200, obj(R"({"accessToken":"new-access","accessExpiresAt":"2026-03-01T09:00:00.000Z"})"))
                          .after(delay));
    }
    int refreshCount() const { return backend.requestsTo("POST", "/auth/refresh").size(); }

    MemorySecureStore store;
    fakes::FakeProductBackend backend;
    const QDateTime now = utc("2026-03-01T08:00:00.000Z");
    AuthTokens stored;
    std::unique_ptr<AuthSession> session;
};

// Runs the task and returns the exception it ends with (nullptr when it succeeds).
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        testing_support::runSync(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

template <typename E>
std::optional<E> as(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const E &e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

inline std::optional<AuthError::Case> authCase(std::exception_ptr error)
{
    if (auto e = as<AuthError>(error))
        return e->errorCase();
    return std::nullopt;
}

} // namespace auth_testing
