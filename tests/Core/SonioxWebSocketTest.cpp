/*
 * Drives SonioxWebSocket against FakeRecognitionService, which it reaches through TALWEN_STT_URL
 * set before each socket is built. The tests check the whole session: the JSON configuration sent
 * first, audio frames, the finalize request and close code, the result stream fed from service
 * messages, and the retry and cancellation paths around opening. Each test calls connect, which
 * returns a ResultStream, and then waits on waitForReady. collect drains a stream and timed
 * measures an awaited task. setTiming shortens delays so that retries and finalize limits finish
 * quickly, and DebugLogCapture checks the log, including that the key never appears in it.
 */
#include "Core/SonioxWebSocket.h"

#include "fakes/FakeRecognitionService.h"
#include "support/DebugLogCapture.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

using testing_support::DebugLogCapture;
using testing_support::runSync;
using testing_support::waitUntil;
using R = TranscriptionResult;
using namespace std::chrono_literals;

namespace {

// A made-up key, used to check that the configuration carries it and the log never does.
const QString key = QStringLiteral("tmp-key-4f1c9e");

// Loops until next yields an empty optional, which happens once the stream is finished and
// drained, so this returns only after the connection's results have ended.
QCoro::Task<std::vector<R>> collect(std::shared_ptr<SonioxWebSocket::ResultStream> stream)
{
    std::vector<R> out;
    while (auto result = co_await stream->next())
        out.push_back(*result);
    co_return out;
}

// Measures wall-clock milliseconds across the await, so the timing bounds below include event-loop
// delays.
QCoro::Task<qint64> timed(QCoro::Task<> task)
{
    QElapsedTimer clock;
    clock.start();
    co_await std::move(task);
    co_return clock.elapsed();
}

// Wraps a token list, which must already be comma-separated JSON objects, in the tokens array the
// parser reads.
QByteArray tokens(const QByteArray &list) { return "{\"tokens\":[" + list + "]}"; }

class SonioxWebSocketTest : public ::testing::Test {
protected:
    // The URL is put into the environment before the socket is built;
    // ARefusedConnectionIsNotRetried likewise rebuilds the socket after changing it.
    void SetUp() override
    {
        qputenv("TALWEN_STT_URL", fake.url().toString().toUtf8());
        socket = std::make_unique<SonioxWebSocket>();
    }
    void TearDown() override
    {
        // Resetting the socket first ends any connection while the fake service still exists,
        // because fixture members are destroyed only after TearDown.
        socket.reset();
        qunsetenv("TALWEN_STT_URL");
    }
    // Connects and waits until the service has the configuration.
    std::shared_ptr<SonioxWebSocket::ResultStream> connectReady(std::optional<QString> target = std::nullopt)
    {
        auto stream = socket->connect(key, {QStringLiteral("en"), QStringLiteral("zh")}, target);
        runSync(socket->waitForReady(), 5s);
        // Readiness alone does not prove the fake has stored the configuration, so this also waits
        // until the newest connection holds it.
        EXPECT_TRUE(waitUntil([&] { return !fake.connections().isEmpty() && fake.connections().last().config; }));
        return stream;
    }

    FakeRecognitionService fake;
    std::unique_ptr<SonioxWebSocket> socket;
};

} // namespace

TEST_F(SonioxWebSocketTest, SendsTheConfigurationFirstAndKeepsTheKeyOutOfTheLog)
{
    DebugLogCapture log;
    EXPECT_EQ(socket->sonioxURL(), fake.url());
    connectReady();
    ASSERT_EQ(fake.connections().size(), 1);
    const auto &connection = fake.connections().first();
    EXPECT_EQ(connection.path, QStringLiteral("/transcribe-websocket"));

    const QJsonObject config = QJsonDocument::fromJson(*connection.config).object();
    QStringList keys = config.keys();
    keys.sort();
    // Keys are sorted so that their order does not matter. Without a target there is no
    // translation key, and the endpoint delay is 5000 here against 2000 with a target.
    EXPECT_EQ(keys, (QStringList{"api_key", "audio_format", "enable_endpoint_detection", "enable_language_identification",
                                 "language_hints", "max_endpoint_delay_ms", "model", "num_channels", "sample_rate"}));
    EXPECT_EQ(config["api_key"].toString(), key);
    EXPECT_EQ(config["max_endpoint_delay_ms"].toInt(), 5000);

    const QStringList configLines = log.matching(QStringLiteral("WS config: "));
    ASSERT_EQ(configLines.size(), 1);
    EXPECT_TRUE(configLines[0].contains(QStringLiteral("\"model\":\"stt-rt-v4\"")));
    // The logged configuration may be at most 200 characters past its prefix; it must name the
    // model but show neither the api_key field nor the key.
    EXPECT_LE(configLines[0].size(), QStringLiteral("WS config: ").size() + 200);
    EXPECT_FALSE(log.contains(QStringLiteral("api_key")));
    EXPECT_FALSE(log.contains(key));
}

