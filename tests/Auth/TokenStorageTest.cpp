/*
 * Tests the token persistence path. AuthDateParser reads and writes only one exact UTC timestamp
 * form with milliseconds. TokenStorage keeps four items in the secure store through
 * KeychainHelper. AuthLoginResponse turns a login answer into tokens. Each TokenStorage test runs
 * against an in-memory store held by the fixture, so saves, loads and deletes can be checked by
 * key and by the order they were logged. Expiry texts pass through the parser on both save and
 * load, so a stored date in any other form makes the whole set unreadable.
 */
#include "Network/AuthDateParser.h"
#include "Auth/KeychainHelper.h"
#include "Auth/TokenStorage.h"
#include "Network/AuthLoginResponse.h"

#include "support/MemorySecureStore.h"

#include <gtest/gtest.h>

namespace {

// Parses with Qt's ISO form with milliseconds, so the fixed test dates below keep their fractional
// part, such as .678 or .006.
QDateTime utc(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs); }

// Both expiries lie in the past, so a successful load shows that TokenStorage does not check
// expiry.
const AuthTokens pastTokens{QStringLiteral("access-1"), QStringLiteral("refresh-1"), utc("2020-01-02T03:04:05.678Z"),
                            utc("2020-02-02T03:04:05.006Z")};

TEST(AuthDateParserTest, AcceptsOnlyTheExactMillisecondUtcForm)
{
    const struct {
        const char *text;
        bool parses;
    } rows[] = {
        {"2026-03-01T08:15:30.250Z", true},
        {"2026-03-01T08:15:30Z", false},          // no fractional seconds
        {"2026-03-01T08:15:30.25Z", false},       // two digits
        {"2026-03-01T08:15:30.250123Z", false},   // six digits
        {"2026-03-01T08:15:30.250+00:00", false}, // offset instead of Z
        {"2026-03-01T08:15:30.250", false},       // no zone
        {"2026-03-01 08:15:30.250Z", false},
        {"2026-13-01T08:15:30.250Z", false}, // right shape, no such month
        {" 2026-03-01T08:15:30.250Z", false},
        {"", false},
    };
    // Each row must parse exactly when its flag says so; the row text is streamed into the failure
    // message to name the failing case.
    for (const auto &row : rows) {
        const auto parsed = AuthDateParser::parse(QString::fromLatin1(row.text));
        EXPECT_EQ(parsed.has_value(), row.parses) << row.text;
    }
    const auto date = AuthDateParser::parse(QStringLiteral("2026-03-01T08:15:30.250Z"));
    ASSERT_TRUE(date);
    // The parsed value is the same instant as the UTC time built from its parts, down to the 250
    // ms.
    EXPECT_EQ(date->toMSecsSinceEpoch(), QDateTime(QDate(2026, 3, 1), QTime(8, 15, 30, 250), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(AuthDateParser::format(*date), QStringLiteral("2026-03-01T08:15:30.250Z"));
    // Another zone is written as UTC.
    const QDateTime local(QDate(2026, 3, 1), QTime(16, 15, 30, 5), Qt::OffsetFromUTC, 8 * 3600);
    // 16:15:30.005 at +08:00 is 08:15:30.005 UTC, and 5 ms is written with three digits as .005.
    EXPECT_EQ(AuthDateParser::format(local), QStringLiteral("2026-03-01T08:15:30.005Z"));
}

class TokenStorageTest : public ::testing::Test {
protected:
    // While the fixture lives, keychain writes land in this in-memory store; its log records each
    // save and delete by key, in call order.
    MemorySecureStore store;
};

TEST_F(TokenStorageTest, SaveWritesTheFourItemsAndLoadReturnsThemEvenWhenExpired)
{
    TokenStorage::save(pastTokens);
    // Save writes the access and refresh texts first, then their two expiries, in this fixed
    // order.
    EXPECT_EQ(store.log, (QStringList{"save auth.jwt.access", "save auth.jwt.refresh", "save auth.jwt.access_expires_at",
                                      "save auth.jwt.refresh_expires_at"}));
    EXPECT_EQ(store.items.value("auth.jwt.access"), QByteArray("access-1"));
    EXPECT_EQ(store.items.value("auth.jwt.refresh"), QByteArray("refresh-1"));
    // Expiries are stored as the parser's exact text, so the .006 of the refresh expiry survives a
    // round trip.
    EXPECT_EQ(store.items.value("auth.jwt.access_expires_at"), QByteArray("2020-01-02T03:04:05.678Z"));
    EXPECT_EQ(store.items.value("auth.jwt.refresh_expires_at"), QByteArray("2020-02-02T03:04:05.006Z"));
    const auto loaded = TokenStorage::load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, pastTokens);
}

TEST_F(TokenStorageTest, IncompleteOrUnreadableSetsLoadAsNothing)
{
    const struct {
        const char *key;
        std::optional<QByteArray> value; // nothing: the item is removed
    } rows[] = {
        {"auth.jwt.refresh", std::nullopt},
        {"auth.jwt.access", std::nullopt},
        {"auth.jwt.access_expires_at", std::nullopt},
        {"auth.jwt.refresh_expires_at", std::nullopt},
        {"auth.jwt.refresh_expires_at", QByteArray("2026-03-01T08:15:30Z")},
        {"auth.jwt.access_expires_at", QByteArray("tomorrow")},
        {"auth.jwt.access", QByteArray("\xff\xfe", 2)},
    };
    for (const auto &row : rows) {
        // Each row starts from a fresh full set, so one row's missing or corrupted item cannot
        // affect the next.
        store.items.clear();
        TokenStorage::save(pastTokens);
        if (row.value)
            store.items.insert(QString::fromLatin1(row.key), *row.value);
        else
            store.items.remove(QString::fromLatin1(row.key));
        // One missing item, an expiry without milliseconds, an unparseable expiry, or unreadable
        // access bytes is enough to make load return nothing.
        EXPECT_FALSE(TokenStorage::load()) << row.key;
    }
    // Empty texts are fine.
    store.items.clear();
    // Empty token texts are still valid items; only their absence makes a set incomplete.
    TokenStorage::save(AuthTokens{{}, {}, pastTokens.accessExpiresAt, pastTokens.refreshExpiresAt});
    ASSERT_TRUE(TokenStorage::load());
    EXPECT_TRUE(TokenStorage::load()->accessToken.isEmpty());
}

TEST_F(TokenStorageTest, UpdateAccessLeavesTheRefreshItemsAlone)
{
    TokenStorage::save(pastTokens);
    // Clearing the log leaves only the writes that updateAccess makes.
    store.log.clear();
    const QDateTime newExpiry = utc("2026-03-01T09:00:00.125Z");
    TokenStorage::updateAccess(QStringLiteral("access-2"), newExpiry);
    EXPECT_EQ(store.log, (QStringList{"save auth.jwt.access", "save auth.jwt.access_expires_at"}));
    const auto loaded = TokenStorage::load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, (AuthTokens{QStringLiteral("access-2"), pastTokens.refreshToken, newExpiry,
                                   pastTokens.refreshExpiresAt}));
}

