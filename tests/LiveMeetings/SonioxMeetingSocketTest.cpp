/*
 * Drives SonioxMeetingSocket against a local FakeRecognitionService and checks what the socket
 * sends and what it yields. What it sends is the configuration JSON, audio frames, finalize and
 * close. What it yields is the MeetingStreamEvent values produced from scripted result messages.
 * Each test gets a fresh socket with a 200 ms retry delay, and TALWEN_STT_URL points at the fake
 * for the fixture's lifetime. connectReady waits until the service holds the configuration, and
 * exchange pushes messages to the newest connection and then drains the queued events.
 * DebugLogCapture checks the log wording and that the key never shows up in it.
 */
#include "Core/SonioxMeetingSocket.h"
#include "Core/RecognitionConnection.h"

#include "LiveMeetings/EventPrinting.h"
#include "fakes/FakeRecognitionService.h"
#include "support/DebugLogCapture.h"
#include "support/RunSync.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <vector>

using testing_support::DebugLogCapture;
using testing_support::runSync;
using testing_support::waitUntil;
using E = MeetingStreamEvent;
using Svc = FakeRecognitionService;
using namespace std::chrono_literals;

namespace {

// Passed as the API key to every connect in this file; the configuration test expects it verbatim
// in api_key while the log checks require it nowhere in the debug output.
const QString key = QStringLiteral("tmp-meeting-key-93ab");

// Awaits events one by one until it has count of them; a null from next() means the stream ended,
// so the result may be shorter than count instead of hanging.
QCoro::Task<std::vector<E>> take(std::shared_ptr<SonioxMeetingSocket::EventStream> stream, std::size_t count)
{
    std::vector<E> out;
    while (out.size() < count) {
        std::optional<E> event = co_await stream->next();
        if (!event)
            break;
        out.push_back(*event);
    }
    co_return out;
}

class MeetingSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new socket per test, so connection state and streams never carry over between tests.
        socket = std::make_unique<SonioxMeetingSocket>();
        SonioxMeetingSocket::Timing timing;
        timing.retryDelay = 200ms;
        socket->setTiming(timing);
    }

    std::shared_ptr<SonioxMeetingSocket::EventStream> connectReady(std::optional<QString> target = std::nullopt)
    {
        // Counting connections first lets a second connectReady in the same test wait for the new
        // connection rather than find the old one.
        const qsizetype before = service.connections().size();
        auto stream = socket->connect(key, {QStringLiteral("zh"), QStringLiteral("en")}, target);
        // The wait ends only once that connection has received its config message, so anything
        // sent afterwards reaches a configured connection; a timeout fails the test but still
        // returns the stream.
        EXPECT_TRUE(waitUntil([&] { return service.connections().size() > before && service.connections().last().config; }));
        return stream;
    }

    // Sends the messages and returns every event they produced.
    std::vector<E> exchange(const std::shared_ptr<SonioxMeetingSocket::EventStream> &stream,
                            const QList<QList<Svc::Token>> &messages)
    {
        // Every message goes to the newest connection (index size minus one), which matters after
        // connectReady was called twice in one test.
        for (const auto &tokens : messages)
            service.send(int(service.connections().size()) - 1, Svc::resultMessage(tokens));
        // The pause gives the socket time to read and parse the messages; pending() then says how
        // many events are queued, so take never waits for one that will not come.
        QTest::qWait(80);
        return runSync(take(stream, stream->pending()), 2s);
    }

    // Declared before sttUrl on purpose: members are built in declaration order, and sttUrl's
    // initializer reads service.url().
    FakeRecognitionService service;
    testing_support::ScopedEnv sttUrl{"TALWEN_STT_URL", service.url().toString().toUtf8()};
    std::unique_ptr<SonioxMeetingSocket> socket;
};

} // namespace