TEST_F(SonioxWebSocketTest, TranslationTargetGoesIntoTheConfiguration)
{
    connectReady(QStringLiteral("ja"));
    const QJsonObject config = QJsonDocument::fromJson(*fake.connections().first().config).object();
    EXPECT_EQ(config["max_endpoint_delay_ms"].toInt(), 2000);
    EXPECT_EQ(config["translation"].toObject(), (QJsonObject{{"type", "one_way"}, {"target_language", "ja"}}));
    EXPECT_FALSE(config.contains("enable_speaker_diarization"));
    EXPECT_TRUE(socket->isTranslateMode());
}

TEST_F(SonioxWebSocketTest, AudioFinalizeAndCloseReachTheServiceInOrder)
{
    auto stream = connectReady();
    // Chunks of unequal sizes, one of them small, must arrive as separate binary frames, in order
    // and unchanged.
    const QList<QByteArray> chunks{QByteArray(2730, 'a'), QByteArray(2732, 'b'), QByteArray(10, 'c')};
    for (const QByteArray &chunk : chunks)
        socket->sendAudio(chunk);
    runSync(socket->finalizeAndWait(), 5s);
    socket->disconnect();
    EXPECT_TRUE(stream->isFinished());
    ASSERT_TRUE(waitUntil([&] { return fake.connections().first().closed; }));

    const auto &connection = fake.connections().first();
    EXPECT_EQ(connection.binaryFrames, chunks);
    // Exactly two text messages reach the service, the configuration and then the finalize
    // request, and the close code 1000 is a normal closure.
    EXPECT_EQ(connection.textMessages.size(), 2);
    EXPECT_EQ(connection.textMessages.last(), QByteArray("{\"type\":\"finalize\"}"));
    EXPECT_EQ(connection.closeCode, 1000);
}

TEST_F(SonioxWebSocketTest, ResultsFollowTheServiceMessagesAndEndWithTheConnection)
{
    // Each step is a delay in milliseconds, a payload and, when true, a binary frame. The error
    // message and the non-UTF-8 frame give no results, yet all five count in the receive-ended
    // line.
    fake.setScriptAfterConfig({
        {10, tokens(R"({"text":"Hel","is_final":true,"end_ms":400},{"text":"lo","is_final":true,"end_ms":520},)"
                    R"({"text":" wor","is_final":false})")},
        {10, tokens(R"({"text":"lo","is_final":true,"end_ms":520},{"text":" world","is_final":false})")},
        {10, R"({"error_code":408,"error_message":"Request timeout."})"},
        {10, tokens(R"({"text":" again","is_final":false})"), true}, // binary frames are read as text
        {10, QByteArray("\xff\xfe{", 3), true},                       // not UTF-8: skipped
    });
    DebugLogCapture log;
    auto stream = connectReady();
    // Four results are expected because the repeated final in the second message is dropped.
    ASSERT_TRUE(waitUntil([&] { return stream->pending() >= 4; }));
    QTest::qWait(100); // the last, unreadable frame
    // A close from the service side, code 1011, ends the stream, which is what lets collect
    // return.
    fake.closeConnection(0, 1011);
    const auto results = runSync(collect(stream), 5s);

    EXPECT_EQ(results, (std::vector<R>{R::final_("Hello"), R::partial(" wor"), R::partial(" world"),
                                       R::partial(" again")}));
    // The mark stays at 520 because no later final carried a higher end.
    EXPECT_EQ(socket->lastFinalEndMs(), 520);
    EXPECT_TRUE(log.contains(QStringLiteral("EMIT endMs 0→520 len=5: Hello")));
    EXPECT_TRUE(log.contains(QStringLiteral("SKIPPED finals: maxEndMs=520 <= lastFinal=520")));
    EXPECT_TRUE(log.contains(QStringLiteral("WS receive ended (messages: 5)")));
}

