/*
 * Tests TokenStorage through a real KeychainSecureStore installed as SecureStore's shared store.
 * It saves a full token set, loads it back, updates the access token and clears everything, while
 * another service holding the same keys stays untouched. SetUp installs the store and TearDown
 * sets the shared store back to nullptr, so later tests do not reach this temporary service.
 */
#include "Network/AuthDateParser.h"
#include "Auth/TokenStorage.h"
#include "Platform/Linux/KeychainSecureStore.h"

#include <gtest/gtest.h>

#include <QUuid>

using namespace std::chrono_literals;

namespace {

// The token items through the real Secret Service of scripts/test (skipped elsewhere).
class TokenStorageKeyringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("TALWEN_TEST_ENV") != QLatin1String("1"))
            GTEST_SKIP() << "needs the private keyring of scripts/test";
        // mine owns the store while setShared receives only a raw pointer; TearDown clears that
        // pointer before the fixture destroys mine.
        mine = std::make_unique<KeychainSecureStore>(service, 10s);
        SecureStore::setShared(mine.get());
    }
    void TearDown() override { SecureStore::setShared(nullptr); }

    const QString service = QStringLiteral("app.talwen.test.") + QUuid::createUuid().toString(QUuid::Id128);
    std::unique_ptr<KeychainSecureStore> mine;
};

TEST_F(TokenStorageKeyringTest, SaveLoadClearRoundTripLeavesAnotherServiceAlone)
{
    KeychainSecureStore theirs(service + QStringLiteral(".other"), 10s);
    ASSERT_TRUE(theirs.save(TokenStorage::accessKey, "their-access"));
    ASSERT_TRUE(theirs.save(TokenStorage::refreshKey, "their-refresh"));

    // The milliseconds in the expiry times must survive the round trip for load() to compare
    // equal.
    const AuthTokens tokens{QStringLiteral("acc"), QStringLiteral("ref"),
                            *AuthDateParser::parse(QStringLiteral("2026-03-01T08:15:30.250Z")),
                            *AuthDateParser::parse(QStringLiteral("2026-04-01T08:15:30.001Z"))};
    TokenStorage::save(tokens);
    EXPECT_EQ(TokenStorage::load(), tokens);
    // updateAccess replaces only the access token and its expiry; the refresh token stays "ref".
    TokenStorage::updateAccess(QStringLiteral("acc2"), tokens.accessExpiresAt.addSecs(60));
    ASSERT_TRUE(TokenStorage::load());
    EXPECT_EQ(TokenStorage::load()->accessToken, QStringLiteral("acc2"));
    EXPECT_EQ(TokenStorage::load()->refreshToken, QStringLiteral("ref"));
    TokenStorage::clear();
    EXPECT_FALSE(TokenStorage::load());
    // clear must remove the item from the store itself, not only stop load() from returning
    // tokens.
    EXPECT_FALSE(mine->load(TokenStorage::refreshKey));

    EXPECT_EQ(theirs.load(TokenStorage::accessKey), QByteArray("their-access"));
    EXPECT_EQ(theirs.load(TokenStorage::refreshKey), QByteArray("their-refresh"));
    // The other service's items are removed by hand, since clear leaves them alone.
    theirs.remove(TokenStorage::accessKey);
    theirs.remove(TokenStorage::refreshKey);
}

} // namespace