TEST_F(TokenStorageTest, ClearDeletesTheFourItemsInOrderAndNothingElse)
{
    TokenStorage::save(pastTokens);
    // An unrelated item under another key checks that clear deletes only the four token keys.
    KeychainHelper::save(QStringLiteral("auth_email"), "ann@example.com");
    store.log.clear();
    TokenStorage::clear();
    EXPECT_EQ(store.log, (QStringList{"delete auth.jwt.access", "delete auth.jwt.refresh",
                                      "delete auth.jwt.access_expires_at", "delete auth.jwt.refresh_expires_at"}));
    EXPECT_FALSE(TokenStorage::load());
    EXPECT_EQ(store.items.keys(), QStringList{"auth_email"});
}

// A replaced item is written over, never deleted first: a failed write keeps the old value.
TEST_F(TokenStorageTest, KeychainSaveReplacesInOneStep)
{
    ASSERT_TRUE(KeychainHelper::save(QStringLiteral("auth.jwt.access"), "old"));
    // A second save under the same key appears as another save in the log, with no delete before
    // it.
    ASSERT_TRUE(KeychainHelper::save(QStringLiteral("auth.jwt.access"), "new"));
    EXPECT_EQ(store.log, (QStringList{"save auth.jwt.access", "save auth.jwt.access"}));
    EXPECT_EQ(KeychainHelper::load(QStringLiteral("auth.jwt.access")), QByteArray("new"));
    // With saves failing, save reports false and the earlier value "new" stays readable.
    store.failSaves = true;
    EXPECT_FALSE(KeychainHelper::save(QStringLiteral("auth.jwt.access"), "lost"));
    EXPECT_EQ(KeychainHelper::load(QStringLiteral("auth.jwt.access")), QByteArray("new"));
    KeychainHelper::remove(QStringLiteral("never-stored")); // not an error
}

// toTokens yields tokens only when both expiry texts have the exact millisecond form; if either
// has seconds only, the result is nothing.
TEST(AuthLoginResponseTokensTest, BothExpiriesMustHaveTheExactForm)
{
    AuthLoginResponse response;
    response.accessToken = QStringLiteral("a");
    response.refreshToken = QStringLiteral("r");
    response.accessExpiresAt = QStringLiteral("2026-03-01T08:15:30.250Z");
    response.refreshExpiresAt = QStringLiteral("2026-04-01T08:15:30.000Z");
    const auto tokens = response.toTokens();
    ASSERT_TRUE(tokens);
    EXPECT_EQ(*tokens, (AuthTokens{"a", "r", utc("2026-03-01T08:15:30.250Z"), utc("2026-04-01T08:15:30.000Z")}));
    response.refreshExpiresAt = QStringLiteral("2026-04-01T08:15:30Z");
    EXPECT_FALSE(response.toTokens());
    response.refreshExpiresAt = QStringLiteral("2026-04-01T08:15:30.000Z");
    response.accessExpiresAt = QStringLiteral("2026-03-01T08:15:30Z");
    EXPECT_FALSE(response.toTokens());
}

} // namespace
