// The translated call's socket against the fake call backend on loopback.
#include "Core/TranslationCallSession.h"
#include "TranslationCall/TranslationCallSupport.h"
#include "fakes/FakeCallBackend.h"
#include "support/RunSync.h"
#include "support/VirtualTimerSource.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>

using fakes::EventFrame;
using testing_support::waitUntil;
using translation_call::json;
using Phase = TranslationCallSession::Phase;

namespace {

// Each test gets its own fake backend on loopback and a virtual timer source that every session
// shares through its options, so timeouts are driven by advance() and not by the wall clock.
class SessionTest : public ::testing::Test {
protected:
    // A session connected to the fake, its socket open.
    std::unique_ptr<TranslationCallSession> openSession(const QString &callId = QStringLiteral("tr_1700000000000"))
    {
        auto session = std::make_unique<TranslationCallSession>(callId, options());
        session->connect();
        // EXPECT rather than ASSERT is used because gtest's ASSERT can only appear in functions
        // returning void; the session and the backend must both see the socket open.
        EXPECT_TRUE(waitUntil([&] { return session->isOpen() && backend.isTranslationSocketOpen(callId); }));
        return session;
    }

    TranslationCallSession::Options options()
    {
        TranslationCallSession::Options o;
        o.timers = timers;
        // A fixed clock of 42 gives a caption without "at" a known time.
        o.clock = [] { return std::int64_t(42); };
        return o;
    }

    // Frames are pushed as JSON text messages to the socket of one call id.
    void push(const QString &callId, const QJsonObject &object) { backend.pushTranslation(callId, EventFrame::json(object)); }

    // Pushes a marker caption and waits until the session has it: everything sent before has been handled.
    void sync(TranslationCallSession &session, const QString &callId)
    {
        // The marker is counted as a new caption, so this needs no user caption still open, since
        // one would absorb the marker; because frames are handled in order, its arrival proves
        // that all earlier ones were handled.
        const auto before = session.captions().size();
        push(callId, {{"type", "caption"}, {"role", "user"}, {"original", "sync"}, {"done", true}, {"at", 1}});
        ASSERT_TRUE(waitUntil([&] { return session.captions().size() > before; }));
    }

    fakes::FakeCallBackend backend;
    std::shared_ptr<VirtualTimerSource> timers = std::make_shared<VirtualTimerSource>();
};

TEST_F(SessionTest, TheSocketAddressSwapsOnlyTheSchemeAndEncodesTheId)
{
    // Only the scheme changes (http to ws, https to wss); the path is kept, and
    // "translate-client-ws/<id>" is added after it.
    EXPECT_EQ(TranslationCallSession::socketAddress(QUrl("http://127.0.0.1:3004"), "tr_1700000000000"),
              std::optional<QUrl>(QUrl("ws://127.0.0.1:3004/translate-client-ws/tr_1700000000000")));
    EXPECT_EQ(TranslationCallSession::socketAddress(QUrl("https://calls.example.com/base/"), "tr_1"),
              std::optional<QUrl>(QUrl("wss://calls.example.com/base/translate-client-ws/tr_1")));
    // An "http://" inside the address is not a scheme.
    EXPECT_EQ(TranslationCallSession::socketAddress(QUrl("https://calls.example.com/http://x"), "tr_1")->toString(),
              QStringLiteral("wss://calls.example.com/http://x/translate-client-ws/tr_1"));
    // Whatever the id holds stays in its one segment.
    EXPECT_EQ(TranslationCallSession::socketAddress(QUrl("http://127.0.0.1:3004"), "../x?y#z")->toString(QUrl::FullyEncoded),
              QStringLiteral("ws://127.0.0.1:3004/translate-client-ws/..%2Fx%3Fy%23z"));
    // An empty id, ".", "..", and an id of 129 characters form no address; 128 characters still
    // do, so 128 is the inclusive limit.
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QString(129, QLatin1Char('1'))})
        EXPECT_FALSE(TranslationCallSession::socketAddress(QUrl("http://127.0.0.1:3004"), bad)) << bad.size();
    EXPECT_TRUE(TranslationCallSession::socketAddress(QUrl("http://127.0.0.1:3004"), QString(128, QLatin1Char('1'))));
    // Plain ws never leaves this machine.
    EXPECT_FALSE(TranslationCallSession::socketAddress(QUrl("http://calls.example.com"), "tr_1"));
    EXPECT_FALSE(TranslationCallSession::socketAddress(QUrl("ftp://127.0.0.1"), "tr_1"));
}

