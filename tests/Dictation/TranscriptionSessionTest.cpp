/*
 * Drives TranscriptionSession end to end against a DictationRig of fakes. The rig provides a
 * recognition service that receives the configuration and audio frames and sends back partial and
 * final results, and a scripted backend for the polish, translate, usage and session-key requests.
 * It also provides a clipboard and key poster that record what is pasted, and time that tests move
 * forward explicitly with rig.advance. Each test starts a session, feeds it results and time,
 * stops it, and then checks the pasted text, the JSON bodies sent, the AppState values and the
 * captured log lines. runSync awaits a session coroutine in place, launch runs one in the
 * background, and waitUntil covers effects that land asynchronously.
 */
#include "Core/TranscriptionSession.h"

#include "support/DebugLogCapture.h"
#include "support/DictationRig.h"
#include "UI/RecordingPanel/RecordingOverlayView.h"
#include "Utilities/L10n.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using testing_support::DebugLogCapture;
using testing_support::DictationRig;
using testing_support::launch;
using testing_support::runSync;
using testing_support::waitUntil;

namespace {

// One rig per test, with the session held by pointer so a test can build it, reset it or run it
// beside a second session. Tests that loop over cases declare their own local rig and session,
// which shadow these, so every case starts from fresh fakes.
class TranscriptionSessionTest : public ::testing::Test {
protected:
    // Starts a dictation in `mode` and waits until the service has its configuration.
    void startDictation(TranscriptionMode mode)
    {
        session = rig.makeSession();
        runSync(session->start(mode));
        // An ASSERT inside a void helper returns only from the helper, so the calling test keeps
        // running after this check fails.
        ASSERT_TRUE(rig.waitForConfig());
    }
    void speakFinal(const QString &text, int endMs)
    {
        // Finals accumulate, so the target is the current transcript plus the new segment: "Hello"
        // followed by " world" must read "Hello world" before the helper returns.
        const QString expected = rig.state.currentTranscript() + text;
        rig.sendFinal(text, endMs);
        ASSERT_TRUE(waitUntil([&] { return rig.state.currentTranscript() == expected; }));
    }
    QList<fakes::RecordedRequest> waitForRequests(const QByteArray &path, int count = 1)
    {
        // The result of the wait is ignored: after a timeout the helper returns whatever requests
        // did arrive, and the caller's size assertion reports the shortfall.
        waitUntil([&] { return rig.backend.requestsTo("POST", path).size() >= count; });
        return rig.backend.requestsTo("POST", path);
    }
    // The lines the session itself writes, in order.
    static QStringList sessionLines(const DebugLogCapture &log)
    {
        // A message is kept only if it starts with one of these prefixes. Lines logged by other
        // components are dropped, so indexes into the result depend only on what the session logs.
        static const QStringList prefixes{
            "hot-path → sound cue: ",        "Recording started (audio buffering)", "ERROR: Failed to get key: ",
            "WebSocket ready, buffer flushed", "Audio chunks: ",                    "Audio stream ended, chunks: ",
            "Final: ",                        "Transcription ended, len: ",          "Stopping recording",
            "Stopped. Duration=",             "Translated text inserted (",          "ERROR: translate failed: ",
            "polish text inserted (",         "ERROR: polish failed: ",              "usage report failed: ",
            "QuotaWatchdog tripped",          "TextInserter: pasting "};
        QStringList lines;
        for (const QString &message : log.messages()) {
            for (const QString &prefix : prefixes) {
                if (message.startsWith(prefix)) {
                    lines << message;
                    // The break keeps a message once, even if it matches more than one prefix.
                    break;
                }
            }
        }
        return lines;
    }