TEST_F(SonioxWebSocketTest, TheStreamKeepsTheNewest50Results)
{
    QList<FakeRecognitionService::Step> steps;
    // Sixty partials are sent with no delay; the stream keeps only the newest 50, so p0 to p9 are
    // lost.
    for (int i = 0; i < 60; ++i)
        steps.append({0, tokens(QByteArray(R"({"text":"p)") + QByteArray::number(i) + R"(","is_final":false})")});
    fake.setScriptAfterConfig(steps);
    auto stream = connectReady();
    // One text message means the service has seen only the configuration, and no finalize request
    // has been sent yet.
    ASSERT_TRUE(waitUntil([&] { return fake.connections().first().textMessages.size() == 1 && stream->pending() == 50; }));
    QTest::qWait(100);
    socket->disconnect();
    const auto results = runSync(collect(stream));
    ASSERT_EQ(results.size(), 50u);
    EXPECT_EQ(results.front(), R::partial("p10"));
    EXPECT_EQ(results.back(), R::partial("p59"));
}

TEST_F(SonioxWebSocketTest, FinalizeWaitsForHalfASecondOfQuiet)
{
    const SonioxWebSocket::Timing defaults;
    EXPECT_EQ(defaults.finalizePoll, 50ms);
    EXPECT_EQ(defaults.finalizeIdle, 500ms);
    EXPECT_EQ(defaults.finalizeHardTimeout, 10000ms);
    EXPECT_EQ(defaults.retryDelay, 1000ms);

    // No answer at all: about 0.5 s.
    connectReady();
    DebugLogCapture log;
    // With nothing coming back, the wait ends once 0.5 s pass without a result, hence the window
    // of 480 to 900 ms.
    qint64 elapsed = runSync(timed(socket->finalizeAndWait()), 5s);
    EXPECT_GE(elapsed, 480);
    EXPECT_LT(elapsed, 900);
    EXPECT_EQ(log.messages(), (QStringList{"WS finalize sent", "WS waiting for results...", "WS idle 0.5s — done"}));
    EXPECT_EQ(fake.connections().first().finalizeRequests, 1);

    // Results every 200 ms for 1.2 s: about 0.5 s after the last.
    QList<FakeRecognitionService::Step> steps;
    for (int i = 0; i < 6; ++i)
        steps.append({200, tokens(R"({"text":"x","is_final":false})")});
    // Six results 200 ms apart keep restarting the quiet period. The last arrives at about 1.2 s
    // and the wait ends about 0.5 s later, near 1.7 s.
    fake.setScriptAfterFinalize(steps);
    elapsed = runSync(timed(socket->finalizeAndWait()), 5s);
    EXPECT_GE(elapsed, 1650);
    EXPECT_LT(elapsed, 2200);
}

TEST_F(SonioxWebSocketTest, FinalizeGivesUpAtTheHardTimeout)
{
    // The first value matches the default retry delay and the last replaces the hard timeout.
    // Results every 100 ms never leave 0.5 s of quiet, so the wait ends near 1.5 s on the hard
    // limit, with no idle line logged.
    socket->setTiming({1000ms, 50ms, 500ms, 1500ms}); // the 10 s limit, shortened
    QList<FakeRecognitionService::Step> steps;
    for (int i = 0; i < 40; ++i)
        steps.append({100, tokens(R"({"text":"x","is_final":false})")});
    fake.setScriptAfterFinalize(steps);
    connectReady();
    DebugLogCapture log;
    const qint64 elapsed = runSync(timed(socket->finalizeAndWait()), 5s);
    EXPECT_GE(elapsed, 1450);
    EXPECT_LT(elapsed, 1900);
    EXPECT_TRUE(log.contains(QStringLiteral("WS hard timeout 10s")));
    EXPECT_FALSE(log.contains(QStringLiteral("WS idle")));
}

TEST_F(SonioxWebSocketTest, FinalizeWithoutAnOpenConnectionReturnsAtOnce)
{
    DebugLogCapture log;
    // Without a connection, or after disconnect, finalizeAndWait neither sends nor logs a finalize
    // and returns within 50 ms.
    EXPECT_LT(runSync(timed(socket->finalizeAndWait())), 50);
    connectReady();
    socket->disconnect();
    EXPECT_LT(runSync(timed(socket->finalizeAndWait())), 50);
    EXPECT_FALSE(log.contains(QStringLiteral("WS finalize")));
}

TEST_F(SonioxWebSocketTest, ATurnedDownUpgradeIsRetriedOnceAfterASecond)
{
    // One refused upgrade makes the socket log a config error, wait the 1 s retry delay and
    // connect again. Readiness therefore takes about a second, and the service sees two upgrade
    // requests and two logged configurations.
    fake.refuseNextUpgrades(1);
    fake.setScriptAfterConfig({{0, tokens(R"({"text":"ok","is_final":true,"end_ms":100})")}});
    DebugLogCapture log;
    auto stream = socket->connect(key, {}, std::nullopt);
    const qint64 elapsed = runSync(timed(socket->waitForReady()), 5s);
    EXPECT_GE(elapsed, 950);
    EXPECT_LT(elapsed, 2500);
    EXPECT_EQ(fake.upgradeRequests(), 2);
    EXPECT_EQ(fake.refusedUpgrades(), 1);
    ASSERT_TRUE(waitUntil([&] { return stream->pending() == 1; }));
    EXPECT_FALSE(stream->isFinished()); // the stream stayed open across the retry
    socket->disconnect();
    EXPECT_EQ(runSync(collect(stream)), (std::vector<R>{R::final_("ok")}));

    EXPECT_EQ(log.matching(QStringLiteral("WS config error: ")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("WS retrying connection in 1s...")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("WS config: ")).size(), 2);
    EXPECT_FALSE(log.contains(key));
}

TEST_F(SonioxWebSocketTest, ASecondTurnedDownUpgradeMarksReadyAndEndsTheResults)
{
    // With a 200 ms retry delay and both attempts refused, the socket gives up after a single
    // retry. It still reports ready, so waiters are released, and its stream ends empty.
    socket->setTiming({200ms, 50ms, 500ms, 10000ms});
    fake.refuseNextUpgrades(2);
    DebugLogCapture log;
    auto stream = socket->connect(key, {}, std::nullopt);
    runSync(socket->waitForReady(), 5s);
    EXPECT_TRUE(socket->isReady());
    EXPECT_TRUE(runSync(collect(stream), 5s).empty());
    EXPECT_EQ(fake.upgradeRequests(), 2);
    EXPECT_EQ(log.matching(QStringLiteral("WS retrying")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("WS config error: ")).size(), 2);
    // Audio after a failed opening goes nowhere, quietly.
    socket->sendAudio(QByteArray(100, 'x'));
}

TEST_F(SonioxWebSocketTest, ARefusedConnectionIsNotRetried)
{
    // Listening on port 0 picks a free port, and closing the server at once leaves a port that
    // refuses connections. That is a different failure from a refused upgrade.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    qputenv("TALWEN_STT_URL", QStringLiteral("ws://127.0.0.1:%1/transcribe-websocket").arg(port).toUtf8());
    socket = std::make_unique<SonioxWebSocket>();

    DebugLogCapture log;
    auto stream = socket->connect(key, {}, std::nullopt);
    runSync(socket->waitForReady(), 5s);
    EXPECT_TRUE(runSync(collect(stream), 5s).empty());
    // Waiting 1.3 s, past the default 1 s retry delay, shows that no retry was scheduled.
    QTest::qWait(1300);
    EXPECT_EQ(log.matching(QStringLiteral("WS config: ")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("WS config error: connection refused")).size(), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("WS retrying")));
    EXPECT_TRUE(log.contains(QStringLiteral("WS receive ended (messages: 0)")));
    EXPECT_FALSE(log.contains(key));
}

