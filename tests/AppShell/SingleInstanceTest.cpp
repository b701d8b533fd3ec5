// One instance per user: what a later launch may hand over to the running one.
#include "Platform/Linux/SingleInstance.h"

#include "Platform/HandOffMessage.h"
#include "support/RunSync.h"
#include "support/VirtualTimerSource.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <memory>

using testing_support::waitUntil;
using namespace std::chrono_literals;

namespace {

// Each test gets its own socket path inside a fresh temporary directory, so instances from
// different tests never meet.
class SingleInstanceTest : public ::testing::Test {
protected:
    QString name() const { return dir.path() + QStringLiteral("/talwen.sock"); }
    QTemporaryDir dir;
};

TEST_F(SingleInstanceTest, OnlyApplicationUrlsOfBoundedSizeAreAccepted)
{
    EXPECT_TRUE(SingleInstance::isApplicationUrl("talwen://payment-success?orderId=o1"));
    EXPECT_TRUE(SingleInstance::isApplicationUrl("talwen-mac://apple-callback"));
    EXPECT_TRUE(SingleInstance::isApplicationUrl("TALWEN://activate"));
    EXPECT_TRUE(SingleInstance::isApplicationUrl("Talwen-Mac://apple-callback"));
    EXPECT_FALSE(SingleInstance::isApplicationUrl("talwenx://activate"));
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
    // The second launch fails to claim and forwards only the two application URLs; the https
    // argument is filtered out before sending.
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
    // An absence cannot be waited for, so the test gives a stray message 100 ms to arrive.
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
    // A raw QDataStream list, not the hand-off format: 40 Ki characters stored as UTF-16 take
    // about 80 KiB, which the next line confirms exceeds 64 KiB.
    out << QStringList{"talwen://activate?" + QString(40 * 1024, 'a')};
    ASSERT_GT(payload.size(), 64 * 1024);
    socket.write(payload);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    QTest::qWait(200);
    EXPECT_EQ(received.count(), 0);
}

// Writes a 32-bit big-endian integer, used to build hand-off frames byte by byte.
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
    // Decoding reports incomplete for any prefix that could still grow into a valid frame. It
    // reports invalid as soon as a count or length cannot fit the cap, or when bytes trail the
    // message or the text is not UTF-8.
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
    // After "a", the large string no longer fits under the cap, so the encoder stops there and "b"
    // is left out as well.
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

    // The instance runs on a virtual clock, so the idle timeout below advances only when the test
    // says so.
    std::shared_ptr<VirtualTimerSource> clock = std::make_shared<VirtualTimerSource>();
    SingleInstance first{name(), nullptr, clock};
    // The spy is set up with the fixture, before any peer connects.
    QSignalSpy received{&first, &SingleInstance::messageReceived};
};

TEST_F(SingleInstancePeers, AHugeDeclaredCountIsRefusedWithoutWaitingForIt)
{
    auto peer = connectPeer();
    ASSERT_TRUE(waitUntil([&] { return first.peerCount() == 1; }));
    // A count of 2^31 is invalid on its own, so the server closes the peer after four bytes rather
    // than waiting for strings.
    peer->write(u32(0x80000000u));
    peer->flush();
    ASSERT_TRUE(waitUntil([&] { return peer->state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(first.peerCount(), 0);
    EXPECT_EQ(received.count(), 0);

    // A message cut short by its sender is not taken either.
    auto cut = connectPeer();
    // With its last byte chopped off, the frame stays incomplete; when the sender disconnects, the
    // server discards it.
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
    // Seven bytes are the count plus three bytes of the length field, an incomplete frame that
    // must not be taken.
    peer->write(message.left(7));
    peer->flush();
    QTest::qWait(50);
    EXPECT_EQ(received.count(), 0);
    peer->write(message.mid(7));
    peer->flush();
    ASSERT_TRUE(waitUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"talwen://payment-success?orderId=o1"});
    // After a whole message, the server closes the connection itself.
    EXPECT_TRUE(waitUntil([&] { return peer->state() == QLocalSocket::UnconnectedState; }));
}

TEST_F(SingleInstancePeers, AnIdlePeerIsDroppedAfterFiveSeconds)
{
    auto idle = connectPeer();
    ASSERT_TRUE(waitUntil([&] { return first.peerCount() == 1; }));
    clock->advance(4999ms);
    // Lets pending socket events run, so an early disconnect would show before the check.
    QTest::qWait(20);
    EXPECT_EQ(idle->state(), QLocalSocket::ConnectedState);
    clock->advance(1ms);
    // The server's count drops within the clock advance itself. The client socket learns of the
    // disconnect only through its event loop, hence the wait.
    EXPECT_EQ(first.peerCount(), 0);
    EXPECT_TRUE(waitUntil([&] { return idle->state() == QLocalSocket::UnconnectedState; }));
}

TEST_F(SingleInstancePeers, ARealHandOffGetsThroughAFloodOfIdlePeers)
{
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 12; ++i)
        idle.push_back(connectPeer());
    // Of the 12 idle peers, all but maxPeers are disconnected, and the oldest go first.
    ASSERT_TRUE(waitUntil([&] {
        return std::count_if(idle.begin(), idle.end(), [](const auto &s) { return s->state() == QLocalSocket::UnconnectedState; })
            == 12 - SingleInstance::maxPeers;
    }));
    EXPECT_EQ(first.peerCount(), SingleInstance::maxPeers);
    // The oldest were let go to make room.
    EXPECT_EQ(idle.front()->state(), QLocalSocket::UnconnectedState);
    EXPECT_EQ(idle.back()->state(), QLocalSocket::ConnectedState);

    SingleInstance later(name());
    // Room for the new peer is made by evicting an idle one, so the hand-off arrives while the
    // count stays within maxPeers.
    EXPECT_FALSE(later.claim({"talwen://activate"}));
    ASSERT_TRUE(waitUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"talwen://activate"});
    EXPECT_LE(first.peerCount(), SingleInstance::maxPeers);
}

