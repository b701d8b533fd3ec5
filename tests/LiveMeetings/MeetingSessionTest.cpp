/*
 * Drives a MeetingCoordinator through the LiveMeeting fixture against a fake backend api, a fake
 * recognition service and a fake microphone, and checks what each side sees: the key request, the
 * text and binary frames on the recognition connection, usage reports, saved meetings and
 * coordinator state. Most tests call startMeeting, push tokens or move the fixture clock with
 * advance, then stopMeeting, and then use waitUntil or settle because billing, saving and closing
 * finish asynchronously. Start, pause, resume and stop are each called again while running or
 * stopping, to prove repeats change nothing. A standalone test checks the network banner text for
 * every recognition failure key in two languages.
 */
#include "Core/MeetingError.h"
#include "Core/RecognitionConnection.h"
#include "LiveMeetings/EventPrinting.h"
#include "LiveMeetings/LiveMeetingFixture.h"
#include "fakes/FakeMeetingsApi.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"
#include "support/DebugLogCapture.h"
#include "support/SignedInSession.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QJsonArray>
#include <QtEndian>

using namespace live_meeting_tests;
using testing_support::DebugLogCapture;
using State = MeetingCoordinator::State;
using Reason = MeetingCoordinator::StopReason;

namespace {

// The mean sample of a 16-bit little-endian PCM frame.
double meanOf(const QByteArray &frame)
{
    // Only whole samples count, so an odd trailing byte is ignored; a 5-byte frame gives n = 2.
    const qsizetype n = frame.size() / 2;
    // An empty or one-byte frame returns 0 instead of dividing by zero.
    if (n == 0)
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum += qFromLittleEndian<qint16>(frame.constData() + 2 * i);
    return sum / double(n);
}

// Builds a quota snapshot whose meeting bucket holds the given used and limit seconds; an empty
// bonus means no bonus seconds at all.
UserQuota quotaWithMeetingBucket(std::int64_t used, std::int64_t limit, std::optional<std::int64_t> bonus)
{
    UserQuota quota;
    UserQuota::QuotaBalance balance;
    // The third bucket field is not checked by any assertion here.
    balance.meeting = UserQuota::QuotaBalance::Bucket{used, limit, QStringLiteral("2026-03")};
    quota.quotaBalance = balance;
    quota.bonusMeetingSeconds = bonus;
    return quota;
}

// Runs start to completion within 10 s and turns the outcome into one comparable string: empty on
// success, the MeetingError description, or "other: " plus what() for any other exception.
QString startError(MeetingCoordinator &c, const QString &target = QStringLiteral("en"))
{
    try {
        runSync(c.start(target), 10s);
    } catch (const MeetingError &e) {
        return e.errorDescription();
    } catch (const std::exception &e) {
        // The prefix keeps non-MeetingError failures apart from meeting errors; the 500 case in
        // KeyRefusalsBecomeMeetingErrorsAndChangeNothing expects it.
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

TEST_F(LiveMeeting, StartSignedOutAsksOneKeyAndSendsTheMeetingConfigurationFirst)
{
    DebugLogCapture log;
    startMeeting(QStringLiteral("ko"));

    // Signed out, exactly one key request goes out, with the anonymous id and the free plan and no
    // email or name fields.
    ASSERT_EQ(api.sessionRequests().size(), 1);
    EXPECT_EQ(api.sessionRequests().first().json(),
              (QJsonObject{{QStringLiteral("userId"), AppState::anonymousUserId()},
                           {QStringLiteral("plan"), QStringLiteral("free")},
                           {QStringLiteral("mode"), QStringLiteral("direct")}}));

    const auto &connection = service.connections().first();
    // The first entry in the connection's frame order is a text frame, so the configuration goes
    // out before any audio.
    EXPECT_EQ(connection.order.left(1), QByteArray("T"));
    // The key comes from the fake key answer; audio is 16 kHz mono pcm_s16le; here the hint list
    // ends with the target ko; the 5000 ms endpoint delay is the normal-mode value, while fast
    // mode uses 2000.
    const QJsonObject expected{
        {QStringLiteral("api_key"), api.key},
        {QStringLiteral("model"), QStringLiteral("stt-rt-v4")},
        {QStringLiteral("audio_format"), QStringLiteral("pcm_s16le")},
        {QStringLiteral("sample_rate"), 16000},
        {QStringLiteral("num_channels"), 1},
        {QStringLiteral("language_hints"), QJsonArray{QStringLiteral("zh"), QStringLiteral("en"), QStringLiteral("id"),
                                                      QStringLiteral("th"), QStringLiteral("vi"), QStringLiteral("ko")}},
        {QStringLiteral("enable_language_identification"), true},
        {QStringLiteral("enable_endpoint_detection"), true},
        {QStringLiteral("max_endpoint_delay_ms"), 5000},
        {QStringLiteral("enable_speaker_diarization"), true},
        {QStringLiteral("max_num_speakers"), 6}};
    EXPECT_EQ(jsonOf(*connection.config), expected);

    // With service translation off the log line names no translation target.
    EXPECT_TRUE(log.contains(QStringLiteral("MeetingWS connect: translateTarget=<none> diarization=on max_speakers=6")));
    // The key must never reach the debug log, neither at start nor, at 95, after the stop.
    EXPECT_FALSE(log.contains(api.key));

    EXPECT_EQ(coordinator->currentMeeting()->targetLanguage(), QStringLiteral("ko"));
    // No stop reason exists while the meeting runs.
    EXPECT_FALSE(coordinator->stopReason());
    stopMeeting();
    EXPECT_FALSE(log.contains(api.key));
}

TEST_F(LiveMeeting, SignedInStartNamesTheUserAndPlan)
{
    // Signed in, the key request adds email and name and reports the pro plan.
    appState->setUserId(userId);
    appState->setUserPlan(UserPlan::pro);
    appState->setUserEmail(QStringLiteral("a@example.org"));
    appState->setUserName(QStringLiteral("Ada"));
    startMeeting();
    EXPECT_EQ(api.sessionRequests().first().json(),
              (QJsonObject{{QStringLiteral("userId"), userId},
                           {QStringLiteral("plan"), QStringLiteral("pro")},
                           {QStringLiteral("mode"), QStringLiteral("direct")},
                           {QStringLiteral("email"), QStringLiteral("a@example.org")},
                           {QStringLiteral("name"), QStringLiteral("Ada")}}));
    stopMeeting();
}

TEST_F(LiveMeeting, AudioFollowsTheConfigurationWithNoChunkLostAndNoneSentWhilePaused)
{
    // Holding upgrades keeps the connection unopened, so the four chunks below are captured before
    // any socket exists and must be buffered, not dropped.
    service.holdUpgrades(true);
    runSync(coordinator->start(QStringLiteral("en")), 10s);
    // Captured while the connection is still being opened.
    int spoken = 0;
    // Levels rise 0.05, 0.10, 0.15, 0.20 so capture order can be checked later; spoken counts the
    // chunks the fake microphone accepted.
    for (int i = 1; i <= 4; ++i)
        spoken += speak(0.05f * float(i)) ? 1 : 0;
    ASSERT_EQ(spoken, 4);
    QTest::qWait(50);
    service.holdUpgrades(false);
    // At least three binary frames must arrive after the held connection opens, proving the
    // buffered chunks were flushed.
    ASSERT_TRUE(waitUntil([&] { return connectionCount() == 1 && service.connections().first().binaryFrames.size() >= 3; }));

    for (int i = 5; i <= 6; ++i)
        spoken += speak(0.05f * float(i)) ? 1 : 0;
    settle();
    // Baseline frame count before pausing; the loud 0.9 chunks spoken while paused must not change
    // it.
    const qsizetype beforePause = service.connections().first().binaryFrames.size();

    coordinator->pause();
    for (int i = 0; i < 3; ++i)
        speak(0.9f);
    settle();
    EXPECT_EQ(service.connections().first().binaryFrames.size(), beforePause);

    coordinator->resume();
    spoken += speak(0.35f) ? 1 : 0;
    stopMeeting();

    const auto &connection = service.connections().first();
    EXPECT_TRUE(connection.order.startsWith("TB"));
    EXPECT_EQ(connection.order.count('T'), 2); // the configuration, then the finalize request
    EXPECT_TRUE(connection.textMessages.last().contains("finalize"));

    // Every chunk arrived, in capture order (levels only rise), and nothing of the pause.
    QList<double> levels;
    qsizetype bytes = 0;
    // Total bytes and one mean level per frame are gathered over every binary frame.
    for (const QByteArray &frame : connection.binaryFrames) {
        levels << meanOf(frame);
        bytes += frame.size();
    }
    // Each chunk is 4096 16-bit samples, 8192 bytes; with spoken = 7 the total must lie between
    // 57344 and 65536, allowing at most one extra chunk's worth.
    EXPECT_GE(bytes, spoken * 4096 * 2);
    EXPECT_LE(bytes, (spoken + 1) * 4096 * 2);
    // Means must not fall by more than 400 sample units between frames, so frames follow capture
    // order.
    for (qsizetype i = 1; i < levels.size(); ++i)
        EXPECT_GE(levels[i] + 400, levels[i - 1]) << "frame " << i;
    // Half of full scale sits above every spoken level, the highest being 0.35, but below the 0.9
    // paused level, so any paused chunk would fail here.
    for (double level : levels)
        EXPECT_LT(level, 0.5 * 32767) << "a paused chunk was sent";
}

TEST_F(LiveMeeting, PausedTimeIsNeitherCountedNorBilled)
{
    startMeeting();
    // Running 10 s, then 20 s paused, then 5.5 s again: duration is 10 + 5.5 = 15.5 and the paused
    // 20 s is neither counted nor billed.
    advance(10s);
    EXPECT_DOUBLE_EQ(coordinator->currentMeeting()->durationSeconds(), 10.0);
    coordinator->pause();
    EXPECT_EQ(coordinator->state(), State::paused);
    advance(20s);
    EXPECT_DOUBLE_EQ(coordinator->currentMeeting()->durationSeconds(), 10.0);
    coordinator->resume();
    // The clock moves in 500 ms steps so timers inside the coordinator fire along the way.
    advance(5500ms, 500ms);
    stopMeeting();

    EXPECT_EQ(coordinator->state(), State::ended);
    EXPECT_EQ(coordinator->stopReason(), Reason::userStopped());
    EXPECT_DOUBLE_EQ(coordinator->currentMeeting()->durationSeconds(), 15.5);
    ASSERT_TRUE(waitUntil([&] { return api.usageRequests().size() == 1; }));
    // The report carries the same 15.5 s; polished is true here and false in fast mode, as checked
    // at 455.
    EXPECT_EQ(api.usageRequests().first().json(),
              (QJsonObject{{QStringLiteral("userId"), AppState::anonymousUserId()},
                           {QStringLiteral("seconds"), 15.5},
                           {QStringLiteral("mode"), QStringLiteral("meeting_translator")},
                           {QStringLiteral("polished"), true}}));
}

TEST_F(LiveMeeting, StopFinalizesClosesAfterTheLastAnswerSavesAndBills)
{
    appState->setUserId(userId);
    startMeeting();
    sendTokens({Svc::finalToken(QStringLiteral("Good morning"), 0, 800, QStringLiteral("1"), QStringLiteral("en"))});
    advance(3s);
    // After finalize the service answers with " all" 100 ms later, which must be merged into the
    // one existing segment.
    service.setScriptAfterFinalize(
        {{100, Svc::resultMessage({Svc::finalToken(QStringLiteral(" all"), 900, 1200, QStringLiteral("1"), QStringLiteral("en"))})}});
    Peer::socket(*coordinator).setTiming({});

    QElapsedTimer clock;
    qint64 lastAnswerAt = -1;
    qint64 closedAt = -1;
    // The last answer time is estimated as the finalize receipt plus the scripted 100 ms delay.
    QObject::connect(&service, &FakeRecognitionService::finalizeReceived, coordinator.get(), [&] { lastAnswerAt = clock.elapsed() + 100; });
    QObject::connect(&service, &FakeRecognitionService::connectionClosed, coordinator.get(), [&] { closedAt = clock.elapsed(); });
    clock.start();
    stopMeeting();
    // Stop returns before the socket closes, so the close itself is awaited.
    ASSERT_TRUE(waitUntil([&] { return service.connections().first().closed; }));

    EXPECT_EQ(service.connections().first().finalizeRequests, 1);
    EXPECT_EQ(service.connections().first().textMessages.last(), QByteArray("{\"type\":\"finalize\"}"));
    // The socket closes with the normal close code 1000 after exactly one finalize request.
    EXPECT_EQ(service.connections().first().closeCode, 1000);
    // The close comes 450 to 1000 ms after the last answer, so the coordinator waits a while after
    // the final result instead of closing at once.
    EXPECT_GE(closedAt - lastAnswerAt, 450);
    EXPECT_LT(closedAt - lastAnswerAt, 1000);

    MeetingDocument *meeting = coordinator->currentMeeting();
    ASSERT_TRUE(meeting);
    ASSERT_EQ(meeting->segments().size(), 1);
    EXPECT_EQ(meeting->segments().first()->originalText(), QStringLiteral("Good morning all"));
    EXPECT_TRUE(meeting->segments().first()->isFinal());
    EXPECT_EQ(coordinator->history().first(), meeting);
    // endedAt follows the fixture clock, 3 s after its wall base, not real time.
    EXPECT_EQ(meeting->endedAt(), wallBase.addSecs(3));

    const QJsonObject stored = storedMeeting(meeting, userId);
    // Saved and billed duration are both the 3 s that was advanced.
    EXPECT_EQ(stored.value(QStringLiteral("durationSeconds")).toDouble(), 3.0);
    ASSERT_TRUE(waitUntil([&] { return api.usageRequests().size() == 1; }));
    EXPECT_EQ(api.usageRequests().first().json().value(QStringLiteral("userId")).toString(), userId);
    EXPECT_EQ(api.usageRequests().first().json().value(QStringLiteral("seconds")).toDouble(), 3.0);
}

TEST_F(LiveMeeting, ADoubleStopSavesAndBillsOnceWithTheFirstReason)
{
    appState->setUserId(userId);
    const qsizetype historyBefore = coordinator->history().size();
    startMeeting();
    advance(2s);
    // The first stop is kept pending while a second, with another reason, must complete within 1 s
    // and leave the first reason in place.
    auto first = coordinator->stop(Reason::userStopped());
    runSync(coordinator->stop(Reason::maxDurationReached()), 1s); // returns at once
    runSync(std::move(first), 10s);
    // A stop after the meeting has ended is also a no-op.
    runSync(coordinator->stop(Reason::quotaExhausted()), 1s);
    settle(150ms);

    EXPECT_EQ(coordinator->stopReason(), Reason::userStopped());
    EXPECT_EQ(coordinator->history().size(), historyBefore + 1);
    // One saved file, one history entry, one usage report and one finalize prove the repeated
    // stops ran the end path once.
    EXPECT_EQ(QDir(MeetingStore::userFolder(userId)).entryList({QStringLiteral("*.json")}, QDir::Files).size(), 1);
    EXPECT_EQ(api.usageRequests().size(), 1);
    EXPECT_EQ(service.connections().first().finalizeRequests, 1);
}

TEST_F(LiveMeeting, ASignedInDoubleStopUploadsOnce)
{
    fakes::FakeMeetingsApi cloud(backend, "access-live");
    testing_support::SignedInSession session(QStringLiteral("access-live"));
    appState->setUserId(userId);
    // Binding a signed-in session turns on cloud upload; its first list request is awaited so it
    // has finished before the meeting starts.
    coordinator->bind(appState.get(), session.get());
    ASSERT_TRUE(waitUntil([&] { return cloud.listRequests().size() == 1; }));
    startMeeting();
    sendTokens({Svc::finalToken(QStringLiteral("Hello."), 0, 600, QStringLiteral("1"), QStringLiteral("en"))});
    advance(2s);
    // Two stops both in flight at once must still upload a single meeting.
    auto first = coordinator->stop(Reason::userStopped());
    auto second = coordinator->stop(Reason::userStopped());
    runSync(std::move(second), 1s);
    runSync(std::move(first), 10s);
    // serverId appears only after the upload is answered; the saved file must then carry the same
    // id.
    ASSERT_TRUE(waitUntil([&] { return coordinator->currentMeeting()->serverId().has_value(); }));
    settle(150ms);
    EXPECT_EQ(cloud.uploadRequests().size(), 1);
    EXPECT_EQ(api.usageRequests().size(), 1);
    EXPECT_EQ(storedMeeting(coordinator->currentMeeting(), userId).value(QStringLiteral("serverId")).toString(),
              *coordinator->currentMeeting()->serverId());
}

TEST_F(LiveMeeting, UsageIsReportedFromOneSecondOfRunningTime)
{
    // 900 ms of running time sends no usage report, 1000 ms sends one; each round counts only its
    // own new reports.
    for (const auto &[running, reports] : {std::pair{900ms, 0}, std::pair{1000ms, 1}}) {
        // Clearing any scripted usage answer gives each round the fake's default answer.
        api.usageAnswer.reset();
        const qsizetype before = api.usageRequests().size();
        startMeeting();
        advance(running, 100ms);
        stopMeeting();
        settle(150ms);
        EXPECT_EQ(api.usageRequests().size() - before, reports) << running.count() << " ms";
        // An extra stop after the end must finish within 1 s; dismissReview then runs before the
        // next round starts.
        runSync(coordinator->stop(Reason::userStopped()), 1s);
        coordinator->dismissReview();
    }
}

TEST_F(LiveMeeting, AUsedUpBucketInTheUsageAnswerOpensTheQuotaFlow)
{
    // Three usage answers in turn: an exhausted bucket in a normal answer, then a 403
    // quota_exceeded, then a 500.
    int calls = 0;
    coordinator->onQuotaExhausted = [&] { ++calls; };
    api.bucketExhausted = true;
    startMeeting();
    advance(2s);
    stopMeeting();
    EXPECT_TRUE(waitUntil([&] { return calls == 1; }));

    api.bucketExhausted = false;
    api.usageAnswer = fakes::ScriptedResponse::json(403, QJsonObject{{QStringLiteral("error"), QStringLiteral("quota_exceeded")}});
    startMeeting();
    advance(2s);
    stopMeeting();
    // Both quota answers open the quota flow, one call each.
    EXPECT_TRUE(waitUntil([&] { return calls == 2; }));

    DebugLogCapture log;
    api.usageAnswer = fakes::ScriptedResponse::json(500, QJsonObject{});
    startMeeting();
    advance(2s);
    stopMeeting();
    EXPECT_TRUE(waitUntil([&] { return !log.matching(QStringLiteral("usage report (meeting) failed: ")).isEmpty(); }));
    // The 500 answer is only logged and does not open the quota flow, so calls stays at 2.
    EXPECT_EQ(calls, 2);
}

TEST_F(LiveMeeting, TheDurationCapStopsAtEightyNineMinutesFiftyFiveOfRunningTime)
{
    startMeeting();
    // 3000 s running, 600 s paused, 2390 s running: 5390 s counted so far, and the meeting is
    // still active at 317.
    advance(3000s, 5s);
    coordinator->pause();
    advance(600s, 5s);
    coordinator->resume();
    advance(2390s, 5s);
    settle(20ms);
    EXPECT_EQ(coordinator->state(), State::active);
    // Five more seconds reach 5395 s, 89 min 55 s of running time, and the cap ends the meeting;
    // the paused 600 s never counted.
    advance(5s, 1s);
    ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::ended; }, 10s));
    EXPECT_EQ(coordinator->stopReason(), Reason::maxDurationReached());
    EXPECT_DOUBLE_EQ(coordinator->currentMeeting()->durationSeconds(), 5395.0);
}