    DictationRig rig;
    std::unique_ptr<TranscriptionSession> session;
};

TEST_F(TranscriptionSessionTest, DirectModePastesTwoQuickFinalsOnceAsTheirConcatenation)
{
    startDictation(TranscriptionMode::direct);
    EXPECT_TRUE(rig.state.isRecording());
    EXPECT_EQ(rig.state.currentMode(), TranscriptionMode::direct);

    // A partial result is shown only in partialTranscript, not yet in the transcript.
    rig.sendPartial(QStringLiteral("Hel"));
    ASSERT_TRUE(waitUntil([&] { return rig.state.partialTranscript() == QStringLiteral("Hel"); }));
    speakFinal(QStringLiteral("Hello"), 400);
    // Once a final arrives, the partial it completed is cleared.
    EXPECT_TRUE(rig.state.partialTranscript().isEmpty());
    rig.advance(100ms);
    speakFinal(QStringLiteral(" world"), 900);

    // The debounce runs from the last final. The second final came 100 ms after the first, and 299
    // ms of quiet later nothing has been written yet.
    rig.advance(299ms);
    EXPECT_TRUE(rig.clipboard->writtenTexts.isEmpty()) << "both segments wait for 300 ms of quiet";
    // The 300th millisecond releases both segments together as one clipboard write.
    rig.advance(1ms);
    EXPECT_EQ(rig.clipboard->writtenTexts, QStringList{QStringLiteral("Hello world")});
    // Keys are posted only after TextInserter::keyDelay has passed since the clipboard write.
    rig.advance(TextInserter::keyDelay);
    EXPECT_EQ(rig.keys->posted, 1);
    EXPECT_DOUBLE_EQ(rig.state.recordingDuration(), 0.45);

    runSync(session->stop());
    rig.advance(2s);
    // The stop finds no pending segment, so it neither writes nor posts again.
    EXPECT_EQ(rig.keys->posted, 1) << "nothing is left to paste at the stop";
    EXPECT_EQ(rig.clipboard->writtenTexts.size(), 1);

    EXPECT_FALSE(rig.state.isRecording());
    EXPECT_FALSE(rig.state.isPolishing());
    EXPECT_EQ(rig.state.currentTranscript(), QStringLiteral("Hello world")) << "the last text stays shown";
    // The duration and start time are reset by the stop, while the transcript stays for the views.
    EXPECT_EQ(rig.state.recordingDuration(), 0);
    EXPECT_FALSE(session->recordingStartTime());
    EXPECT_FALSE(session->hasRunningTasks());
    EXPECT_FALSE(rig.input->running());

    const auto usage = waitForRequests("/usage");
    ASSERT_EQ(usage.size(), 1);
    // The usage body carries the same 0.45 seconds the state showed while recording, the user key
    // and the mode's raw value.
    EXPECT_EQ(usage[0].json(), (QJsonObject{{"userId", rig.state.userKey()}, {"seconds", 0.45}, {"mode", "direct"}}));
    EXPECT_TRUE(rig.backend.requestsTo("POST", "/polish-plus").isEmpty());
}

TEST_F(TranscriptionSessionTest, ALastSegmentIsPastedRightAfterTheSocketClosesAndEveryLineIsWritten)
{
    DebugLogCapture log;
    session = rig.makeSession();
    // Backdating the start by 12 ms makes the latency in the first log line at least 12.
    runSync(session->start(TranscriptionMode::direct, std::chrono::steady_clock::now() - 12ms));
    ASSERT_TRUE(rig.waitForConfig());
    // This text is 9 UTF-16 characters, which is the count the paste line below reports.
    speakFinal(QStringLiteral("Grüße, 世界"), 400);
    // 500 ms exceeds the 300 ms debounce, so the first segment is pasted on its own.
    rig.advance(500ms);
    EXPECT_EQ(rig.clipboard->writtenTexts.size(), 1);
    speakFinal(QStringLiteral(" again"), 800);
    rig.advance(100ms); // still within the debounce when the stop comes

    runSync(session->stop());
    // The stop flushes the pending segment at once rather than waiting out the debounce. Its keys
    // still follow after keyDelay.
    EXPECT_EQ(rig.clipboard->writtenTexts, (QStringList{QStringLiteral("Grüße, 世界"), QStringLiteral(" again")}));
    rig.advance(TextInserter::keyDelay);
    EXPECT_EQ(rig.keys->posted, 2);

    const QStringList lines = sessionLines(log);
    // On a count mismatch, every kept line is printed to show what was logged.
    ASSERT_EQ(lines.size(), 11) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("hot-path → sound cue: ") && lines[0].endsWith("ms"));
    // The prefix is 22 characters and "ms" is 2. For "hot-path → sound cue: 15ms" (size 26),
    // mid(22, 2) yields "15".
    const int ms = lines[0].mid(22, lines[0].size() - 24).toInt();
    EXPECT_GE(ms, 12);
    EXPECT_EQ(lines.mid(1), (QStringList{
                                "Recording started (audio buffering)",
                                "WebSocket ready, buffer flushed",
                                "Final: Grüße, 世界",
                                "TextInserter: pasting 9 chars into Notes (pid 4242)",
                                "Final:  again",
                                "Stopping recording",
                                "Audio stream ended, chunks: 0",
                                "Transcription ended, len: 15",
                                "TextInserter: pasting 6 chars into Notes (pid 4242)",
                                "Stopped. Duration=0.6s, len=15",
                            }));
    // rig.keyService->key is the key the session obtained, so any log line containing it fails the
    // test.
    EXPECT_FALSE(log.contains(rig.keyService->key)) << "the key never reaches the log";
}

TEST_F(TranscriptionSessionTest, AudioSpokenBeforeTheConnectionReachesTheServiceAfterTheConfiguration)
{
    DebugLogCapture log;
    session = rig.makeSession();
    runSync(session->start(TranscriptionMode::polish));
    // Still connecting: these 120 buffers are held by the engine.
    const auto speech = FakeAudioInput::tone(440, 120 * 4096 / 48000.0, {48000, 2});
    EXPECT_EQ(rig.input->play(speech), 120);
    // Either no connection exists yet or it has no configuration, so these buffers cannot have
    // been sent yet.
    EXPECT_TRUE(rig.recognition.connections().isEmpty() || !rig.recognition.connections()[0].config);

    ASSERT_TRUE(rig.waitForConfig());
    // After the configuration arrives, all 120 held buffers are flushed as binary frames.
    ASSERT_TRUE(waitUntil([&] { return rig.recognition.connections()[0].binaryFrames.size() >= 120; }));
    const auto &connection = rig.recognition.connections()[0];
    EXPECT_EQ(connection.textMessages.first(), *connection.config) << "the configuration goes first";
    // Each frame must have an even byte count.
    EXPECT_EQ(connection.binaryFrames.first().size() % 2, 0);
    EXPECT_EQ(log.matching("Audio chunks: "), QStringList{"Audio chunks: 100"});

    rig.advance(1s);
    // Level is read from the engine only by the recording tick, so a second of advance must have
    // raised it.
    EXPECT_GT(rig.state.audioLevel(), 0) << "the tick copies the engine's level";
    runSync(session->stop());
    // The stop sets the level back to 0.
    EXPECT_EQ(rig.state.audioLevel(), 0);
    EXPECT_EQ(log.matching("Audio stream ended, chunks: "), QStringList{"Audio stream ended, chunks: 120"});
    // Audio ends with exactly one finalize request, then the socket is closed with code 1000, the
    // WebSocket normal closure.
    EXPECT_EQ(rig.recognition.connections()[0].finalizeRequests, 1);
    ASSERT_TRUE(waitUntil([&] { return rig.recognition.connections()[0].closed; }));
    EXPECT_EQ(rig.recognition.connections()[0].closeCode, 1000);
}