// Run by the test below as a process of its own: waits for the starting signal (a file), claims,
// says how that went and, when it stays, every message it hears, until it is killed.
TEST(SingleInstanceProcess, DISABLED_ClaimsAtTheSignalAndReportsWhatItHears)
{
    const QString name = qEnvironmentVariable("TALWEN_TEST_INSTANCE_NAME");
    const QString go = qEnvironmentVariable("TALWEN_TEST_INSTANCE_GO");
    ASSERT_FALSE(name.isEmpty());
    // Busy-waiting on the file lets both processes claim at nearly the same moment.
    while (!QFile::exists(go))
        QThread::usleep(200);
    SingleInstance instance(name);
    // The URL carries this process's id, so the parent can tell which launch handed it over.
    const bool stays = instance.claim({QStringLiteral("talwen://activate?from=%1").arg(QCoreApplication::applicationPid())});
    std::printf("instance: %s\n", stays ? "stays" : "handed over");
    std::fflush(stdout);
    if (!stays)
        return;
    QObject::connect(&instance, &SingleInstance::messageReceived, [](const QStringList &urls) {
        std::printf("instance: heard %s\n", qPrintable(urls.join(QLatin1Char(' '))));
        std::fflush(stdout);
    });
    // Runs until the parent kills the process.
    QEventLoop().exec();
}

// Two starts at the same instant: exactly one stays, the other hands its URL to it, and a URL
// handed over later reaches the one that stays. Each round ends with a kill -9, so the next one
// also starts over a stale socket and lock file.
TEST_F(SingleInstanceTest, OfTwoStartsAtTheSameInstantExactlyOneStays)
{
    struct Start {
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        qint64 pid = 0;
        QByteArray output;
        // readAllStandardOutput consumes what it returns, so output is accumulated and searched as
        // a whole.
        QByteArray read()
        {
            output += process->readAllStandardOutput();
            return output;
        }
        bool said(const char *what) { return read().contains(QByteArray("instance: ") + what); }
    };
    constexpr int rounds = 25;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const QString go = dir.path() + QStringLiteral("/go-%1").arg(round);
        std::array<Start, 2> starts;
        for (Start &start : starts) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TALWEN_TEST_INSTANCE_NAME"), name());
            environment.insert(QStringLiteral("TALWEN_TEST_INSTANCE_GO"), go);
            start.process->setProcessEnvironment(environment);
            // Each start re-runs this test binary, filtered to the disabled helper test above.
            start.process->start(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--gtest_filter=SingleInstanceProcess.DISABLED_*"),
                                  QStringLiteral("--gtest_also_run_disabled_tests")});
            ASSERT_TRUE(start.process->waitForStarted(10000));
            start.pid = start.process->processId();
        }
        // Creating the file is the signal that releases both waiting processes.
        QFile signal(go);
        ASSERT_TRUE(signal.open(QIODevice::WriteOnly));
        signal.close();

        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(starts.begin(), starts.end(), [](Start &s) { return s.said("stays") || s.said("handed over"); });
        }, 30s)) << starts[0].output.toStdString() << starts[1].output.toStdString();
        const auto staying = std::count_if(starts.begin(), starts.end(), [](Start &s) { return s.said("stays"); });
        // Exactly one of the two may stay; the output of both is printed if not.
        ASSERT_EQ(staying, 1) << starts[0].output.toStdString() << starts[1].output.toStdString();
        Start &stays = starts[0].said("stays") ? starts[0] : starts[1];
        Start &left = &stays == &starts[0] ? starts[1] : starts[0];
        // The process that handed over returns from the helper test normally, so it exits with
        // code 0.
        ASSERT_TRUE(left.process->waitForFinished(10000));
        EXPECT_EQ(left.process->exitCode(), 0);
        const QByteArray leftsUrl = QByteArray("talwen://activate?from=") + QByteArray::number(left.pid);
        EXPECT_TRUE(waitUntil([&] { return stays.read().contains("heard " + leftsUrl); }, 10s)) << stays.output.toStdString();

        // A launch from within the test process must also reach the survivor.
        SingleInstance later(name());
        const QString laterUrl = QStringLiteral("talwen://activate?round=%1").arg(round);
        EXPECT_FALSE(later.claim({laterUrl}));
        EXPECT_TRUE(waitUntil([&] { return stays.read().contains("heard " + laterUrl.toUtf8()); }, 10s))
            << stays.output.toStdString();

        ::kill(pid_t(stays.pid), SIGKILL);
        ASSERT_TRUE(stays.process->waitForFinished(10000));
    }
    // The last one was killed too: a socket and a lock file are left, and neither holds up a start.
    EXPECT_TRUE(QFile::exists(name()));
    // A fresh claim must succeed despite the stale socket left by the last kill.
    SingleInstance next(name());
    EXPECT_TRUE(next.claim({}));
}

} // namespace
