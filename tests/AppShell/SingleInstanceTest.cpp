// One instance per user: what a later launch may hand over to the running one.
#include "Platform/Linux/SingleInstance.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testing_support::waitUntil;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    QString name() const { return dir.path() + QStringLiteral("/talwen.sock"); }
    QTemporaryDir dir;
};

TEST_F(SingleInstanceTest, OnlyApplicationUrlsOfBoundedSizeAreAccepted)
{
    EXPECT_TRUE(SingleInstance::isApplicationUrl("talwen://payment-success?orderId=o1"));
    EXPECT_TRUE(SingleInstance::isApplicationUrl("talwen-mac://apple-callback"));
    EXPECT_FALSE(SingleInstance::isApplicationUrl("TALWEN://activate"));
    EXPECT_FALSE(SingleInstance::isApplicationUrl("https://example.com"));
    EXPECT_FALSE(SingleInstance::isApplicationUrl("--platform"));
    EXPECT_FALSE(SingleInstance::isApplicationUrl("talwen://a\nb"));
    EXPECT_FALSE(SingleInstance::isApplicationUrl(""));
    const QString longest = "talwen://x?" + QString(SingleInstance::maxUrlLength - 11, 'a');
    EXPECT_TRUE(SingleInstance::isApplicationUrl(longest));
    EXPECT_FALSE(SingleInstance::isApplicationUrl(longest + "a"));
}

TEST_F(SingleInstanceTest, ALaterLaunchHandsOverItsUrls)
{
    SingleInstance first(name());
    ASSERT_TRUE(first.claim({}));
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    SingleInstance second(name());
    EXPECT_FALSE(second.claim({"talwen://payment-success?orderId=o1", "https://evil.example", "talwen-mac://x"}));
    ASSERT_TRUE(waitUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(received.at(0).at(0).toStringList(),
              (QStringList{"talwen://payment-success?orderId=o1", "talwen-mac://x"}));

    // Nothing to route: bring the app forward.
    SingleInstance third(name());
    EXPECT_FALSE(third.claim({}));
    ASSERT_TRUE(waitUntil([&] { return received.count() == 2; }));
    EXPECT_TRUE(received.at(1).at(0).toStringList().isEmpty());

    // Only foreign arguments: dropped.
    SingleInstance fourth(name());
    EXPECT_FALSE(fourth.claim({"file:///etc/passwd"}));
    QTest::qWait(100);
    EXPECT_EQ(received.count(), 2);
}

TEST_F(SingleInstanceTest, AnOversizedMessageIsCutOff)
{
    SingleInstance first(name());
    ASSERT_TRUE(first.claim({}));
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    QLocalSocket socket;
    socket.connectToServer(name());
    ASSERT_TRUE(socket.waitForConnected(1000));
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << QStringList{"talwen://activate?" + QString(40 * 1024, 'a')};
    ASSERT_GT(payload.size(), 64 * 1024);
    socket.write(payload);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    QTest::qWait(200);
    EXPECT_EQ(received.count(), 0);
}

} // namespace