TEST_F(SonioxWebSocketTest, DisconnectCancelsAPendingRetry)
{
    // The retry is due 300 ms out. Disconnecting before then finishes the stream, and 600 ms later
    // the fake has still seen only the first upgrade and no connection.
    socket->setTiming({300ms, 50ms, 500ms, 10000ms});
    fake.refuseNextUpgrades(1);
    DebugLogCapture log;
    auto stream = socket->connect(key, {}, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("WS retrying")); }));
    socket->disconnect();
    EXPECT_TRUE(stream->isFinished());
    QTest::qWait(600);
    EXPECT_EQ(fake.upgradeRequests(), 1);
    EXPECT_TRUE(fake.connections().isEmpty());
}

TEST_F(SonioxWebSocketTest, WaitForReadyReleasesEveryWaiter)
{
    auto stream = socket->connect(key, {}, std::nullopt);
    EXPECT_FALSE(socket->isReady());
    int resumed = 0;
    // Each waiter is a separate coroutine suspended in waitForReady, and both must resume once the
    // connection is ready.
    auto waiter = [](SonioxWebSocket *s, int *count) -> QCoro::Task<> {
        co_await s->waitForReady();
        ++*count;
    };
    auto first = waiter(socket.get(), &resumed);
    auto second = waiter(socket.get(), &resumed);
    ASSERT_TRUE(waitUntil([&] { return resumed == 2; }));
    EXPECT_TRUE(socket->isReady());
    // Once ready, at once.
    EXPECT_LT(runSync(timed(socket->waitForReady())), 20);

    // A new connection lets the waiters of the old one go, and starts over.
    socket->disconnect();
    // Five refusals and a 2 s retry delay keep this connection from becoming ready during the
    // test, so the third waiter is still suspended after 50 ms.
    fake.refuseNextUpgrades(5);
    socket->setTiming({2000ms, 50ms, 500ms, 10000ms});
    socket->connect(key, {}, std::nullopt);
    EXPECT_FALSE(socket->isReady());
    auto third = waiter(socket.get(), &resumed);
    QTest::qWait(50);
    EXPECT_EQ(resumed, 2);
    // Calling connect again releases the previous connection's waiter well within 500 ms, long
    // before its retry delay would end.
    socket->connect(key, {}, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return resumed == 3; }, 500ms));
    socket->disconnect();
}

