// One instance per user: what a later launch may hand over to the running one.
#include "Platform/Linux/SingleInstance.h"

#include "Platform/HandOffMessage.h"
#include "support/RunSync.h"
#include "support/VirtualTimerSource.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

using testing_support::waitUntil;
using namespace std::chrono_literals;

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

QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(value, bytes.data());
    return bytes;
}

TEST(HandOffMessage, CountsAndLengthsAreCheckedAgainstTheBytesReceived)
{
    using Status = HandOffMessage::Status;
    const QByteArray two = HandOffMessage::encode({"talwen://a", "页面"});
    EXPECT_EQ(two, u32(2) + u32(10) + "talwen://a" + u32(6) + QStringLiteral("页面").toUtf8());

    struct Case {
        const char *what;
        QByteArray bytes;
        Status status;
    };
    const QList<Case> cases{
        {"nothing yet", {}, Status::incomplete},
        {"half a count", u32(1).left(2), Status::incomplete},
        {"no strings", u32(0), Status::complete},
        {"two strings", two, Status::complete},
        {"every prefix of a message waits", two.left(two.size() - 1), Status::incomplete},
        {"a count of 2^31 in four bytes", u32(0x80000000u), Status::invalid},
        {"a count beyond what fits the cap", u32(16384), Status::invalid},
        {"a count that fits, strings missing", u32(3) + u32(1) + "a", Status::incomplete},
        {"a length beyond the cap", u32(1) + u32(0xFFFFFFF0u), Status::invalid},
        {"a length just past the cap", u32(1) + u32(HandOffMessage::maxBytes - 7), Status::invalid},
        {"a length within the cap, bytes missing", u32(1) + u32(1000) + "abc", Status::incomplete},
        {"bytes after the message", u32(0) + "x", Status::invalid},
        {"text that is no UTF-8", u32(1) + u32(2) + "\xff\xfe", Status::invalid},
        {"more than the cap", u32(1) + u32(HandOffMessage::maxBytes) + QByteArray(HandOffMessage::maxBytes, 'a'),
         Status::invalid},
    };
    for (const Case &c : cases) {
        const HandOffMessage::Decoded decoded = HandOffMessage::decode(c.bytes);
        EXPECT_EQ(decoded.status, c.status) << c.what;
    }
    EXPECT_EQ(HandOffMessage::decode(two).strings, (QStringList{"talwen://a", "页面"}));

    // The largest string that fits, and one that does not: the sender leaves it (and what follows) out.
    const QString fits(HandOffMessage::maxBytes - 8, QLatin1Char('u'));
    EXPECT_EQ(HandOffMessage::decode(HandOffMessage::encode({fits})).strings, QStringList{fits});
    EXPECT_EQ(HandOffMessage::decode(HandOffMessage::encode({"a", fits, "b"})).strings, QStringList{"a"});
}

class SingleInstancePeers : public SingleInstanceTest {
protected:
    void SetUp() override { ASSERT_TRUE(first.claim({})); }

    std::unique_ptr<QLocalSocket> connectPeer()
    {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(name());
        EXPECT_TRUE(socket->waitForConnected(1000));
        return socket;
    }

    std::shared_ptr<VirtualTimerSource> clock = std::make_shared<VirtualTimerSource>();
    SingleInstance first{name(), nullptr, clock};
    QSignalSpy received{&first, &SingleInstance::messageReceived};
};

TEST_F(SingleInstancePeers, AHugeDeclaredCountIsRefusedWithoutWaitingForIt)
{
    auto peer = connectPeer();
    ASSERT_TRUE(waitUntil([&] { return first.peerCount() == 1; }));
    peer->write(u32(0x80000000u));
    peer->flush();
    ASSERT_TRUE(waitUntil([&] { return peer->state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(first.peerCount(), 0);
    EXPECT_EQ(received.count(), 0);

    // A message cut short by its sender is not taken either.
    auto cut = connectPeer();
    cut->write(HandOffMessage::encode({"talwen://activate"}).chopped(1));
    cut->flush();
    cut->disconnectFromServer();
    ASSERT_TRUE(waitUntil([&] { return first.peerCount() == 0; }));
    QTest::qWait(50);
    EXPECT_EQ(received.count(), 0);
}

TEST_F(SingleInstancePeers, AMessageIsTakenAsSoonAsItIsWhole)
{
    auto peer = connectPeer();
    const QByteArray message = HandOffMessage::encode({"talwen://payment-success?orderId=o1"});
    peer->write(message.left(7));
    peer->flush();
    QTest::qWait(50);
    EXPECT_EQ(received.count(), 0);
    peer->write(message.mid(7));
    peer->flush();
    ASSERT_TRUE(waitUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"talwen://payment-success?orderId=o1"});
    EXPECT_TRUE(waitUntil([&] { return peer->state() == QLocalSocket::UnconnectedState; }));
}

TEST_F(SingleInstancePeers, AnIdlePeerIsDroppedAfterFiveSeconds)
{
    auto idle = connectPeer();
    ASSERT_TRUE(waitUntil([&] { return first.peerCount() == 1; }));
    clock->advance(4999ms);
    QTest::qWait(20);
    EXPECT_EQ(idle->state(), QLocalSocket::ConnectedState);
    clock->advance(1ms);
    EXPECT_EQ(first.peerCount(), 0);
    EXPECT_TRUE(waitUntil([&] { return idle->state() == QLocalSocket::UnconnectedState; }));
}

TEST_F(SingleInstancePeers, ARealHandOffGetsThroughAFloodOfIdlePeers)
{
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 12; ++i)
        idle.push_back(connectPeer());
    ASSERT_TRUE(waitUntil([&] {
        return std::count_if(idle.begin(), idle.end(), [](const auto &s) { return s->state() == QLocalSocket::UnconnectedState; })
            == 12 - SingleInstance::maxPeers;
    }));
    EXPECT_EQ(first.peerCount(), SingleInstance::maxPeers);
    // The oldest were let go to make room.
    EXPECT_EQ(idle.front()->state(), QLocalSocket::UnconnectedState);
    EXPECT_EQ(idle.back()->state(), QLocalSocket::ConnectedState);

    SingleInstance later(name());
    EXPECT_FALSE(later.claim({"talwen://activate"}));
    ASSERT_TRUE(waitUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"talwen://activate"});
    EXPECT_LE(first.peerCount(), SingleInstance::maxPeers);
}

} // namespace