TEST_F(LiveMeeting, TheQuotaPreCheckRefusesAtTheLimitPlusBonus)
{
    struct Case {
        std::optional<UserQuota> quota;
        bool refused;
        const char *name;
    };
    // Refused when used reaches limit plus bonus: 1300 against 1200 + 100 is refused, 1299 is not,
    // and 1200 against 1200 with no bonus is refused. A limit of -1, a quota without a meeting
    // bucket, or no snapshot lets the start through.
    const Case cases[] = {
        {quotaWithMeetingBucket(1300, 1200, 100), true, "used equals limit plus bonus"},
        {quotaWithMeetingBucket(1299, 1200, 100), false, "one second less"},
        {quotaWithMeetingBucket(1200, 1200, std::nullopt), true, "no bonus"},
        {quotaWithMeetingBucket(99999, -1, std::nullopt), false, "unlimited"},
        {UserQuota{}, false, "no meeting bucket"},
        {std::nullopt, false, "no snapshot"},
    };
    for (const Case &c : cases) {
        int calls = 0;
        coordinator->onQuotaExhausted = [&] { ++calls; };
        appState->setUserQuota(c.quota);
        const qsizetype before = api.sessionRequests().size();
        const QString error = startError(*coordinator);
        // A refused start raises the quota error, opens the quota flow once, sends no key request
        // and does not become active.
        if (c.refused) {
            EXPECT_EQ(error, L("meeting.error.quotaExhausted")) << c.name;
            EXPECT_EQ(calls, 1) << c.name;
            EXPECT_EQ(api.sessionRequests().size(), before) << c.name;
            EXPECT_NE(coordinator->state(), State::active) << c.name;
        } else {
            EXPECT_EQ(error, QString()) << c.name;
            EXPECT_EQ(coordinator->state(), State::active) << c.name;
            stopMeeting();
        }
    }
}