TEST_F(TranscriptionSessionTest, PolishModeInsertsThePolishedText)
{
    rig.backend.route("POST", "/polish-plus",
                      fakes::ScriptedResponse::json(200, QJsonObject{{"text", "Um, so this is polished."}}));
    DebugLogCapture log;
    startDictation(TranscriptionMode::polish);
    speakFinal(QStringLiteral("um so this is"), 400);
    speakFinal(QStringLiteral(" polished"), 900);
    rig.advance(1s);
    // In polish mode nothing is pasted while recording, even after the 300 ms debounce has long
    // passed.
    EXPECT_TRUE(rig.clipboard->writtenTexts.isEmpty()) << "nothing is pasted while recording";
    // The views' mirror is not the session's text: a write to it changes nothing that is sent.
    rig.state.setCurrentTranscript(QStringLiteral("something else"));

    // Counting isPolishingChanged emissions from here on shows the flag turning on and off within
    // this one stop.
    QSignalSpy polishing(&rig.state, &AppState::isPolishingChanged);
    runSync(session->stop());
    const auto requests = rig.backend.requestsTo("POST", "/polish-plus");
    ASSERT_EQ(requests.size(), 1);
    // The request text is the session's own joined finals, not the overwritten mirror, and it is
    // sent together with the user key.
    EXPECT_EQ(requests[0].json(), (QJsonObject{{"text", "um so this is polished"}, {"userId", rig.state.userKey()}}));
    EXPECT_EQ(rig.clipboard->writtenTexts, QStringList{QStringLiteral("Um, so this is polished.")});
    EXPECT_EQ(rig.state.currentTranscript(), QStringLiteral("Um, so this is polished."));
    EXPECT_EQ(polishing.count(), 2) << "on at the stop, off after the insertion";
    // 24 is the length of "Um, so this is polished.", the text actually inserted.
    EXPECT_EQ(log.matching("polish text inserted ("), QStringList{"polish text inserted (24 chars)"});
    rig.advance(TextInserter::keyDelay);
    EXPECT_EQ(rig.keys->posted, 1);
    EXPECT_EQ(waitForRequests("/usage")[0].json()["mode"], "polish");
}

TEST_F(TranscriptionSessionTest, TranslateModeNamesTheTargetAsTheTableHoldsIt)
{
    const struct {
        QString setting;
        QString sent;
    } cases[] = {{"zh", "中文"}, {"ja", "日本語"}, {"tlh", "tlh"}};
    for (const auto &c : cases) {
        // This local rig and the session below shadow the fixture's, so each case runs with a
        // fresh backend, clipboard and state.
        DictationRig rig;
        rig.backend.route("POST", "/translate", fakes::ScriptedResponse::json(200, QJsonObject{{"text", "你好，世界"}}));
        rig.state.setTranslateTargetLanguage(c.setting);
        DebugLogCapture log;
        auto session = rig.makeSession();
        runSync(session->start(TranscriptionMode::translate));
        ASSERT_TRUE(rig.waitForConfig());
        // Translation is requested from the backend after the stop, never through the recognition
        // configuration.
        EXPECT_FALSE(QJsonDocument::fromJson(*rig.recognition.connections()[0].config).object().contains("translation"))
            << "the recognition service never translates dictations";
        rig.sendFinal(QStringLiteral("hello world"), 500);
        ASSERT_TRUE(waitUntil([&] { return !rig.state.currentTranscript().isEmpty(); }));
        rig.advance(700ms);
        runSync(session->stop());

        const auto requests = rig.backend.requestsTo("POST", "/translate");
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].json(),
                  (QJsonObject{{"text", "hello world"}, {"targetLang", c.sent}, {"userId", rig.state.userKey()}}))
            << c.setting.toStdString();
        EXPECT_EQ(rig.clipboard->writtenTexts, QStringList{QStringLiteral("你好，世界")});
        EXPECT_EQ(rig.state.currentTranscript(), QStringLiteral("你好，世界"));
        // The translated text "你好，世界" is 5 characters, the count that is logged.
        EXPECT_EQ(log.matching("Translated text inserted ("), QStringList{"Translated text inserted (5 chars)"});
    }
}

TEST_F(TranscriptionSessionTest, AFailedPolishOrTranslationInsertsTheRawTranscript)
{
    const struct {
        TranscriptionMode mode;
        QByteArray path;
        fakes::ScriptedResponse answer;
        QString line;
    } cases[] = {
        {TranscriptionMode::polish, "/polish-plus", fakes::ScriptedResponse::json(500, QJsonObject{}),
         "ERROR: polish failed: "},
        {TranscriptionMode::translate, "/translate", fakes::ScriptedResponse::dropped(), "ERROR: translate failed: "},
        {TranscriptionMode::polish, "/polish-plus", fakes::ScriptedResponse::json(200, QJsonObject{{"txt", "x"}}),
         "ERROR: polish failed: "},
    };
    for (const auto &c : cases) {
        DictationRig rig;
        rig.backend.route("POST", c.path, c.answer);
        DebugLogCapture log;
        auto session = rig.makeSession();
        runSync(session->start(c.mode));
        ASSERT_TRUE(rig.waitForConfig());
        rig.sendFinal(QStringLiteral("as spoken"), 500);
        ASSERT_TRUE(waitUntil([&] { return !rig.state.currentTranscript().isEmpty(); }));
        rig.advance(700ms);
        runSync(session->stop());

        EXPECT_GE(rig.backend.requestsTo("POST", c.path).size(), 1); // Qt may resend after a dropped connection
        EXPECT_EQ(rig.clipboard->writtenTexts, QStringList{QStringLiteral("as spoken")});
        EXPECT_EQ(rig.state.currentTranscript(), QStringLiteral("as spoken"));
        const QStringList failures = log.matching(c.line);
        ASSERT_EQ(failures.size(), 1) << c.path.constData();
        // The failure line must carry a detail after its prefix.
        EXPECT_GT(failures[0].size(), c.line.size());
        EXPECT_FALSE(failures[0].contains("127.0.0.1")) << "no address in the log";
        // isPolishing is cleared on the failure path too.
        EXPECT_FALSE(rig.state.isPolishing());
    }
}