TEST_F(MeetingSocket, ConfigurationAsksForSpeakersAndKeepsTheKeyOutOfTheLog)
{
    DebugLogCapture log;
    connectReady();
    const auto &connection = service.connections().first();
    // The service sees the connection on this path.
    EXPECT_EQ(connection.path, QStringLiteral("/transcribe-websocket"));
    const QJsonObject config = QJsonDocument::fromJson(*connection.config).object();
    // Without a target the config has no translation field and a 5000 ms endpoint delay; comparing
    // whole objects means any extra or missing field fails the test.
    const QJsonObject expected{{QStringLiteral("api_key"), key},
                               {QStringLiteral("model"), QStringLiteral("stt-rt-v4")},
                               {QStringLiteral("audio_format"), QStringLiteral("pcm_s16le")},
                               {QStringLiteral("sample_rate"), 16000},
                               {QStringLiteral("num_channels"), 1},
                               {QStringLiteral("language_hints"), QJsonArray{QStringLiteral("zh"), QStringLiteral("en")}},
                               {QStringLiteral("enable_language_identification"), true},
                               {QStringLiteral("enable_endpoint_detection"), true},
                               {QStringLiteral("max_endpoint_delay_ms"), 5000},
                               {QStringLiteral("enable_speaker_diarization"), true},
                               {QStringLiteral("max_num_speakers"), 6}};
    EXPECT_EQ(config, expected);
    EXPECT_EQ(log.matching(QStringLiteral("MeetingWS connect")),
              QStringList{QStringLiteral("MeetingWS connect: translateTarget=<none> diarization=on max_speakers=6")});
    EXPECT_TRUE(log.contains(QStringLiteral("MeetingWS config sent (diarization=on)")));
    // The key travels in the config but must never reach the log.
    EXPECT_FALSE(log.contains(key));
}

TEST_F(MeetingSocket, WithATargetTheServiceTranslatesOneWayWithAShorterEndpointDelay)
{
    DebugLogCapture log;
    connectReady(QStringLiteral("ko"));
    const QJsonObject config = QJsonDocument::fromJson(*service.connections().first().config).object();
    // A target lowers the endpoint delay from 5000 to 2000 ms and adds a one_way translation
    // object naming it.
    EXPECT_EQ(config.value(QStringLiteral("max_endpoint_delay_ms")).toInt(), 2000);
    EXPECT_EQ(config.value(QStringLiteral("translation")).toObject(),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("one_way")},
                           {QStringLiteral("target_language"), QStringLiteral("ko")}}));
    EXPECT_TRUE(log.contains(QStringLiteral("MeetingWS connect: translateTarget=ko diarization=on max_speakers=6")));
}

TEST_F(MeetingSocket, AudioGivenBeforeTheConnectionFollowsTheConfigurationInOrder)
{
    // Holding the upgrade keeps the handshake pending, so the five sendAudio calls below must be
    // queued rather than sent.
    service.holdUpgrades(true);
    auto stream = socket->connect(key, {}, std::nullopt);
    // The socket already reports a connection before the upgrade completes.
    ASSERT_TRUE(socket->hasConnection());
    for (char c = 'a'; c <= 'e'; ++c)
        socket->sendAudio(QByteArray(64, c));
    QTest::qWait(50);
    service.holdUpgrades(false);
    // All five queued frames arrive once the upgrade is released.
    ASSERT_TRUE(waitUntil([&] { return !service.connections().isEmpty() && service.connections().first().binaryFrames.size() == 5; }));
    socket->sendAudio(QByteArray(64, 'f'));
    ASSERT_TRUE(waitUntil([&] { return service.connections().first().binaryFrames.size() == 6; }));

    const auto &connection = service.connections().first();
    // T is the text config frame and each B a binary audio frame: the queued audio follows the
    // configuration, and the frame sent after the upgrade ('f') comes last.
    EXPECT_EQ(connection.order, QByteArray("TBBBBBB"));
    QByteArray firstBytes;
    // Each frame was filled with one letter, so its first byte tells which sendAudio call it came
    // from; "abcdef" proves the order is kept.
    for (const QByteArray &frame : connection.binaryFrames)
        firstBytes += frame.at(0);
    EXPECT_EQ(firstBytes, QByteArray("abcdef"));
}