TEST_F(LiveMeeting, KeyRefusalsBecomeMeetingErrorsAndChangeNothing)
{
    int calls = 0;
    coordinator->onQuotaExhausted = [&] { ++calls; };
    const struct {
        QJsonObject body;
        int status;
        QString expected;
    } cases[] = {
        {{{QStringLiteral("error"), QStringLiteral("quota_exceeded")}}, 403, L("meeting.error.quotaExhausted")},
        {{{QStringLiteral("error"), QStringLiteral("login_required")}}, 403, L("meeting.error.loginRequired")},
        {{{QStringLiteral("error"), QStringLiteral("anonymous_not_allowed")}}, 403, L("meeting.error.loginRequired")},
        {{}, 500, QStringLiteral("other: Unable to connect to Talwen. Please check your internet and try again.")},
    };
    for (const auto &c : cases) {
        api.sessionAnswer = fakes::ScriptedResponse::json(c.status, c.body);
        // Every refusal leaves the coordinator idle and without a current meeting.
        EXPECT_EQ(startError(*coordinator), c.expected);
        EXPECT_EQ(coordinator->state(), State::idle);
        EXPECT_FALSE(coordinator->currentMeeting());
    }
    // Only quota_exceeded opens the quota flow, so four refusals give one call; no connection was
    // opened and the microphone never started.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(connectionCount(), 0);
    EXPECT_FALSE(mic->running());
}