TEST_F(TranscriptionSessionTest, AnEmptyTranscriptSendsNoRequestButIsStillBilled)
{
    for (TranscriptionMode mode : {TranscriptionMode::polish, TranscriptionMode::translate}) {
        DictationRig rig;
        auto session = rig.makeSession();
        runSync(session->start(mode));
        ASSERT_TRUE(rig.waitForConfig());
        // Without any final result the transcript stays empty. The mode request is skipped, but
        // the second recorded is still billed.
        rig.advance(1s);
        runSync(session->stop());
        rig.advance(2s);

        EXPECT_TRUE(rig.backend.requestsTo("POST", "/polish-plus").isEmpty());
        EXPECT_TRUE(rig.backend.requestsTo("POST", "/translate").isEmpty());
        EXPECT_TRUE(rig.clipboard->writtenTexts.isEmpty());
        // snapshots stays 0, which shows the clipboard was never prepared for an insertion.
        EXPECT_EQ(rig.clipboard->snapshots, 0) << "nothing was queued";
        ASSERT_TRUE(waitUntil([&] { return rig.backend.requestsTo("POST", "/usage").size() == 1; }));
        const QJsonObject usage = rig.backend.requestsTo("POST", "/usage")[0].json();
        // The billed seconds equal the 1 s advanced before the stop.
        EXPECT_EQ(usage["seconds"].toDouble(), 1.0);
        EXPECT_EQ(usage["mode"].toString(), TranscriptionModes::rawValue(mode));
    }
}

TEST_F(TranscriptionSessionTest, AStopBeforeTheFirstTickReportsNoUsage)
{
    UserQuota quota;
    quota.totalSeconds = 10;
    rig.state.setUserQuota(quota);
    startDictation(TranscriptionMode::direct);
    QSignalSpy quotaChanges(&rig.state, &AppState::userQuotaChanged);
    // The stop comes 49 ms after the start, before the first recording tick, so no seconds are
    // counted.
    rig.advance(49ms);
    runSync(session->stop());

    EXPECT_EQ(quotaChanges.count(), 0);
    EXPECT_EQ(rig.state.userQuota(), quota);
    // This is a real 200 ms wait, long enough for a usage request to show up if one had been sent.
    QTest::qWait(200);
    EXPECT_TRUE(rig.backend.requestsTo("POST", "/usage").isEmpty());
}

TEST_F(TranscriptionSessionTest, TheLocalQuotaGrowsByTheWholeSecondsStarted)
{
    UserQuota quota;
    quota.registered = true;
    quota.monthlySeconds = 100;
    UserQuota::QuotaBalance balance;
    balance.voice = UserQuota::QuotaBalance::Bucket{600, 3600, QStringLiteral("2026-03")};
    quota.quotaBalance = balance;
    rig.state.setUserQuota(quota);
    rig.state.setUserId(QStringLiteral("user-17"));

    startDictation(TranscriptionMode::direct);
    // 2.3 s of recording counts as 3 whole seconds started locally. totalSeconds goes from 0 to 3,
    // monthlySeconds from 100 to 103, and the voice bucket's usedSeconds from 600 to 603, while
    // the limit stays 3600.
    rig.advance(2300ms);
    runSync(session->stop());

    const UserQuota after = *rig.state.userQuota();
    EXPECT_EQ(after.modeSeconds, (UserQuota::ModeSeconds{3, 0, 0}));
    EXPECT_EQ(after.totalSeconds, 3);
    EXPECT_EQ(after.monthlySeconds, 103);
    EXPECT_EQ(after.quotaBalance->voice->usedSeconds, 603);
    EXPECT_EQ(after.quotaBalance->voice->limitSeconds, 3600);
    const auto usage = waitForRequests("/usage");
    ASSERT_EQ(usage.size(), 1);
    // The server still receives the exact 2.3 seconds, not the rounded-up 3, together with the
    // user id set above.
    EXPECT_EQ(usage[0].json(), (QJsonObject{{"userId", "user-17"}, {"seconds", 2.3}, {"mode", "direct"}}));
}

TEST_F(TranscriptionSessionTest, TheUsageAnswerRaisesTheQuotaAndRewardFlags)
{
    rig.backend.route("POST", "/usage",
                      fakes::ScriptedResponse::json(200, DictationRig::usageAnswer({{"bucketExhausted", true},
                                                                                    {"fairUseWarningTriggered", true},
                                                                                    {"inviteReward", QJsonObject{{"inviteeAdded", 2}}}})));
    std::optional<bool> fairUseAtCallback;
    startDictation(TranscriptionMode::direct);
    // The callback records whether the fair-use flag was already set when the exhaustion was
    // reported.
    session->onQuotaExhausted = [&] { fairUseAtCallback = rig.state.fairUseWarningPending(); };
    rig.advance(500ms);
    runSync(session->stop());
    // Destroying the session right after the stop must not cancel the usage report already in
    // flight.
    session.reset(); // the report outlives the session

    ASSERT_TRUE(waitUntil([&] { return rig.state.inviteRewardJustGranted() == 2; }));
    // The callback saw the flag still false, so the exhaustion callback ran before the fair-use
    // warning was applied.
    EXPECT_EQ(fairUseAtCallback, false) << "the exhaustion is reported first";
    EXPECT_TRUE(rig.state.fairUseWarningPending());
    // The reward flag clears 4 s after it was set. At 3999 ms it is still 2, and after one more
    // millisecond it is 0.
    rig.advance(3999ms);
    EXPECT_EQ(rig.state.inviteRewardJustGranted(), 2);
    rig.advance(1ms);
    EXPECT_EQ(rig.state.inviteRewardJustGranted(), 0);
}

TEST_F(TranscriptionSessionTest, ARewardChangedMeanwhileIsNotClearedByTheOlderReport)
{
    rig.backend.route("POST", "/usage",
                      fakes::ScriptedResponse::json(200, DictationRig::usageAnswer({{"inviteReward", QJsonObject{{"inviteeAdded", 2}}}})));
    startDictation(TranscriptionMode::direct);
    rig.advance(500ms);
    runSync(session->stop());
    ASSERT_TRUE(waitUntil([&] { return rig.state.inviteRewardJustGranted() == 2; }));
    // A newer value written before the 4 s delay elapses is what the delayed clear must leave
    // alone.
    rig.state.setInviteRewardJustGranted(5);
    rig.advance(5s);
    EXPECT_EQ(rig.state.inviteRewardJustGranted(), 5);
    // An answer without bucketExhausted does not trigger the exhaustion callback.
    EXPECT_EQ(rig.quotaExhaustedCalls, 0);
}