TEST_F(SessionTest, UpgradesOnceWithoutCredentialsOrSubprotocol)
{
    auto session = openSession();
    // A second connect on an open session makes no second upgrade, and opening the socket alone
    // leaves the phase at connecting.
    session->connect();
    const auto upgrades = backend.translationUpgrades();
    ASSERT_EQ(upgrades.size(), 1);
    EXPECT_EQ(upgrades[0].path, "/translate-client-ws/tr_1700000000000");
    EXPECT_FALSE(upgrades[0].hasHeader("Authorization"));
    EXPECT_FALSE(upgrades[0].hasHeader("Sec-WebSocket-Protocol"));
    EXPECT_EQ(session->phase(), Phase::connecting);
}

TEST_F(SessionTest, StatusMessagesSetThePhaseAndEndedClosesWith1001)
{
    const QString id = QStringLiteral("tr_1700000000000");
    auto session = openSession(id);
    QList<Phase> phases;
    QObject::connect(session.get(), &TranslationCallSession::phaseChanged, [&](Phase p) { phases.append(p); });

    // Only known status strings change the phase: an unknown string, a missing status and a
    // numeric status are all ignored, so the trace is readyForAudio, connected, ended.
    push(id, {{"type", "status"}, {"status", "ready_for_audio"}});
    push(id, {{"type", "status"}, {"status", "ringing_somewhere"}});
    push(id, {{"type", "status"}});
    push(id, {{"type", "status"}, {"status", 3}});
    push(id, {{"type", "status"}, {"status", "connected"}});
    push(id, {{"type", "status"}, {"status", "ended"}});
    // A caption after "ended" is never stored; the session closes its side with code 1001 and an
    // empty reason, and an end sent by the backend is not an error.
    push(id, {{"type", "caption"}, {"role", "user"}, {"original", "after the end"}});
    ASSERT_TRUE(waitUntil([&] { return backend.translationSocketEnded(id); }));
    EXPECT_EQ(phases, (QList<Phase>{Phase::readyForAudio, Phase::connected, Phase::ended}));
    EXPECT_EQ(backend.translationClientCloseCode(id), std::optional<int>(1001));
    EXPECT_TRUE(backend.translationClientCloseReason(id).isEmpty());
    EXPECT_TRUE(session->captions().isEmpty());
    EXPECT_TRUE(session->endedByBackend());
    EXPECT_EQ(session->lastError(), std::nullopt);
}

TEST_F(SessionTest, IgnoresWhatItDoesNotKnowAndKeepsTheSocketOnErrors)
{
    const QString id = QStringLiteral("tr_5");
    auto session = openSession(id);
    QSignalSpy errors(session.get(), &TranslationCallSession::lastErrorChanged);
    // Text that is not JSON, a JSON array, an unknown type, a missing "type" key and errors
    // without a string message are all ignored without an error signal.
    backend.pushTranslation(id, EventFrame::text("not json"));
    backend.pushTranslation(id, EventFrame::text("[1,2]"));
    push(id, {{"type", "mystery"}});
    push(id, {{"kind", "status"}, {"status", "connected"}});
    push(id, {{"type", "error"}});
    push(id, {{"type", "error"}, {"message", 5}});
    sync(*session, id);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(session->phase(), Phase::connecting);

    // An error with a string message sets lastError but leaves the socket open and the phase
    // unchanged.
    push(id, {{"type", "error"}, {"message", "对方忙"}});
    ASSERT_TRUE(waitUntil([&] { return session->lastError().has_value(); }));
    EXPECT_EQ(session->lastError(), std::optional<QString>(QStringLiteral("对方忙")));
    sync(*session, id);
    EXPECT_TRUE(session->isOpen());
    EXPECT_EQ(session->phase(), Phase::connecting);
}