TEST_F(SonioxWebSocketTest, ANewConnectClosesTheOldConnectionAndEndsItsStream)
{
    auto first = connectReady();
    auto second = socket->connect(key, {}, std::nullopt);
    EXPECT_TRUE(first->isFinished());
    EXPECT_NE(first, second);
    runSync(socket->waitForReady(), 5s);
    ASSERT_TRUE(waitUntil([&] { return fake.connections().size() == 2 && fake.connections()[0].closed; }));
    EXPECT_EQ(fake.connections()[0].closeCode, 1000);
    EXPECT_FALSE(second->isFinished()); // the old connection's end does not touch the new stream
    // A new connect also resets the final-end mark to 0.
    EXPECT_EQ(socket->lastFinalEndMs(), 0);
}

TEST_F(SonioxWebSocketTest, DisconnectLetsTheWaitersForReadyGo)
{
    auto waiter = [](SonioxWebSocket *s, bool *resumed) -> QCoro::Task<> {
        co_await s->waitForReady();
        *resumed = true;
    };

    // Closed while a retry is pending: the retry is dropped, the waiter is not.
    socket->setTiming({300ms, 50ms, 500ms, 10000ms});
    // Disconnecting during the 300 ms retry delay releases the waiter, and the dropped retry never
    // opens a connection.
    fake.refuseNextUpgrades(1);
    DebugLogCapture log;
    socket->connect(key, {}, std::nullopt);
    bool whileRetrying = false;
    auto first = waiter(socket.get(), &whileRetrying);
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("WS retrying")); }));
    socket->disconnect();
    EXPECT_TRUE(waitUntil([&] { return whileRetrying; }, 1s));
    QTest::qWait(500);
    EXPECT_TRUE(fake.connections().isEmpty());

    // Closed while the opening is still under way: the configuration never goes out.
    fake.holdUpgrades(true);
    socket->connect(key, {}, std::nullopt);
    // Two upgrade requests means this held attempt has reached the fake, after the refused one
    // from the first part.
    ASSERT_TRUE(waitUntil([&] { return fake.upgradeRequests() == 2; }));
    bool whileConnecting = false;
    auto second = waiter(socket.get(), &whileConnecting);
    socket->disconnect();
    EXPECT_TRUE(waitUntil([&] { return whileConnecting; }, 1s));
}