TEST_F(TranscriptionSessionTest, AUsageRefusalReportsTheExhaustionAndOtherFailuresAreLogged)
{
    {
        // A 403 whose error is "quota_exceeded" is treated as an exhaustion rather than as a
        // failed report.
        rig.backend.route("POST", "/usage", fakes::ScriptedResponse::json(403, QJsonObject{{"error", "quota_exceeded"}}));
        DebugLogCapture log;
        startDictation(TranscriptionMode::direct);
        rig.advance(500ms);
        runSync(session->stop());
        ASSERT_TRUE(waitUntil([&] { return rig.quotaExhaustedCalls == 1; }));
        EXPECT_TRUE(log.matching("usage report failed: ").isEmpty());
    }
    {
        // The second block gets its own rig and session, so the callback count and routes from the
        // first block do not carry over.
        DictationRig rig;
        // A 502 is only logged as a failed report, and the exhaustion callback is not called.
        rig.backend.route("POST", "/usage", fakes::ScriptedResponse::json(502, QJsonObject{}));
        DebugLogCapture log;
        auto session = rig.makeSession();
        runSync(session->start(TranscriptionMode::direct));
        rig.advance(500ms);
        runSync(session->stop());
        ASSERT_TRUE(waitUntil([&] { return !log.matching("usage report failed: ").isEmpty(); }));
        EXPECT_EQ(rig.quotaExhaustedCalls, 0);
    }
}

TEST_F(TranscriptionSessionTest, AKeyFailureLeavesNothingRunning)
{
    rig.keyService->fail = true;
    DebugLogCapture log;
    session = rig.makeSession();
    // The key failure surfaces to the caller of start as an APIError after recording has begun, so
    // everything begun must be undone.
    EXPECT_THROW(runSync(session->start(TranscriptionMode::polish)), APIError);

    EXPECT_FALSE(rig.state.isRecording());
    EXPECT_FALSE(rig.input->running()) << "the microphone is stopped";
    // No quota watchdog task is left behind.
    EXPECT_FALSE(session->quotaWatchdog().task);
    ASSERT_TRUE(waitUntil([&] { return !session->hasRunningTasks(); }));
    // After another second, the duration still reads 0, which shows the recording tick was
    // cancelled too.
    rig.advance(1s);
    EXPECT_EQ(rig.state.recordingDuration(), 0) << "no tick is left";
    // No upgrade request reached the recognition service, so no connection was ever attempted.
    EXPECT_EQ(rig.recognition.upgradeRequests(), 0);
    EXPECT_EQ(log.matching("ERROR: Failed to get key: ").size(), 1);

    // A stop after the failed start finds nothing to stop and logs nothing.
    runSync(session->stop()); // nothing to stop
    EXPECT_TRUE(log.matching("Stopping recording").isEmpty());
    QTest::qWait(100);
    // Even the usage report is skipped: the backend saw no request at all.
    EXPECT_TRUE(rig.backend.requests().isEmpty());
}

TEST_F(TranscriptionSessionTest, AMicrophoneThatDoesNotStartFailsTheStartAndChangesNothing)
{
    rig.state.setCurrentTranscript(QStringLiteral("the previous text"));
    session = rig.makeSession();
    // Only the next start fails with AudioInputError. setAbsent then makes the following start
    // fail at the engine level with AudioEngineError.
    rig.input->failNextStarts(1);
    EXPECT_THROW(runSync(session->start(TranscriptionMode::direct)), AudioInputError);
    rig.input->setAbsent();
    EXPECT_THROW(runSync(session->start(TranscriptionMode::direct)), AudioEngineError);

    // The start cue plays before the microphone is opened, so each of the two failed starts played
    // it once.
    EXPECT_EQ(rig.players.plays().size(), 2u) << "the cue has already played";
    EXPECT_FALSE(rig.state.isRecording());
    EXPECT_EQ(rig.state.currentTranscript(), QStringLiteral("the previous text"));
    // The key is requested only after the microphone runs, so neither failed start asked for one.
    EXPECT_EQ(rig.keyService->requests, 0);
    EXPECT_FALSE(session->quotaWatchdog().task);
    EXPECT_FALSE(session->hasRunningTasks());
    EXPECT_EQ(rig.recognition.upgradeRequests(), 0);
}

TEST_F(TranscriptionSessionTest, WithoutAKeyCacheEachStartAsksForAKey)
{
    rig.backend.route("POST", "/session", fakes::ScriptedResponse::json(200, QJsonObject{{"key", "k-fresh-0042"}}));
    rig.state.setUserId(QStringLiteral("user-9"));
    rig.state.setUserEmail(QStringLiteral("ada@example.org"));
    rig.state.setUserName(QStringLiteral("Ada"));
    DebugLogCapture log;
    // With the cache turned off, the key comes from the /session request instead of keyService.
    session = rig.makeSession(false);
    runSync(session->start(TranscriptionMode::translate));
    ASSERT_TRUE(rig.waitForConfig());
    const auto requests = rig.backend.requestsTo("POST", "/session");
    ASSERT_EQ(requests.size(), 1);
    // The /session body carries the user id, a "free" plan, the mode's raw value and the user's
    // email and name.
    EXPECT_EQ(requests[0].json(), (QJsonObject{{"userId", "user-9"}, {"plan", "free"}, {"mode", "translate"},
                                               {"email", "ada@example.org"}, {"name", "Ada"}}));
    // The fetched key goes into the recognition configuration as api_key but must not appear in
    // the log.
    EXPECT_EQ(QJsonDocument::fromJson(*rig.recognition.connections()[0].config).object()["api_key"], "k-fresh-0042");
    EXPECT_FALSE(log.contains("k-fresh-0042"));
    EXPECT_EQ(rig.keyService->requests, 0);
    runSync(session->stop());
}