TEST_F(LiveMeeting, WithoutAnApplicationStateAStartIsNotReady)
{
    // A coordinator built without an application state reports notReady and sends no key request.
    MeetingCoordinator unbound(MeetingCoordinator::Environment{std::make_unique<FakeAudioInput>(), timers, {}, {}, {}});
    EXPECT_EQ(startError(unbound), L("meeting.error.notReady"));
    EXPECT_TRUE(api.sessionRequests().isEmpty());
}

TEST_F(LiveMeeting, AnAudioFailureClearsTheMeetingAndKeepsTheState)
{
    // A first meeting ends normally so the failed start below follows an ended state.
    startMeeting();
    stopMeeting();
    MeetingDocument *previous = coordinator->currentMeeting();
    ASSERT_EQ(coordinator->state(), State::ended);

    mic->setAbsent();
    const QString error = startError(*coordinator);
    // The microphone error text is placed into the localized audio failure format.
    EXPECT_EQ(error, fillFormat(L("meeting.error.audioFailed.format"), {QStringLiteral("No microphone input device found.")}));
    // The failure keeps the ended state but clears the current meeting, stop reason and banner,
    // while history keeps the previous meeting.
    EXPECT_EQ(coordinator->state(), State::ended);
    EXPECT_FALSE(coordinator->currentMeeting());
    EXPECT_FALSE(coordinator->stopReason());
    EXPECT_FALSE(coordinator->inlineError());
    EXPECT_EQ(coordinator->history().first(), previous);
    // Still only the first meeting's connection: the failed start opened none.
    EXPECT_EQ(connectionCount(), 1);
}