TEST_F(MeetingSocket, AHandOffBetweenTwoSpeakersComesInTheirOrder)
{
    DebugLogCapture log;
    auto stream = connectReady();
    // Establishes speaker 1 with a final ending at 400 ms; its events are discarded.
    exchange(stream, {{Svc::finalToken(QStringLiteral("Hello"), 0, 400, QStringLiteral("1"), QStringLiteral("en"))}});
    // Each speaker's run gives a finalChunk followed by a partialCleared for that speaker, in the
    // order the speakers spoke.
    const auto events =
        exchange(stream, {{Svc::finalToken(QStringLiteral(" again"), 500, 900, QStringLiteral("1"), QStringLiteral("en")),
                           Svc::finalToken(QStringLiteral("Hi"), 1200, 1500, QStringLiteral("2"), QStringLiteral("en"))}});
    const std::vector<E> expected{E::finalChunk(QStringLiteral("1"), QStringLiteral(" again"), QStringLiteral("en"), 500, 900),
                                  E::partialCleared(QStringLiteral("1")),
                                  E::finalChunk(QStringLiteral("2"), QStringLiteral("Hi"), QStringLiteral("en"), 1200, 1500),
                                  E::partialCleared(QStringLiteral("2"))};
    EXPECT_EQ(events, expected);
    // The gap is the next start minus the previous end: 1200 - 900 = 300 ms.
    EXPECT_TRUE(log.contains(QStringLiteral("MeetingWS: speaker handoff accepted 1 → 2 (gap=300ms)")));
    // endMs goes from the last final's end (900) to this chunk's end (1500); len=2 is the length
    // of "Hi".
    EXPECT_TRUE(log.contains(
        QStringLiteral("MeetingWS: finalChunk speakerId=2 endMs=900→1500 len=2 lang=en text=\"Hi\"")));
}

TEST_F(MeetingSocket, RunsSplitOnlyWhereTwoKnownSpeakersDiffer)
{
    auto stream = connectReady();
    // Token c has no speaker label, so it joins the run of speaker 1 before it. The label change
    // to 2 splits, and the return to 1 splits again, giving "abc", "de" and "f".
    const auto events = exchange(
        stream, {{Svc::finalToken(QStringLiteral("a"), 0, 100, QStringLiteral("1")),
                  Svc::finalToken(QStringLiteral("b"), 100, 200, QStringLiteral("1")),
                  Svc::finalToken(QStringLiteral("c"), 200, 300),
                  Svc::finalToken(QStringLiteral("d"), 300, 400, QStringLiteral("2")),
                  Svc::finalToken(QStringLiteral("e"), 400, 500, QStringLiteral("2")),
                  Svc::finalToken(QStringLiteral("f"), 500, 600, QStringLiteral("1"))}});
    std::vector<std::pair<QString, QString>> finals;
    for (const E &e : events)
        if (e.kind == E::Kind::finalChunk)
            finals.emplace_back(e.speakerId, e.text);
    const std::vector<std::pair<QString, QString>> expected{
        {QStringLiteral("1"), QStringLiteral("abc")}, {QStringLiteral("2"), QStringLiteral("de")}, {QStringLiteral("1"), QStringLiteral("f")}};
    EXPECT_EQ(finals, expected);
}

TEST_F(MeetingSocket, ANewLabelOnPartialTextAloneStaysWithThePreviousSpeaker)
{
    DebugLogCapture log;
    auto stream = connectReady();
    exchange(stream, {{Svc::finalToken(QStringLiteral("你好"), 0, 400, QStringLiteral("1"), QStringLiteral("zh"))}});
    // Speaker 2 has no final text yet, so this partial stays with speaker 1, and the log names the
    // reason no-source-final.
    const auto events = exchange(stream, {{Svc::partialToken(QStringLiteral("我们"), QStringLiteral("2"), QStringLiteral("zh"))}});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], E::partial(QStringLiteral("1"), QStringLiteral("我们"), QStringLiteral("zh")));
    EXPECT_TRUE(log.contains(QStringLiteral("MeetingWS: speaker drift suppressed 2 → 1 (no-source-final)")));
}