TEST_F(SonioxWebSocketTest, AMessageOverOneMebibyteEndsTheStreamAndOneBelowPasses)
{
    // A partial result whose text fills a message of about `bytes`.
    const auto messageOf = [](qsizetype bytes, char letter) {
        // Subtracting 40 leaves room for the JSON around the text, so the whole message is about
        // the given number of bytes.
        return tokens(R"({"text":")" + QByteArray(bytes - 40, letter) + R"(","is_final":false})");
    };
    DebugLogCapture log;
    auto stream = connectReady();
    fake.send(0, messageOf(900 * 1024, 'a'));
    ASSERT_TRUE(waitUntil([&] { return stream->pending() == 1; }));
    EXPECT_FALSE(stream->isFinished());

    // A 2 MiB message passes the 1048576-byte limit. The stream finishes, the connection is
    // closed, and only the earlier result remains, with one message counted.
    fake.send(0, messageOf(2 * 1024 * 1024, 'b'));
    ASSERT_TRUE(waitUntil([&] { return stream->isFinished(); }));
    const auto results = runSync(collect(stream), 5s);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].text.size(), 900 * 1024 - 40);
    EXPECT_TRUE(waitUntil([&] { return fake.connections().first().closed; }));
    EXPECT_EQ(log.matching(QStringLiteral("WS message larger than 1048576 bytes")).size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("WS receive ended (messages: 1)")));
}

namespace {

// A function-local static, because a plain function used as a message handler cannot capture test
// state.
QStringList &socketWarnings()
{
    static QStringList warnings;
    return warnings;
}

// Records every Qt message while it is installed, not only warnings, so any message at all fails
// the test.
void catchSocketWarnings(QtMsgType, const QMessageLogContext &, const QString &message)
{
    socketWarnings().append(message);
}

} // namespace

TEST_F(SonioxWebSocketTest, AConnectionLetGoWhileItOpensIsDroppedWithoutAWrite)
{
    // A dictation stopped at once: the connection is let go before TCP is up, and again while
    // the upgrade is held. Nothing is written into a connection that is not open.
    socketWarnings().clear();
    // The previous handler is restored before any expectation is checked.
    const QtMessageHandler previous = qInstallMessageHandler(catchSocketWarnings);
    QPointer<QObject> firstSocket;
    // Five quick connect-and-disconnect rounds each let a connection go before TCP is up. The
    // first round's QWebSocket child is held in a QPointer, which turns null once that object is
    // deleted.
    for (int round = 0; round < 5; ++round) {
        socket->connect(key, {}, std::nullopt);
        if (round == 0)
            firstSocket = socket->findChild<QWebSocket *>();
        socket->disconnect();
    }
    fake.holdUpgrades(true);
    const int before = fake.upgradeRequests();
    socket->connect(key, {}, std::nullopt);
    // Waits until the held upgrade has reached the fake, so the following disconnect lands while
    // the upgrade is still pending.
    const bool held = waitUntil([&] { return fake.upgradeRequests() > before; });
    socket->disconnect();
    QTest::qWait(200);
    qInstallMessageHandler(previous);

    EXPECT_TRUE(held);
    EXPECT_TRUE(waitUntil([&] { return firstSocket.isNull(); })) << "a dropped socket is deleted";
    EXPECT_TRUE(fake.connections().isEmpty());
    // Any captured message, such as one about writing into a socket that is not open, is printed
    // with the failure.
    EXPECT_TRUE(socketWarnings().isEmpty()) << socketWarnings().join(QLatin1Char('\n')).toStdString();
}