TEST_F(LiveMeeting, StartWhileRunningOrStartingChangesNothing)
{
    // The key answer is delayed 150 ms so the second start arrives while the first is still
    // waiting for it.
    api.sessionAnswer = fakes::ScriptedResponse::json(200, QJsonObject{{QStringLiteral("key"), api.key}}).after(150ms);
    auto first = coordinator->start(QStringLiteral("en"));
    runSync(coordinator->start(QStringLiteral("ja")), 1s); // the first still waits for its key
    runSync(std::move(first), 5s);
    ASSERT_EQ(coordinator->state(), State::active);
    MeetingDocument *meeting = coordinator->currentMeeting();
    // Starts while active, and at 418 while paused, must leave the meeting, its en target and the
    // single key request unchanged.
    runSync(coordinator->start(QStringLiteral("ja")), 1s);
    coordinator->pause();
    runSync(coordinator->start(QStringLiteral("ja")), 1s);
    EXPECT_EQ(coordinator->state(), State::paused);
    EXPECT_EQ(coordinator->currentMeeting(), meeting);
    EXPECT_EQ(meeting->targetLanguage(), QStringLiteral("en"));
    EXPECT_EQ(api.sessionRequests().size(), 1);

    coordinator->pause(); // nothing in paused
    coordinator->resume();
    coordinator->resume(); // nothing in active
    EXPECT_EQ(coordinator->state(), State::active);
    stopMeeting();
}