TEST_F(MeetingSocket, ALanguageChangeIsLoggedWhenAnotherSpeakerTakesOver)
{
    DebugLogCapture log;
    auto stream = connectReady();
    exchange(stream, {{Svc::finalToken(QStringLiteral("你好"), 0, 400, QStringLiteral("1"), QStringLiteral("zh"))}});
    // Speaker 1 last spoke zh and speaker 2 now speaks en; the handoff is accepted and the
    // language change is logged.
    exchange(stream, {{Svc::finalToken(QStringLiteral("Hi"), 600, 900, QStringLiteral("2"), QStringLiteral("en"))}});
    EXPECT_TRUE(log.contains(QStringLiteral("MeetingWS: language change zh→en, accepting speaker 2")));
}

TEST_F(MeetingSocket, UnlabelledTextBeforeAnyFinalIsSpeakerZero)
{
    auto stream = connectReady();
    // No final has named a speaker yet, so the unlabelled partial goes to spk_0 with no language.
    const auto events = exchange(stream, {{Svc::partialToken(QStringLiteral("hm"))}});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], E::partial(QStringLiteral("spk_0"), QStringLiteral("hm"), std::nullopt));
}

TEST_F(MeetingSocket, RepeatedFinalTokensAndFinalsWithoutAnEndAreDropped)
{
    auto stream = connectReady();
    // The first exchange sets up a final for speaker 1 ending at 500 ms; its events are discarded.
    exchange(stream, {{Svc::finalToken(QStringLiteral("one"), 0, 500, QStringLiteral("1"))}});
    Svc::Token noEnd = Svc::finalToken(QStringLiteral("x"), 0, 0, QStringLiteral("1"));
    noEnd.endMs.reset();
    noEnd.startMs.reset();
    // The same final token again, plus a final with neither start nor end, together produce no
    // event at all.
    const auto events = exchange(stream, {{Svc::finalToken(QStringLiteral("one"), 0, 500, QStringLiteral("1")), noEnd}});
    EXPECT_TRUE(events.empty()) << events.size();
}

TEST_F(MeetingSocket, EndMarkersEndAnUtteranceAndOtherMarkersDoNothing)
{
    auto stream = connectReady();
    // Four messages with one marker each give three identical pairs: the first is <end> with
    // spaces around it.
    const auto events = exchange(stream, {{Svc::markerToken(QStringLiteral(" <end> "), QStringLiteral("1"))},
                                          {Svc::markerToken(QStringLiteral("<endpoint>"), QStringLiteral("1"))},
                                          {Svc::markerToken(QStringLiteral("<fin>"), QStringLiteral("1"))},
                                          {Svc::markerToken(QStringLiteral("<noise>"), QStringLiteral("1"))}});
    // Each counted marker clears the speaker's partial text first and then reports the endpoint.
    const std::vector<E> once{E::partialCleared(QStringLiteral("1")), E::endpoint(QStringLiteral("1"))};
    std::vector<E> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(events, expected);
}