TEST_F(TranscriptionSessionTest, AWatchdogTripInsertsTheTextAndThenReportsTheExhaustion)
{
    QuotaEndpoint::Response exhausted;
    exhausted.plan = QStringLiteral("free");
    WireQuotaBalance balance;
    // Used seconds equal the limit in the voice bucket, so this quota answer reads as exhausted
    // when the watchdog checks it.
    balance.voice = WireQuotaBucket{30, 30, QStringLiteral("2026-03")};
    exhausted.quotaBalance = balance;
    *rig.quotaAnswer = exhausted;
    rig.backend.route("POST", "/polish-plus", fakes::ScriptedResponse::json(200, QJsonObject{{"text", "Polished."}}));

    DebugLogCapture log;
    startDictation(TranscriptionMode::polish);
    QStringList pastedAtCallback;
    // The flag starts true, so the wait below ends only after the callback has run and seen
    // recording already ended.
    bool recordingAtCallback = true;
    session->onQuotaExhausted = [&] {
        pastedAtCallback = rig.clipboard->writtenTexts;
        recordingAtCallback = rig.state.isRecording();
    };
    speakFinal(QStringLiteral("polished"), 400);
    // One watchdog period is enough for it to check the exhausted quota and trip.
    rig.advance(QuotaWatchdog::period);

    ASSERT_TRUE(waitUntil([&] { return !recordingAtCallback; }));
    // The polished text was already pasted when the callback ran, so the insertion finishes before
    // the exhaustion is reported.
    EXPECT_EQ(pastedAtCallback, QStringList{QStringLiteral("Polished.")});
    const QStringList lines = sessionLines(log);
    EXPECT_TRUE(lines.contains("QuotaWatchdog tripped — auto-stopping voice typing session"));
    // The trip is logged before the stop it causes.
    EXPECT_LT(lines.indexOf("QuotaWatchdog tripped — auto-stopping voice typing session"),
              lines.indexOf("Stopping recording"));
    EXPECT_EQ(waitForRequests("/usage")[0].json()["seconds"].toDouble(), 300.0);
}

TEST_F(TranscriptionSessionTest, StartWhileRecordingAndStopWhileIdleDoNothing)
{
    DebugLogCapture log;
    session = rig.makeSession();
    // A stop on an idle session logs nothing and plays no cue.
    runSync(session->stop());
    EXPECT_TRUE(log.messages().isEmpty());
    EXPECT_TRUE(rig.players.plays().empty());

    runSync(session->start(TranscriptionMode::direct));
    ASSERT_TRUE(rig.waitForConfig());
    ASSERT_EQ(rig.players.plays().size(), 1u);
    // The cue that played must be the start player from rig.sounds.
    EXPECT_EQ(rig.players.plays()[0].player, rig.sounds.startPlayer().get());

    auto second = rig.makeSession();
    // The recording state is shared through rig.state, so a second session's start is refused
    // while this one records, and so is a repeated start on this session.
    runSync(second->start(TranscriptionMode::polish));
    runSync(session->start(TranscriptionMode::polish));
    EXPECT_EQ(rig.players.plays().size(), 1u) << "no cue for a refused start";
    // The refused start in polish mode must not change the mode of the running dictation.
    EXPECT_EQ(rig.state.currentMode(), TranscriptionMode::direct);
    EXPECT_EQ(log.matching("Recording started").size(), 1);

    // With sound disabled, the stop plays no cue.
    rig.state.setSoundEnabled(false);
    runSync(session->stop());
    EXPECT_EQ(rig.players.plays().size(), 1u) << "no stop cue with the sound off";
    // The second session never started, so its stop logs no "Stopping recording".
    runSync(second->stop());
    EXPECT_EQ(log.matching("Stopping recording").size(), 1);
}

// A stop that comes while the key is on its way ends the recording; the start then gives up.
TEST_F(TranscriptionSessionTest, AStopWhileTheKeyIsOnItsWayEndsTheRecordingForGood)
{
    // The key request stays pending until release is triggered, which lets the test stop the
    // session while start is still waiting.
    rig.keyService->hold = true;
    DebugLogCapture log;
    session = rig.makeSession();
    auto started = launch(session->start(TranscriptionMode::direct));
    // Recording is marked as started before the key arrives.
    ASSERT_TRUE(rig.state.isRecording());
    rig.advance(300ms);
    runSync(session->stop());
    EXPECT_FALSE(rig.state.isRecording());
    EXPECT_FALSE(rig.input->running());

    // Releasing the held key lets the launched start finish. It must see that the recording has
    // ended and give up without error or connection.
    rig.keyService->release.request_stop();
    ASSERT_TRUE(waitUntil([&] { return started->done; }));
    EXPECT_FALSE(started->error);
    QTest::qWait(100);
    EXPECT_EQ(rig.recognition.upgradeRequests(), 0) << "no connection for a recording that has ended";
    EXPECT_EQ(session->webSocket().webSocketTask(), nullptr);
    EXPECT_FALSE(session->hasRunningTasks());
    EXPECT_FALSE(rig.state.isRecording());
    EXPECT_TRUE(log.matching("WebSocket ready").isEmpty());
    // The 300 ms recorded before the stop is still billed once.
    EXPECT_EQ(rig.backend.requestsTo("POST", "/usage").size(), 1);
}

TEST_F(TranscriptionSessionTest, TheNextDictationIsNotDisturbedByAStartThatGaveUp)
{
    rig.keyService->hold = true;
    session = rig.makeSession();
    auto firstStarted = launch(session->start(TranscriptionMode::direct));
    rig.advance(200ms);
    runSync(session->stop());

    // The next dictation waits for the same key request.
    auto next = rig.makeSession();
    auto nextStarted = launch(next->start(TranscriptionMode::direct));
    ASSERT_TRUE(rig.state.isRecording());
    rig.keyService->release.request_stop();
    ASSERT_TRUE(waitUntil([&] { return firstStarted->done && nextStarted->done; }));
    EXPECT_FALSE(firstStarted->error);
    EXPECT_FALSE(nextStarted->error);
    // Only one key request was made for both starts.
    EXPECT_EQ(rig.keyService->requests, 1);

    ASSERT_TRUE(rig.waitForConfig());
    QTest::qWait(100);
    // The start that gave up opens no connection, so the only one belongs to the live dictation.
    EXPECT_EQ(rig.recognition.connections().size(), 1) << "only the live dictation connects";
    EXPECT_TRUE(rig.state.isRecording());
    EXPECT_TRUE(rig.input->running());
    speakFinal(QStringLiteral("still here"), 400);
    rig.advance(400ms);
    runSync(next->stop());
    EXPECT_EQ(rig.clipboard->writtenTexts, QStringList{QStringLiteral("still here")});
}

