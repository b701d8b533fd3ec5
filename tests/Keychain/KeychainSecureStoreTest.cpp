/*
 * Tests KeychainSecureStore against the real Secret Service of the scripted environment. Saved
 * values load back byte for byte, a second save replaces the first, and remove deletes only the
 * item of the store's own service. Each fixture picks a fresh random service name, so no run or
 * test sees another's items.
 */
#include "Platform/Linux/KeychainSecureStore.h"

#include <gtest/gtest.h>

#include <QUuid>

using namespace std::chrono_literals;

namespace {

// Runs against the real Secret Service that scripts/test starts (an unlocked gnome-keyring on a
// private session bus); skipped anywhere else, so a developer's own keyring is never touched.
class KeychainSecureStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the exact value "1" enables the tests.
        if (qEnvironmentVariable("TALWEN_TEST_ENV") != QLatin1String("1"))
            GTEST_SKIP() << "needs the private keyring of scripts/test";
    }
    // Id128 gives the UUID as 32 hex digits without braces or dashes.
    const QString service = QStringLiteral("app.talwen.test.") + QUuid::createUuid().toString(QUuid::Id128);
    const QString other = service + QStringLiteral(".other");
};

TEST_F(KeychainSecureStoreTest, SaveLoadReplaceAndRemoveRoundTrip)
{
    KeychainSecureStore store(service, 10s);
    EXPECT_FALSE(store.load(QStringLiteral("auth.jwt.access")));
    ASSERT_TRUE(store.save(QStringLiteral("auth.jwt.access"), QByteArray("first")));
    EXPECT_EQ(store.load(QStringLiteral("auth.jwt.access")), QByteArray("first"));
    // The explicit length 8 keeps the zero and 0xff bytes after "second".
    ASSERT_TRUE(store.save(QStringLiteral("auth.jwt.access"), QByteArray("second\x00\xff", 8)));
    EXPECT_EQ(store.load(QStringLiteral("auth.jwt.access")), QByteArray("second\x00\xff", 8));
    store.remove(QStringLiteral("auth.jwt.access"));
    EXPECT_FALSE(store.load(QStringLiteral("auth.jwt.access")));
    store.remove(QStringLiteral("auth.jwt.access")); // removing nothing is fine
}

TEST_F(KeychainSecureStoreTest, ItemsOfAnotherServiceStayUntouched)
{
    KeychainSecureStore mine(service, 10s);
    KeychainSecureStore theirs(other, 10s);
    ASSERT_TRUE(theirs.save(QStringLiteral("auth.jwt.refresh"), QByteArray("theirs")));
    ASSERT_TRUE(mine.save(QStringLiteral("auth.jwt.refresh"), QByteArray("mine")));
    // Both stores use the same key; removing mine must leave theirs, which the test removes at the
    // end.
    mine.remove(QStringLiteral("auth.jwt.refresh"));
    EXPECT_FALSE(mine.load(QStringLiteral("auth.jwt.refresh")));
    EXPECT_EQ(theirs.load(QStringLiteral("auth.jwt.refresh")), QByteArray("theirs"));
    theirs.remove(QStringLiteral("auth.jwt.refresh"));
}

} // namespace