TEST_F(LiveMeeting, FastModeLetsTheServiceTranslateAndSendsNothingToTranslate)
{
    // Fast mode asks the service to translate one way into the target and shortens the endpoint
    // delay to 2000 ms.
    defaults->setBool(QStringLiteral("meeting.useSonioxTranslation"), true);
    startMeeting(QStringLiteral("en"));
    const QJsonObject config = jsonOf(*service.connections().first().config);
    EXPECT_EQ(config.value(QStringLiteral("translation")).toObject(),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("one_way")},
                           {QStringLiteral("target_language"), QStringLiteral("en")}}));
    EXPECT_EQ(config.value(QStringLiteral("max_endpoint_delay_ms")).toInt(), 2000);

    // Source and translation tokens come in two messages; the end marker closes the segment.
    sendTokens({Svc::finalToken(QStringLiteral("你好，"), 0, 500, QStringLiteral("1"), QStringLiteral("zh")),
                Svc::translationToken(QStringLiteral("Hello,"), QStringLiteral("1"))});
    sendTokens({Svc::finalToken(QStringLiteral("大家好"), 600, 900, QStringLiteral("1"), QStringLiteral("zh")),
                Svc::translationToken(QStringLiteral(" everyone "), QStringLiteral("1")),
                Svc::markerToken(QStringLiteral("<end>"), QStringLiteral("1"))});
    advance(2s);
    stopMeeting();
    settle(150ms);

    ASSERT_EQ(segments().size(), 1);
    // The translated pieces are joined and the trailing space trimmed, giving "Hello, everyone".
    EXPECT_EQ(segments().first()->translatedText(), QStringLiteral("Hello, everyone"));
    // 6 is the length of the first translated piece, "Hello,".
    EXPECT_EQ(segments().first()->translatedPrefixLength(), 6);
    // No separate translate request is made, and the usage report says polished false.
    EXPECT_TRUE(api.translateRequests().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return api.usageRequests().size() == 1; }));
    EXPECT_EQ(api.usageRequests().first().json().value(QStringLiteral("polished")), QJsonValue(false));
}