TEST_F(TranscriptionSessionTest, AKeyFailureAfterTheStopLeavesTheNextDictationAlone)
{
    rig.keyService->hold = true;
    rig.keyService->fail = true;
    session = rig.makeSession();
    auto firstStarted = launch(session->start(TranscriptionMode::polish));
    runSync(session->stop());

    // The next dictation has its own cache and key.
    SonioxKeyCache otherCache{nullptr, {}, [](SessionEndpoint::Request) -> QCoro::Task<SessionEndpoint::Response> {
                                  SessionEndpoint::Response answer;
                                  answer.key = QStringLiteral("other-key");
                                  co_return answer;
                              }};
    TranscriptionSession next(rig.state, rig.engine, &otherCache, rig.seams());
    runSync(next.start(TranscriptionMode::polish));
    ASSERT_TRUE(rig.waitForConfig());

    rig.keyService->release.request_stop();
    ASSERT_TRUE(waitUntil([&] { return firstStarted->done; }));
    // The failure reaches a start whose recording was already stopped, so that start finishes
    // quietly.
    EXPECT_FALSE(firstStarted->error) << "the failure belongs to a recording that already ended";
    EXPECT_TRUE(rig.state.isRecording());
    EXPECT_TRUE(rig.input->running());
    // The live dictation's watchdog still runs after the old start gives up.
    EXPECT_TRUE(next.quotaWatchdog().task);
    runSync(next.stop());
}

TEST_F(TranscriptionSessionTest, ASecondStopWaitsForTheFirstAndDoesNothingMore)
{
    rig.backend.route("POST", "/polish-plus",
                      fakes::ScriptedResponse::json(200, QJsonObject{{"text", "Once."}}).after(150ms));
    startDictation(TranscriptionMode::polish);
    speakFinal(QStringLiteral("once"), 400);
    rig.advance(500ms);

    QStringList finished;
    auto first = launch([](TranscriptionSession *s, QStringList *log) -> QCoro::Task<> {
        co_await s->stop();
        log->append(QStringLiteral("first"));
    }(session.get(), &finished));
    auto second = launch([](TranscriptionSession *s, QStringList *log) -> QCoro::Task<> {
        co_await s->stop();
        log->append(QStringLiteral("second"));
    }(session.get(), &finished));
    // Checked right after launching: the second stop is still waiting for the first to finish.
    EXPECT_FALSE(second->done) << "the second stop waits for the first";
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    // The first stop finishes before the second one.
    EXPECT_EQ(finished, (QStringList{"first", "second"}));

    rig.advance(1s);
    // The polish request, paste, key posting, usage report and finalize request each happen only
    // once.
    EXPECT_EQ(rig.backend.requestsTo("POST", "/polish-plus").size(), 1);
    EXPECT_EQ(rig.clipboard->writtenTexts, QStringList{QStringLiteral("Once.")});
    EXPECT_EQ(rig.keys->posted, 1);
    QTest::qWait(150);
    EXPECT_EQ(rig.backend.requestsTo("POST", "/usage").size(), 1);
    EXPECT_EQ(rig.recognition.connections()[0].finalizeRequests, 1);
}

TEST_F(TranscriptionSessionTest, AModeChangedWhileRecordingDoesNotInsertTheTextTwice)
{
    startDictation(TranscriptionMode::direct);
    speakFinal(QStringLiteral("typed live"), 400);
    rig.advance(400ms);
    EXPECT_EQ(rig.clipboard->writtenTexts, QStringList{QStringLiteral("typed live")});
    // The mode the session started in governs the stop, so changing the shown mode mid-recording
    // cannot trigger a polish or a second paste.
    rig.state.setCurrentMode(TranscriptionMode::polish);

    runSync(session->stop());
    rig.advance(1s);
    EXPECT_TRUE(rig.backend.requestsTo("POST", "/polish-plus").isEmpty());
    EXPECT_EQ(rig.clipboard->writtenTexts, QStringList{QStringLiteral("typed live")});
    // Usage is billed under the mode the dictation started in.
    EXPECT_EQ(waitForRequests("/usage")[0].json()["mode"], "direct");
}

TEST_F(TranscriptionSessionTest, KeysThatCannotBeSentLeaveTheTextOnTheClipboardAndTellTheUser)
{
    // Key posting is made to fail, which comes up only after keyDelay.
    rig.keys->fails = true;
    QSignalSpy messages(&rig.state, &AppState::errorMessageChanged);
    startDictation(TranscriptionMode::direct);
    speakFinal(QStringLiteral("do not lose me"), 400);
    runSync(session->stop());
    rig.advance(TextInserter::keyDelay);

    EXPECT_EQ(rig.state.errorMessage(), L("insert.pasteFailed"));
    // The error message is set exactly once.
    EXPECT_EQ(messages.count(), 1);
    rig.advance(2s);
    // On failure the clipboard is not restored: the text stays there so the user can paste it by
    // hand.
    EXPECT_EQ(rig.clipboard->restores, 0);
    EXPECT_EQ(rig.clipboard->text(), QStringLiteral("do not lose me"));
}

} // namespace

TEST_F(TranscriptionSessionTest, AStopWhileTheConnectionIsStillOpeningLeavesNothingRunning)
{
    // Upgrades are held open, so the stop comes while the connection is still being established.
    rig.recognition.holdUpgrades(true);
    DebugLogCapture log;
    session = rig.makeSession();
    runSync(session->start(TranscriptionMode::direct));
    ASSERT_TRUE(waitUntil([&] { return rig.recognition.upgradeRequests() == 1; }));
    rig.advance(300ms);
    runSync(session->stop());
    EXPECT_FALSE(rig.state.isRecording());
    // waitUntil is given an explicit 1 s limit here.
    EXPECT_TRUE(waitUntil([&] { return !session->hasRunningTasks(); }, 1s)) << "the audio pump still waits";
    EXPECT_TRUE(log.matching("WebSocket ready").isEmpty()) << "nothing is flushed for an ended recording";
    // The audio stream still ends once, and no chunk was sent.
    EXPECT_EQ(log.matching("Audio stream ended, chunks: 0").size(), 1);
}