TEST_F(MeetingSocket, TranslationTokensCountOnlyWhenFinalAndAskedFor)
{
    {
        // Without a target, a translation token yields no event.
        auto stream = connectReady();
        const auto events = exchange(stream, {{Svc::translationToken(QStringLiteral("hello"), QStringLiteral("1"))}});
        EXPECT_TRUE(events.empty());
    }
    // A second connection on the same socket, this time with target en; exchange sends to it as
    // the newest connection.
    auto stream = connectReady(QStringLiteral("en"));
    // The two final translation pieces are joined into one translatedChunk "Hello" after the
    // original's chunk. The third piece is passed false, so it is not final and is dropped.
    const auto events = exchange(stream, {{Svc::finalToken(QStringLiteral("你好"), 0, 300, QStringLiteral("1"), QStringLiteral("zh")),
                                           Svc::translationToken(QStringLiteral("Hel"), QStringLiteral("1")),
                                           Svc::translationToken(QStringLiteral("lo"), QStringLiteral("1")),
                                           Svc::translationToken(QStringLiteral(" wor"), QStringLiteral("1"), false)}});
    const std::vector<E> expected{E::finalChunk(QStringLiteral("1"), QStringLiteral("你好"), QStringLiteral("zh"), 0, 300),
                                  E::partialCleared(QStringLiteral("1")),
                                  E::translatedChunk(QStringLiteral("1"), QStringLiteral("Hello"))};
    EXPECT_EQ(events, expected);
}

TEST_F(MeetingSocket, FinalizeReturnsHalfASecondAfterTheLastAnswer)
{
    auto stream = connectReady();
    // The fake answers once, 300 ms after it receives finalize.
    service.setScriptAfterFinalize({{300, Svc::resultMessage({Svc::finalToken(QStringLiteral("x"), 0, 100)})}});
    QElapsedTimer clock;
    clock.start();
    runSync(socket->finalizeAndWait(), 5s);
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(service.connections().first().textMessages.last(), QByteArray("{\"type\":\"finalize\"}"));
    // About 300 ms until the answer plus about half a second of quiet after it, so at least 750 ms
    // and well under 1500 ms.
    EXPECT_GE(elapsed, 750);
    EXPECT_LT(elapsed, 1500);

    // With no connection left, finalizeAndWait returns at once, within 50 ms.
    socket->disconnect();
    QElapsedTimer none;
    none.start();
    runSync(socket->finalizeAndWait(), 1s);
    EXPECT_LT(none.elapsed(), 50);
}

TEST_F(MeetingSocket, FinalizeGivesUpAfterTheHardLimitWhileAnswersKeepComing)
{
    SonioxMeetingSocket::Timing timing;
    timing.finalizeHardTimeout = 1000ms;
    socket->setTiming(timing);
    auto stream = connectReady();
    QList<Svc::Step> steps;
    // Twenty answers 150 ms apart keep coming for about three seconds, so the wait never turns
    // quiet; only the 1000 ms hard timeout can end it.
    for (int i = 0; i < 20; ++i)
        steps.append({150, Svc::resultMessage({Svc::partialToken(QStringLiteral("…"))})});
    service.setScriptAfterFinalize(steps);
    QElapsedTimer clock;
    clock.start();
    runSync(socket->finalizeAndWait(), 5s);
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_LT(clock.elapsed(), 1600);
}

TEST_F(MeetingSocket, DisconnectClosesNormallyAndEndsTheStreamWithoutAReason)
{
    auto stream = connectReady();
    socket->disconnect();
    ASSERT_TRUE(waitUntil([&] { return service.connections().first().closed; }));
    // 1000 is the WebSocket close code for a normal closure.
    EXPECT_EQ(service.connections().first().closeCode, 1000);
    EXPECT_TRUE(stream->isFinished());
    // A stream ended by disconnect carries no end reason.
    EXPECT_FALSE(stream->endReason());
    EXPECT_FALSE(socket->hasConnection());
}

TEST_F(MeetingSocket, AConnectionClosedByTheServiceEndsTheStreamWithItsReason)
{
    auto stream = connectReady();
    // 1011 is the WebSocket close code for a server error; the stream ends with
    // serviceClosedWithErrorKey.
    service.closeConnection(0, 1011);
    ASSERT_TRUE(waitUntil([&] { return stream->isFinished(); }));
    EXPECT_EQ(stream->endReason(), serviceClosedWithErrorKey);
    EXPECT_FALSE(socket->hasConnection());
}