TEST_F(LiveMeeting, TheServiceClosingTheConnectionEndsTheMeetingSavedAndBilledForTheElapsedTime)
{
    appState->setUserId(userId);
    startMeeting();
    sendTokens({Svc::finalToken(QStringLiteral("Budget first."), 0, 900, QStringLiteral("1"), QStringLiteral("en"))});
    advance(7s);
    // The service closes the connection with code 1011 after 7 s of running time.
    service.closeConnection(0, 1011);
    ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::ended; }));

    // The stop reason carries the service-closed-with-error key, and the banner shows that reason
    // inside the network format.
    EXPECT_EQ(coordinator->stopReason(), Reason::streamFailure(serviceClosedWithErrorKey));
    EXPECT_EQ(coordinator->inlineError(),
              fillFormat(L("meeting.error.network.format"), {L("meeting.error.reason.serviceClosedWithError")}));
    EXPECT_FALSE(mic->running());
    MeetingDocument *meeting = coordinator->currentMeeting();
    // The meeting is saved and billed for the 7 s that ran.
    EXPECT_EQ(storedMeeting(meeting, userId).value(QStringLiteral("durationSeconds")).toDouble(), 7.0);
    ASSERT_TRUE(waitUntil([&] { return api.usageRequests().size() == 1; }));
    EXPECT_EQ(api.usageRequests().first().json().value(QStringLiteral("seconds")).toDouble(), 7.0);

    // The clock no longer runs, and the banner goes after 4 s.
    advance(3900ms, 100ms);
    // The banner is still shown at 3.9 s and gone at 4.0 s.
    EXPECT_TRUE(coordinator->inlineError());
    advance(100ms);
    EXPECT_FALSE(coordinator->inlineError());
    // A further 60 s adds no usage report and no duration, so the meeting clock stopped at the
    // close.
    advance(60s);
    EXPECT_EQ(api.usageRequests().size(), 1);
    EXPECT_DOUBLE_EQ(meeting->durationSeconds(), 7.0);
}

TEST_F(LiveMeeting, ASetUpFailureStopsTheMeetingOnceWithTheNetworkBanner)
{
    // The service refuses the next two upgrades, so the connection cannot be set up.
    service.refuseNextUpgrades(2);
    const qsizetype historyBefore = coordinator->history().size();
    // start itself returns normally; the failure ends the meeting later.
    runSync(coordinator->start(QStringLiteral("en")), 10s);
    ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::ended; }, 5s));
    const QString reason = QStringLiteral("meeting.error.reason.upgradeRefused");
    EXPECT_EQ(coordinator->stopReason(), Reason::streamFailure(reason));
    EXPECT_EQ(coordinator->inlineError(), fillFormat(L("meeting.error.network.format"), {L(reason)}));
    // The failed meeting still ends once, with the upgradeRefused reason and the network banner,
    // and is added to history once.
    EXPECT_EQ(coordinator->history().size(), historyBefore + 1);
}

TEST_F(LiveMeeting, AConnectionEndDuringTheStopIsNoFailure)
{
    startMeeting();
    advance(2s);
    // After finalize the service sends one partial answer at 50 ms and closes the connection at
    // 1000 ms.
    service.setScriptAfterFinalize({{50, Svc::resultMessage({Svc::partialToken(QStringLiteral("x"))})}});
    service.setCloseAfterFinalizeScript(1000);
    stopMeeting();
    settle(100ms);
    // A close while stopping keeps the user's stop reason and shows no banner.
    EXPECT_EQ(coordinator->stopReason(), Reason::userStopped());
    EXPECT_FALSE(coordinator->inlineError());
}