namespace {

// A recognition connection that fails during a dictation says so while the user is still speaking;
// the dictation goes on to its stop, and what was transcribed before a drop is still inserted.
class LostRecognitionTest : public TranscriptionSessionTest {
protected:
    // Every recognition error line starts with "ERROR: recognition", so this collects all of them.
    static QStringList errorLines(const DebugLogCapture &log) { return log.matching(QStringLiteral("ERROR: recognition")); }

    // Fails unless exactly one such line was logged and it equals line. It then checks that the
    // line carries neither the service host nor its port.
    void expectOneLineWithoutAddress(const DebugLogCapture &log, const QString &line)
    {
        const QStringList lines = errorLines(log);
        ASSERT_EQ(lines, QStringList{line});
        EXPECT_FALSE(lines.first().contains(QStringLiteral("127.0.0.1")));
        EXPECT_FALSE(lines.first().contains(QString::number(rig.recognition.url().port())));
    }
};

TEST_F(LostRecognitionTest, AServiceThatRefusesTheConnectionIsReportedWhileRecording)
{
    DebugLogCapture log;
    // With a 10 ms retry delay, refusing two upgrades covers the first attempt and its one retry.
    rig.socketTiming->retryDelay = 10ms; // the refused upgrade is retried once
    rig.recognition.refuseNextUpgrades(2);
    session = rig.makeSession();
    runSync(session->start(TranscriptionMode::direct));

    const QString message = L("dictation.error.unreachable");
    EXPECT_EQ(message, QStringLiteral("Can't reach the speech service. Nothing was transcribed."));
    // The notice appears while still recording, not only at the stop.
    ASSERT_TRUE(waitUntil([&] { return rig.state.errorMessage() == message; }));
    EXPECT_EQ(rig.recognition.refusedUpgrades(), 2);
    EXPECT_TRUE(rig.state.isRecording()) << "the dictation goes on to its stop";

    // The overlay shows it as it shows other errors.
    RecordingOverlayView overlay(rig.state, [] {}, QColor(Qt::green));
    EXPECT_EQ(overlay.topSlot(), RecordingOverlayModel::TopSlot::errorText);
    EXPECT_EQ(overlay.errorLabel()->text(), message);
    // The error takes the top slot while the bottom row keeps the waveform.
    EXPECT_EQ(overlay.bottomRow(), RecordingOverlayModel::BottomRow::waveform);

    rig.advance(1s);
    runSync(session->stop());
    rig.advance(2s);
    EXPECT_FALSE(rig.state.isRecording());
    EXPECT_TRUE(rig.clipboard->writtenTexts.isEmpty());
    // The stop clears the notice.
    EXPECT_FALSE(rig.state.errorMessage()) << "the next dictation does not open with this notice";
    expectOneLineWithoutAddress(log, QStringLiteral("ERROR: recognition connection failed; nothing was transcribed"));
}

TEST_F(LostRecognitionTest, ADroppedConnectionKeepsWhatWasTranscribed)
{
    for (const TranscriptionMode mode : {TranscriptionMode::direct, TranscriptionMode::polish}) {
        SCOPED_TRACE(TranscriptionModes::rawValue(mode).toStdString());
        DebugLogCapture log;
        // The shared rig keeps connections and pastes from earlier iterations. The index selects
        // this iteration's connection, and pastedBefore restricts the paste check to this
        // iteration.
        const int connection = int(rig.recognition.connections().size());
        const qsizetype pastedBefore = rig.clipboard->writtenTexts.size();
        session = rig.makeSession();
        runSync(session->start(mode));
        ASSERT_TRUE(rig.waitForConfig(connection));
        rig.sendFinal(QStringLiteral("Hello there."), 400, connection);
        ASSERT_TRUE(waitUntil([&] { return rig.state.currentTranscript() == QStringLiteral("Hello there."); }));
        EXPECT_FALSE(rig.state.errorMessage());

        // Code 1011 is the WebSocket internal-error closure, which comes from the service, not
        // from a stop.
        rig.recognition.closeConnection(connection, 1011);
        const QString message = L("dictation.error.connectionLost");
        EXPECT_EQ(message, QStringLiteral("Connection to the speech service was lost."));
        ASSERT_TRUE(waitUntil([&] { return rig.state.errorMessage() == message; }));
        // The drop is reported while the dictation keeps recording until its own stop.
        EXPECT_TRUE(rig.state.isRecording());

        rig.advance(1s);
        runSync(session->stop());
        rig.advance(2s);
        // The text transcribed before the drop is inserted exactly once in both modes, and the
        // notice is gone after the stop.
        EXPECT_EQ(rig.clipboard->writtenTexts.mid(pastedBefore), QStringList{QStringLiteral("Hello there.")})
            << "the text is still inserted, once";
        EXPECT_EQ(rig.state.currentTranscript(), QStringLiteral("Hello there."));
        EXPECT_FALSE(rig.state.errorMessage());
        expectOneLineWithoutAddress(log, QStringLiteral("ERROR: recognition connection lost while recording; the transcript so far is kept"));
    }
}

// The stop itself ends the results: that is no failure.
TEST_F(LostRecognitionTest, AnOrdinaryStopReportsNothing)
{
    DebugLogCapture log;
    startDictation(TranscriptionMode::direct);
    speakFinal(QStringLiteral("Fine."), 300);
    std::optional<QString> seen;
    // The connection is made after the final has been processed, so seen is set only by an error
    // change during or after the stop.
    QObject::connect(&rig.state, &AppState::errorMessageChanged, [&] { seen = rig.state.errorMessage(); });
    rig.advance(1s);
    runSync(session->stop());
    // seen staying empty means errorMessageChanged never fired, so the stop's own end of the
    // results is not treated as a lost connection.
    EXPECT_FALSE(seen);
    EXPECT_TRUE(errorLines(log).isEmpty());
}

} // namespace