TEST_F(SessionTest, CaptionsArriveInOrderAndUpdatesKeepTheirPlace)
{
    const QString id = QStringLiteral("tr_6");
    auto session = openSession(id);
    QList<qsizetype> added;
    QList<qsizetype> updated;
    QObject::connect(session.get(), &TranslationCallSession::captionAdded, [&](qsizetype i, const QUuid &) { added.append(i); });
    QObject::connect(session.get(), &TranslationCallSession::captionUpdated, [&](qsizetype i, const QUuid &) { updated.append(i); });
    // Trace: the interim user caption at 2000 is added at 0; the other party's at 1000 sorts
    // before it and is added at 0; the next two user messages merge into the open user caption at
    // 1, keeping its time; "next" has no time, takes 42 from the clock, and is added at 0.
    push(id, {{"type", "caption"}, {"role", "user"}, {"original", "你好"}, {"interim", true}, {"at", 2000}});
    push(id, {{"type", "caption"}, {"role", "target"}, {"original", "สวัสดี"}, {"at", 1000}});
    push(id, {{"type", "caption"}, {"role", "user"}, {"original", "你好吗"}, {"translation", "สบายดีไหม"}, {"done", "true"}});
    push(id, {{"type", "caption"}, {"role", "user"}, {"original", "no time"}, {"done", true}});
    push(id, {{"type", "caption"}, {"role", "user"}, {"original", "next"}});
    ASSERT_TRUE(waitUntil([&] { return session->captions().size() == 3; }));
    EXPECT_EQ(added, (QList<qsizetype>{0, 0, 0}));
    const auto &captions = session->captions();
    EXPECT_EQ(captions[0].original, QStringLiteral("next"));
    EXPECT_EQ(captions[0].at, 42); // no "at": the local clock
    EXPECT_EQ(captions[1].original, QStringLiteral("สวัสดี"));
    EXPECT_EQ(captions[2].original, QStringLiteral("no time"));
    EXPECT_EQ(captions[2].translation, std::optional<QString>(QStringLiteral("สบายดีไหม")));
    // A merge keeps the translation from an earlier message when a later one has none, and keeps
    // the first message's time.
    EXPECT_EQ(captions[2].at, 2000); // the first message's time
    // "done":"true" is no boolean: the caption stayed open for "no time", which closed it.
    EXPECT_TRUE(captions[2].done);
    EXPECT_EQ(updated, (QList<qsizetype>{1, 1}));
}

TEST_F(SessionTest, BinaryMessagesReachTheReceiverUnchangedOnlyWhileItIsSet)
{
    const QString id = QStringLiteral("tr_7");
    auto session = openSession(id);
    QList<QByteArray> received;
    // A binary frame that arrives before any receiver is set is dropped; sync makes sure it was
    // handled before the receiver is installed.
    backend.pushTranslation(id, EventFrame::binaryFrame("lost"));
    sync(*session, id);
    session->setOnAudioReceived([&](const QByteArray &bytes) { received.append(bytes); });
    // An odd-length pattern checks that bytes reach the receiver unchanged, without being split or
    // padded.
    const QByteArray odd = translation_call::pattern(1001);
    backend.pushTranslation(id, EventFrame::binaryFrame(odd));
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, (QList<QByteArray>{odd}));
}

TEST_F(SessionTest, AudioGoesUpAsBinaryMessagesAndHangupSendsTheFrameThenCloses)
{
    const QString id = QStringLiteral("tr_8");
    auto session = openSession(id);
    session->sendAudio(QByteArray(1280, '\x01'));
    // hangup ends the phase synchronously; audio sent after it is dropped, so the backend sees
    // only the first audio frame and then the 19-byte {"action":"hangup"} text frame before the
    // 1001 close.
    session->hangup();
    EXPECT_EQ(session->phase(), Phase::ended);
    session->sendAudio(QByteArray(1280, '\x02')); // closed: dropped
    ASSERT_TRUE(waitUntil([&] { return backend.translationSocketEnded(id); }));
    const auto frames = backend.translationFramesReceived(id);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_TRUE(frames[0].binary);
    EXPECT_EQ(frames[0].data, QByteArray(1280, '\x01'));
    EXPECT_FALSE(frames[1].binary);
    EXPECT_EQ(frames[1].data, QByteArray(R"({"action":"hangup"})"));
    EXPECT_EQ(frames[1].data.size(), 19);
    EXPECT_EQ(backend.translationClientCloseCode(id), std::optional<int>(1001));
    EXPECT_TRUE(backend.translationClientCloseReason(id).isEmpty());

    // A session that has ended stays closed: connect makes no new upgrade.
    session->connect(); // closed for good
    EXPECT_EQ(backend.translationUpgrades().size(), 1);
}

TEST_F(SessionTest, AServerCloseIsAReceiveFailureInOurOwnWords)
{
    const QString id = QStringLiteral("tr_9");
    // A clean close and an abrupt drop both end the session with the same fixed text, never the
    // socket URL, and do not count as ended by the backend; each run uses its own call id so the
    // backend's records do not mix.
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop);
        const QString callId = id + (drop ? QStringLiteral("d") : QStringLiteral("c"));
        auto session = openSession(callId);
        if (drop)
            backend.dropTranslationSocket(callId);
        else
            backend.closeTranslationSocket(callId);
        ASSERT_TRUE(waitUntil([&] { return session->phase() == Phase::ended; }));
        ASSERT_TRUE(session->lastError().has_value());
        EXPECT_EQ(*session->lastError(), QStringLiteral("The network connection was lost."));
        EXPECT_FALSE(session->lastError()->contains(QStringLiteral("ws://")));
        EXPECT_FALSE(session->endedByBackend());
    }
}