TEST_F(MeetingSocket, ATurnedDownUpgradeIsRetriedOnceIntoTheSameStreamWithTheWaitingAudio)
{
    DebugLogCapture log;
    // Only the first upgrade is refused, so the retry succeeds.
    service.refuseNextUpgrades(1);
    auto stream = socket->connect(key, {}, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return service.refusedUpgrades() == 1; }));
    QTest::qWait(60);
    // At 60 ms the retry, 200 ms away in this fixture, is still waiting, and the stream stays
    // open.
    EXPECT_FALSE(stream->isFinished()); // a retry is pending
    socket->sendAudio(QByteArray(32, 'r'));
    // Audio given while the retry waits arrives on the new connection after its config ("TB").
    ASSERT_TRUE(waitUntil([&] { return !service.connections().isEmpty() && service.connections().first().binaryFrames.size() == 1; }));
    EXPECT_EQ(service.connections().first().order, QByteArray("TB"));
    EXPECT_EQ(service.upgradeRequests(), 2);
    // The refused attempt logs one config error; the successful retry logs none.
    EXPECT_EQ(log.matching(QStringLiteral("MeetingWS config error: ")).size(), 1);

    // The refused attempt left no connection entry, so the retried one is index 0. Its results
    // reach the stream returned by the first connect.
    service.send(0, Svc::resultMessage({Svc::finalToken(QStringLiteral("ok"), 0, 200, QStringLiteral("1"))}));
    const auto events = runSync(take(stream, 1), 2s);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, QStringLiteral("ok"));
}

TEST_F(MeetingSocket, AFailedSetUpWithoutRetryReportsAnError)
{
    DebugLogCapture log;
    // Both the first attempt and its single retry are refused.
    service.refuseNextUpgrades(2);
    auto stream = socket->connect(key, {}, std::nullopt);
    const auto events = runSync(take(stream, 1), 5s);
    ASSERT_EQ(events.size(), 1u);
    // The event carries the reason's text key; the log keeps the technical wording.
    EXPECT_EQ(events[0], E::error(QStringLiteral("meeting.error.reason.upgradeRefused")));
    // Each refused attempt logs the technical wording once: two lines, while the stream yields a
    // single error event.
    EXPECT_EQ(log.matching(QStringLiteral("MeetingWS config error: bad server response (the WebSocket upgrade was turned down)")).size(), 2);
    EXPECT_TRUE(waitUntil([&] { return stream->isFinished(); }));
    // No third attempt is made after the retry fails.
    EXPECT_EQ(service.upgradeRequests(), 2);
    EXPECT_EQ(log.matching(QStringLiteral("MeetingWS config error: ")).size(), 2);
}

TEST_F(MeetingSocket, AMessageOverOneMebibyteEndsTheStreamAndOneBelowPasses)
{
    DebugLogCapture log;
    auto stream = connectReady();
    // 900 KiB less 200 characters is 921400 'a' characters, which with the JSON around them stays
    // under 1048576 bytes.
    const QString below(900 * 1024 - 200, QLatin1Char('a'));
    service.send(0, Svc::resultMessage({Svc::finalToken(below, 0, 200, QStringLiteral("1"))}));
    const auto events = runSync(take(stream, 1), 5s);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, below);

    // 2 MiB (2097152) of 'b' goes over the 1048576-byte limit: the stream ends with the error key,
    // the connection closes and one log line records it.
    service.send(0, Svc::resultMessage({Svc::finalToken(QString(2 * 1024 * 1024, QLatin1Char('b')), 200, 400,
                                                        QStringLiteral("1"))}));
    ASSERT_TRUE(waitUntil([&] { return stream->isFinished(); }));
    EXPECT_EQ(stream->endReason(), serviceClosedWithErrorKey);
    ASSERT_TRUE(waitUntil([&] { return service.connections().first().closed; }));
    EXPECT_EQ(log.matching(QStringLiteral("MeetingWS message larger than 1048576 bytes")).size(), 1);
}