TEST_F(LiveMeeting, TheWatchdogTripStopsTheMeetingAndOpensTheQuotaFlow)
{
    // Used 1 min of a 4 min bucket: 5 min of meeting at 1.2 go past limit plus the 2 min margin;
    // at 1.0 they would not.
    quotaFetch = [](QString) -> QCoro::Task<QuotaEndpoint::Response> {
        QuotaEndpoint::Response response;
        WireQuotaBalance balance;
        balance.meeting = WireQuotaBucket{1, 4, QStringLiteral("2026-03")};
        response.quotaBalance = balance;
        co_return response;
    };
    // The coordinator is rebuilt so the new quotaFetch, a 1 of 4 meeting bucket, is the one it
    // uses.
    coordinator.reset();
    makeCoordinator();
    int calls = 0;
    coordinator->onQuotaExhausted = [&] { ++calls; };
    DebugLogCapture log;
    startMeeting();
    coordinator->pause(); // the watchdog counts from the first start, pauses included
    advance(300s, 5s);
    ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::ended; }, 5s));
    // The watchdog trip ends the meeting with the quota reason, opens the quota flow once and logs
    // the trip.
    EXPECT_EQ(coordinator->stopReason(), Reason::quotaExhausted());
    EXPECT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_TRUE(log.contains(QStringLiteral("QuotaWatchdog tripped — auto-stopping meeting session")));
    EXPECT_TRUE(api.usageRequests().isEmpty()); // paused the whole time: nothing to bill

    // The same 300 s in fast mode, the 1.0 case of the note above, must leave the meeting running.
    defaults->setBool(QStringLiteral("meeting.useSonioxTranslation"), true);
    startMeeting();
    advance(300s, 5s);
    settle();
    EXPECT_EQ(coordinator->state(), State::active);
    stopMeeting();
}

TEST_F(LiveMeeting, TheLevelMeterFollowsTheMicrophoneAndDropsToZeroAtStop)
{
    startMeeting();
    QSignalSpy changes(coordinator.get(), &MeetingCoordinator::audioLevelChanged);
    // A 0.1 chunk shows as a level near 0.5 after 100 ms.
    speak(0.1f);
    advance(100ms, 100ms);
    EXPECT_NEAR(coordinator->audioLevel(), 0.5f, 0.01f);
    advance(300ms, 100ms);
    // Over the next 300 ms the level stays the same, so only the first change is signalled.
    EXPECT_EQ(changes.size(), 1); // an unchanged level notifies nobody
    stopMeeting();
    // Stopping sets the level back to 0.
    EXPECT_EQ(coordinator->audioLevel(), 0.0f);
}

// The network banner as a Chinese and an English user read it: every reason in the banner's own
// language, naming no address and no close code.
TEST(MeetingNetworkBanner, EachReasonIsInTheBannersLanguage)
{
    const L10n chinese(QStringLiteral(":/l10n"), {QStringLiteral("zh-Hans-CN")});
    const L10n english(QStringLiteral(":/l10n"), {QStringLiteral("en-US")});
    static const QRegularExpression latinOrDigit(QStringLiteral("[A-Za-z0-9]"));
    static const QRegularExpression hanOrDigit(QStringLiteral("[\\x{3000}-\\x{9FFF}\\x{FF00}-\\x{FFEF}0-9]"));
    const QStringList keys = recognitionFailureKeys();
    // Failure keys must be unique, so no reason is checked twice or shares one text.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    for (const QString &key : keys) {
        const QString zh = MeetingCoordinator::networkErrorText(key, chinese);
        const QString en = MeetingCoordinator::networkErrorText(key, english);
        // The Chinese banner has its fixed prefix and no Latin letters or digits, so no English
        // words, address or close code.
        EXPECT_TRUE(zh.startsWith(QStringLiteral("连接出现问题："))) << key.toStdString();
        EXPECT_FALSE(zh.contains(latinOrDigit)) << zh.toStdString();
        EXPECT_TRUE(en.startsWith(QStringLiteral("Connection problem: "))) << key.toStdString();
        // The English banner has no Han, full-width or digit characters, and no raw key starting
        // with "meeting." leaks into the text.
        EXPECT_FALSE(en.contains(hanOrDigit)) << en.toStdString();
        EXPECT_FALSE(en.contains(QStringLiteral("meeting."))) << en.toStdString();
    }
    // The exact text for the service-closed key is fixed in both languages.
    EXPECT_EQ(MeetingCoordinator::networkErrorText(serviceClosedKey, chinese),
              QStringLiteral("连接出现问题：语音服务关闭了连接。会议已停止并保存。"));
    EXPECT_EQ(MeetingCoordinator::networkErrorText(serviceClosedKey, english),
              QStringLiteral("Connection problem: the speech service closed the connection. The meeting was stopped and saved."));
}