TEST_F(SessionTest, AMessageOverOneMebibyteFailsTheReceive)
{
    const QString id = QStringLiteral("tr_10");
    auto session = openSession(id);
    QList<qsizetype> sizes;
    session->setOnAudioReceived([&](const QByteArray &bytes) { sizes.append(bytes.size()); });
    // Exactly one mebibyte is still delivered; a frame one byte longer ends the session with an
    // error instead of reaching the receiver.
    backend.pushTranslation(id, EventFrame::binaryFrame(QByteArray(1024 * 1024, '\0')));
    backend.pushTranslation(id, EventFrame::binaryFrame(QByteArray(1024 * 1024 + 1, '\0')));
    ASSERT_TRUE(waitUntil([&] { return session->phase() == Phase::ended; }));
    EXPECT_EQ(sizes, (QList<qsizetype>{1024 * 1024}));
    ASSERT_TRUE(session->lastError().has_value());
    EXPECT_FALSE(session->lastError()->contains(QStringLiteral("ws://")));
}

TEST_F(SessionTest, AnUnreachableBackendEndsTheSessionWithOurText)
{
    auto session = std::make_unique<TranslationCallSession>(QStringLiteral("tr_11"), options());
    // Nothing listens on the port of a backend that is gone.
    quint16 deadPort = 0;
    {
        // A fake backend built and destroyed in this scope leaves behind a port that nothing
        // listens on.
        fakes::FakeCallBackend gone;
        deadPort = gone.port();
    }
    // The base URL is read from this variable when connect runs, since the session was built
    // before it was set; it is set back so later sessions find the live fake.
    qputenv("TALWEN_PHONE_BASE_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(deadPort));
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return session->phase() == Phase::ended; }));
    qputenv("TALWEN_PHONE_BASE_URL", backend.baseUrl().toEncoded());
    EXPECT_EQ(session->lastError(), std::optional<QString>(QStringLiteral("Could not connect to the server.")));
}

TEST_F(SessionTest, OpeningGivesUpAfterSixtySecondsButAnOpenSocketHasNoLimit)
{
    auto open = openSession(QStringLiteral("tr_12"));
    // Past 60 s of virtual time an open socket is still open, so the limit covers only the
    // opening.
    timers->advance(std::chrono::seconds(61));
    EXPECT_TRUE(open->isOpen());
    EXPECT_EQ(open->phase(), Phase::connecting);

    // A socket that never opens: the upgrade request goes nowhere.
    QTcpServer silent;
    // This server accepts the TCP connection but never answers the upgrade, so the socket stays in
    // the opening state.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    qputenv("TALWEN_PHONE_BASE_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(silent.serverPort()));
    TranslationCallSession stuck(QStringLiteral("tr_13"), options());
    stuck.connect();
    qputenv("TALWEN_PHONE_BASE_URL", backend.baseUrl().toEncoded());
    // At 59 s it is still connecting; one more second reaches 60 and ends it with the timeout
    // text.
    timers->advance(std::chrono::seconds(59));
    EXPECT_EQ(stuck.phase(), Phase::connecting);
    timers->advance(std::chrono::seconds(1));
    EXPECT_EQ(stuck.phase(), Phase::ended);
    EXPECT_EQ(stuck.lastError(), std::optional<QString>(QStringLiteral("The request timed out.")));
}

TEST_F(SessionTest, AnIdThatFormsNoAddressEndsAtOnceWithAFixedError)
{
    // Ids that form no address end the session synchronously inside connect, with a fixed message,
    // and no upgrade ever reaches the backend.
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QString(200, QLatin1Char('7'))}) {
        TranslationCallSession session(bad, options());
        session.connect();
        EXPECT_EQ(session.phase(), Phase::ended);
        EXPECT_EQ(session.lastError(), std::optional<QString>(QStringLiteral("The address of the server is not valid.")));
    }
    EXPECT_TRUE(backend.translationUpgrades().isEmpty());
}

TEST_F(SessionTest, HangupBeforeConnectingSendsNothing)
{
    TranslationCallSession session(QStringLiteral("tr_14"), options());
    // Hanging up before any connect ends the session, and a later connect sends nothing, even
    // after pending events are processed.
    session.hangup();
    EXPECT_EQ(session.phase(), Phase::ended);
    session.connect();
    QCoreApplication::processEvents();
    EXPECT_TRUE(backend.translationUpgrades().isEmpty());
}

TEST_F(SessionTest, DestroyingAnOpenSessionStillClosesWith1001)
{
    const QString id = QStringLiteral("tr_15");
    auto session = openSession(id);
    // Destroying an open session still sends the 1001 close, which the backend records.
    session.reset();
    ASSERT_TRUE(waitUntil([&] { return backend.translationSocketEnded(id); }));
    EXPECT_EQ(backend.translationClientCloseCode(id), std::optional<int>(1001));
}

} // namespace
