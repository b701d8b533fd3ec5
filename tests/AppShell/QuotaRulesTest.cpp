// The quota rules of a dictation start, its failures, and the quota refresh, against the fake
// product backend and recognition service.
#include "AppShell/ShellRig.h"

#include "Network/APIError.h"
#include "support/DictationRig.h"
#include "support/SoundServerLock.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSignalSpy>

#include <algorithm>
#include <iostream>

using namespace shell_testing;
using namespace std::chrono_literals;

namespace {

// What the world looked like at one moment of a dictation's end: the main window brought forward,
// payment pages opened, paste keys sent, clipboard restores.
struct Moment {
    // Times the main window was brought forward.
    int surfaced = 0;
    // Payment pages opened.
    qsizetype pages = 0;
    // Paste key presses sent.
    int keys = 0;
    // Clipboard restores done.
    int restores = 0;
    // Defaulted member-wise comparison lets EXPECT_EQ compare whole lists of moments.
    bool operator==(const Moment &) const = default;
};
// Lets gtest print a Moment in failure messages.
std::ostream &operator<<(std::ostream &out, const Moment &m)
{
    return out << "{surfaced " << m.surfaced << ", pages " << m.pages << ", keys " << m.keys << ", restores "
               << m.restores << '}';
}

// Each test gets a settled ShellRig with the fake backend and recognition service.
class QuotaRules : public ::testing::Test {
protected:
    void SetUp() override { rig.setUpAndSettle(); }

    // The position of the first request to `path` among all requests; -1 when none.
    int firstIndexOf(const QByteArray &path) const
    {
        // The request list is copied once, so the indexes stay consistent during the scan.
        const auto requests = rig.backend.requests();
        for (int i = 0; i < requests.size(); ++i)
            if (requests[i].path == path)
                return i;
        return -1;
    }

    ShellRig rig;
};

// With no cached quota and /quota dropped, the fetch failure is logged, but the rules are skipped
// and a session is still created, so the outage does not block this dictation.
TEST_F(QuotaRules, WithoutCachedQuotaAndUnreachableBackendTheDictationStartsWithoutRules)
{
    rig.state().setUserQuota(std::nullopt);
    rig.backend.route("GET", "/quota", ScriptedResponse::dropped());
    testing_support::DebugLogCapture log;

    rig.startAndConnect();

    EXPECT_EQ(log.matching("Quota fetch failed: ").size(), 1);
    EXPECT_TRUE(log.matching("Quota check:").isEmpty());
    EXPECT_EQ(rig.requestsTo("POST", "/session"), 1);
    EXPECT_EQ(log.matching("startRecording hot-path: ").size(), 1);
    runSync(rig.controller().stopRecording());
    EXPECT_FALSE(rig.state().isRecording());
}

// With 59.9 s cached, under 60 s, the start awaits the quota refresh. The /quota request comes
// before /session, and the check logs the refreshed 600 s rather than the cached value.
TEST_F(QuotaRules, UnderSixtySecondsTheStartWaitsForTheRefresh)
{
    rig.state().setUserQuota(anonymousQuota(59.9));
    rig.backend.route("GET", "/quota", ScriptedResponse::json(200, quotaAnswer(false, "free", 0)).after(200ms));
    testing_support::DebugLogCapture log;

    rig.startAndConnect();

    ASSERT_GE(firstIndexOf("/quota"), 0);
    EXPECT_LT(firstIndexOf("/quota"), firstIndexOf("/session"));
    // The rules ran on the refreshed quota.
    EXPECT_EQ(log.matching("Quota check: "),
              QStringList{QStringLiteral("Quota check: registered=false, remaining=600.0s, plan=free")});
    runSync(rig.controller().stopRecording());
}

// At exactly 60 s the check runs on the cached value and does not wait. The refresh, delayed by
// 1.5 s, lands only after the start, so 60 is the boundary at which the start no longer waits.
TEST_F(QuotaRules, AtSixtySecondsTheRefreshRunsBehindTheStart)
{
    rig.state().setUserQuota(anonymousQuota(60));
    rig.backend.route("GET", "/quota", ScriptedResponse::json(200, quotaAnswer(false, "free", 0)).after(1500ms));
    testing_support::DebugLogCapture log;

    rig.startAndConnect();

    EXPECT_EQ(log.matching("Quota check: "),
              QStringList{QStringLiteral("Quota check: registered=false, remaining=60.0s, plan=free")});
    EXPECT_EQ(rig.state().userQuota()->remainingSeconds(TranscriptionMode::polish), 60); // not yet refreshed
    EXPECT_TRUE(waitUntil([&] { return rig.requestsTo("GET", "/quota") == 1; }));
    EXPECT_TRUE(waitUntil([&] { return rig.state().userQuota()->remainingSeconds(TranscriptionMode::polish) == 600; }));
    runSync(rig.controller().stopRecording());
}

// With 0 s left, each start is refused with one error tone, one surfaced window, no session and no
// recording. A registered user is also marked voice-exhausted and sent to the payment page; an
// anonymous user is not.
TEST_F(QuotaRules, NothingLeftRefusesTheStart)
{
    struct Row {
        const char *name;
        bool registered;
    };
    for (const Row row : {Row{"registered", true}, Row{"anonymous", false}}) {
        // A fresh rig per row, so the first row's refusal leaves nothing behind for the second.
        ShellRig local;
        local.setUpAndSettle();
        local.state().setUserQuota(row.registered ? registeredQuota(UserPlan::free, 0) : anonymousQuota(0));
        local.backend.route("GET", "/quota",
                            ScriptedResponse::json(200, row.registered ? registeredAnswer("free", 0)
                                                                       : quotaAnswer(false, "free", 600)));
        // Requests and pages from setup are cleared, so only the start's own are counted.
        local.backend.clearRequests();
        local.opener.opened.clear();
        testing_support::DebugLogCapture log;

        runSync(local.controller().startRecording());

        EXPECT_EQ(local.errorTones(), 1) << row.name;
        EXPECT_EQ(local.surfaced, 1) << row.name;
        EXPECT_EQ(local.sessionsCreated, 0) << row.name;
        EXPECT_EQ(local.controller().session(), nullptr) << row.name;
        EXPECT_EQ(local.requestsTo("POST", "/session"), 0) << row.name;
        EXPECT_FALSE(local.state().isRecording()) << row.name;
        // Even a refused start logs its hot-path timing exactly once.
        EXPECT_EQ(log.matching("startRecording hot-path: ").size(), 1) << row.name;
        if (row.registered) {
            EXPECT_EQ(local.state().quotaExhaustedBucket(), QuotaBucket::voice);
            ASSERT_EQ(local.paymentPages().size(), 1);
            const QUrl page = local.paymentPages().first();
            EXPECT_EQ(page.toString(QUrl::RemoveQuery), local.backend.baseUrl().toString() + "/pay.html");
            EXPECT_EQ(QUrlQuery(page).queryItemValue("userId"), local.state().userKey());
            EXPECT_EQ(QUrlQuery(page).queryItemValue("callback", QUrl::FullyDecoded), "talwen://payment-success");
        } else {
            EXPECT_FALSE(local.state().quotaExhaustedBucket().has_value());
            EXPECT_TRUE(local.paymentPages().isEmpty());
        }
    }
}

// A free registered user who is low on time is offered the payment page after a dictation. The
// offer comes only after the paste and clipboard restore are done, and only once per mode within a
// run.
TEST_F(QuotaRules, FreePlanPromptOpensOncePerModeAfterTheTextIsPasted)
{
    rig.state().setUserPlan(UserPlan::free);
    rig.state().setUserQuota(registeredQuota(UserPlan::free, 300));
    rig.backend.route("GET", "/quota", ScriptedResponse::json(200, registeredAnswer("free", 5)));

    // When the paste keys go out, no browser may have been opened yet.
    QList<int> pagesAtPaste;
    // Records how many payment pages were open each time paste keys go out.
    rig.keys->onPaste = [&] { pagesAtPaste << rig.paymentPages().size(); };
    testing_support::DebugLogCapture log;
    auto dictate = [&](TranscriptionMode mode) {
        rig.state().setCurrentMode(mode);
        const qsizetype pagesBefore = rig.paymentPages().size();
        rig.startAndConnect();
        // Not while the dictation runs: the browser would take the paste.
        EXPECT_EQ(rig.paymentPages().size(), pagesBefore);
        // The newest recognition connection belongs to the dictation just started.
        const int connection = rig.recognition.connections().size() - 1;
        // One final token with text gives the dictation a transcript to paste.
        QJsonObject token{{"text", "hello"}, {"is_final", true}, {"end_ms", 400}};
        rig.recognition.send(connection,
                             "{\"tokens\":[" + QJsonDocument(token).toJson(QJsonDocument::Compact) + "]}");
        ASSERT_TRUE(waitUntil([&] { return !rig.state().currentTranscript().isEmpty(); })) << log.text().toStdString();
        runSync(rig.controller().stopRecording(), 10s);
    };

    dictate(TranscriptionMode::polish);
    ASSERT_TRUE(waitUntil([&] { return rig.keys->posted >= 1; }));
    EXPECT_EQ(pagesAtPaste, QList<int>{0});
    // Right after the paste the prompt is held back, not yet opened.
    EXPECT_TRUE(rig.controller().hasDeferredPaymentPrompt());
    // Advancing past the paste key delay and the clipboard restore delay releases the held prompt.
    rig.timers->advance(TextInserter::keyDelay + TextInserter::restoreDelay);
    ASSERT_TRUE(waitUntil([&] { return rig.paymentPages().size() == 1; }));
    // The prompt is for a plan, so it carries no top-up product.
    EXPECT_FALSE(QUrlQuery(rig.paymentPages().first()).hasQueryItem("productId"));

    // Polish again: already prompted in this run.
    dictate(TranscriptionMode::polish);
    // A second polish dictation in the same rig opens no further page.
    rig.timers->advance(1s);
    EXPECT_EQ(rig.paymentPages().size(), 1);

    // Direct with 300 s left (under its 1800 s mark) prompts once more.
    dictate(TranscriptionMode::direct);
    ASSERT_TRUE(waitUntil([&] { return rig.keys->posted >= 3; }));
    rig.timers->advance(1s);
    EXPECT_TRUE(waitUntil([&] { return rig.paymentPages().size() == 2; }));
    // The pages open at each paste were none, then one, then one, so the direct prompt also came
    // after its paste.
    EXPECT_EQ(pagesAtPaste, (QList<int>{0, 1, 1}));
}

// When a dictation ends on an exhausted quota, the paste keys go out first, then the clipboard is
// restored, and only then is the main window surfaced and the payment page opened. This order must
// hold whether the end comes from the quota watchdog or from the usage answer at stop.
TEST_F(QuotaRules, TheQuotaEndAtADictationsCloseWaitsForItsPasteAndClipboard)
{
    enum class Trigger { watchdog, usageAnswer };
    struct Row {
        const char *name;
        Trigger trigger;
    };
    for (const Row row : {Row{"watchdog trip", Trigger::watchdog}, Row{"usage answer", Trigger::usageAnswer}}) {
        SCOPED_TRACE(row.name);
        ShellRig local;
        if (row.trigger == Trigger::watchdog) {
            // The watchdog's period passes on the virtual clock, and its check finds the bucket
            // 10 minutes over.
            local.adjustSessionSeams = [timers = local.timers](TranscriptionSession::Seams &seams) {
                // The session gets the rig's virtual timers, so the watchdog period can be
                // advanced by hand.
                seams.timers = timers;
                // The watchdog's fetch never reaches the backend; it returns this answer at once.
                seams.quotaFetch = [](QString) -> QCoro::Task<QuotaEndpoint::Response> {
                    QuotaEndpoint::Response over;
                    over.plan = QStringLiteral("pro");
                    WireQuotaBalance balance;
                    balance.voice = WireQuotaBucket{40, 30, QStringLiteral("2026-03")};
                    over.quotaBalance = balance;
                    co_return over;
                };
            };
        } else {
            // In the usage row, the usage report sent at stop answers that the bucket is
            // exhausted.
            QJsonObject exhausted = quotaAnswer(true, "pro");
            exhausted.insert("bucketExhausted", true);
            local.backend.route("POST", "/usage", ScriptedResponse::json(200, exhausted));
        }
        local.setUpAndSettle();
        local.state().setUserPlan(UserPlan::pro);
        local.state().setUserQuota(registeredQuota(UserPlan::pro, 3000));
        local.backend.route("GET", "/quota", ScriptedResponse::json(200, registeredAnswer("pro", 50)));
        local.state().setCurrentMode(TranscriptionMode::direct);
        // The user's own clipboard text must be back after the paste and before the page opens.
        local.clipboard->userCopies(QStringLiteral("the user's own words"));

        QList<Moment> atKeys;
        QList<Moment> atPage;
        // Takes a snapshot of the four counters at the moment it is called.
        auto now = [&] {
            return Moment{local.surfaced, local.paymentPages().size(), local.keys->posted, local.clipboard->restores};
        };
        local.keys->onPaste = [&] { atKeys << now(); };
        local.opener.onOpen = [&](const QUrl &) { atPage << now(); };

        local.startAndConnect();
        // Recorded audio gives the dictation a length, and with it a usage report.
        local.input->play(FakeAudioInput::tone(300, 0.5, {48000, 2}));
        if (row.trigger == Trigger::usageAnswer) {
            // Waits until the recording is over 0.2 s long before the transcript arrives.
            ASSERT_TRUE(waitUntil([&] { return local.state().recordingDuration() > 0.2; }));
        }
        QJsonObject token{{"text", "hello"}, {"is_final", true}, {"end_ms", 400}};
        local.recognition.send(local.recognition.connections().size() - 1,
                               "{\"tokens\":[" + QJsonDocument(token).toJson(QJsonDocument::Compact) + "]}");
        ASSERT_TRUE(waitUntil([&] { return local.state().currentTranscript() == QStringLiteral("hello"); }));
        // The watchdog row fires its check by moving one period on the virtual clock. The usage
        // row launches stop without awaiting it, because stop waits on the virtual clock that the
        // loop below moves.
        if (row.trigger == Trigger::watchdog)
            local.timers->advance(QuotaWatchdog::period);
        else
            testing_support::launch(local.controller().stopRecording());

        // The controller waits on the virtual clock, the paste on real timers: move the one on
        // while the other runs.
        ASSERT_TRUE(waitUntil([&] {
            // Each poll moves the virtual clock on by 10 ms.
            local.timers->advance(10ms);
            return !local.paymentPages().isEmpty();
        }));
        EXPECT_EQ(local.clipboard->writtenTexts, QStringList{QStringLiteral("hello")});
        // A Moment reads {surfaced, pages, keys, restores}. At the paste only the key count is 1;
        // by the page open, the window had been surfaced and the clipboard restored.
        EXPECT_EQ(atKeys, (QList<Moment>{{0, 0, 1, 0}})) << "the keys went out before the window and the page";
        EXPECT_EQ(atPage, (QList<Moment>{{1, 1, 1, 1}})) << "the page opened after the clipboard came back";
        EXPECT_EQ(local.clipboard->text(), QStringLiteral("the user's own words"));
        EXPECT_EQ(local.state().quotaExhaustedBucket(), QuotaBucket::voice);
        EXPECT_EQ(local.errorTones(), 1);
        EXPECT_FALSE(local.state().isRecording());
    }
}

// The prompt follows the state's plan. On Plus no payment page opens and none is held back, even
// though the cached quota says free with 300 s.
TEST_F(QuotaRules, PromptReadsTheStatePlanNotTheQuotaPlan)
{
    rig.state().setUserPlan(UserPlan::plus);
    rig.state().setUserQuota(registeredQuota(UserPlan::free, 300));
    rig.backend.route("GET", "/quota", ScriptedResponse::json(200, registeredAnswer("plus", 5)));
    rig.startAndConnect();
    runSync(rig.controller().stopRecording());
    rig.timers->advance(2s);
    EXPECT_TRUE(rig.paymentPages().isEmpty());
    EXPECT_FALSE(rig.controller().hasDeferredPaymentPrompt());
}

TEST_F(QuotaRules, StartFailuresMapToTheirLinesAndMessages)
{
    // Each start failure maps to its own log line, message, quota sheet and surfacing. A server
    // quota refusal opens the payment page with an error tone and surfaces the window. Login
    // required only surfaces. A missing microphone and a top-up refusal each show a message
    // without surfacing.
    struct Row {
        const char *name;
        std::function<void(ShellRig &)> arrange;
        QString logLine;
        std::optional<QString> message;
        bool quotaSheet;
        int surfaced;
    };
    const QList<Row> rows{
        {"quota exceeded from /session",
         [](ShellRig &r) {
             r.backend.route("POST", "/session",
                             ScriptedResponse::json(403, obj(R"({"error":"quota_exceeded","totalSeconds":600,"plan":"free"})")));
         },
         QStringLiteral("Session rejected: quota exceeded (server)"), std::nullopt, true, 1},
        {"login required",
         [](ShellRig &r) {
             r.backend.route("POST", "/session", ScriptedResponse::json(403, obj(R"({"error":"login_required"})")));
         },
         QStringLiteral("Session rejected: login required"), std::nullopt, false, 1},
        {"microphone missing", [](ShellRig &r) { r.input->setAbsent(); },
         QStringLiteral("ERROR: Failed to start polish: No microphone input device found."),
         QStringLiteral("No microphone input device found."), false, 0},
        {"top-up refusal",
         [](ShellRig &r) {
             r.backend.route("POST", "/session", ScriptedResponse::json(403, obj(R"({"error":"pro_only_topup"})")));
         },
         QStringLiteral("ERROR: Failed to start polish: Top-up Packs are available for Pro members only."),
         QStringLiteral("Top-up Packs are available for Pro members only."), false, 0},
    };
    for (const Row &row : rows) {
        ShellRig local;
        local.setUpAndSettle();
        // 500 s cached is over 60 s, so the start does not wait for a refresh before the session
        // request.
        local.state().setUserQuota(anonymousQuota(500));
        row.arrange(local);
        local.opener.opened.clear();
        testing_support::DebugLogCapture log;

        runSync(local.controller().startRecording());
        // A zero advance fires timers already due on the virtual clock.
        local.timers->advance(0ms);

        EXPECT_TRUE(log.contains(row.logLine)) << row.name << "\n" << log.text().toStdString();
        EXPECT_EQ(log.matching("startRecording hot-path: ").size(), 1) << row.name;
        EXPECT_FALSE(local.state().isRecording()) << row.name;
        EXPECT_EQ(local.controller().session(), nullptr) << row.name;
        EXPECT_EQ(local.state().errorMessage(), row.message) << row.name;
        EXPECT_EQ(local.state().quotaExhaustedBucket().has_value(), row.quotaSheet) << row.name;
        EXPECT_EQ(local.paymentPages().size(), row.quotaSheet ? 1 : 0) << row.name;
        EXPECT_EQ(local.surfaced, row.surfaced) << row.name;
        EXPECT_EQ(local.errorTones(), row.quotaSheet ? 1 : 0) << row.name;
        if (row.message) {
            // Whatever the slot holds 4 s later is cleared.
            local.state().setErrorMessage(QStringLiteral("another component's text"));
            local.timers->advance(3999ms);
            EXPECT_TRUE(local.state().errorMessage().has_value()) << row.name;
            local.timers->advance(1ms);
            EXPECT_FALSE(local.state().errorMessage().has_value()) << row.name;
        }
    }
}

// Both starts are issued before the slow quota fetch returns. Each fetches the quota, giving 2
// requests, but only one session and one recording come of them, and isRecording changes once.
TEST_F(QuotaRules, TwoQuickStartsWithoutQuotaStartOneRecording)
{
    rig.state().setUserQuota(std::nullopt);
    rig.backend.route("GET", "/quota", ScriptedResponse::json(200, quotaAnswer(false, "free", 0)).after(150ms));
    QSignalSpy recordingChanges(&rig.state(), &AppState::isRecordingChanged);

    auto first = rig.controller().startRecording();
    auto second = rig.controller().startRecording();
    runSync(std::move(first));
    runSync(std::move(second));

    EXPECT_TRUE(rig.state().isRecording());
    EXPECT_EQ(recordingChanges.count(), 1);
    EXPECT_EQ(rig.sessionsCreated, 1);
    EXPECT_EQ(rig.requestsTo("GET", "/quota"), 2);
    runSync(rig.controller().stopRecording());
}

// Guards: stop while not recording, and start or mode cycling while recording, do nothing and log
// nothing.
TEST_F(QuotaRules, GuardsDropRequestsSilently)
{
    testing_support::DebugLogCapture log;
    runSync(rig.controller().stopRecording()); // not recording
    EXPECT_TRUE(log.messages().isEmpty());

    // isRecording is set directly, with no session behind it, only to trip the guards.
    rig.state().setIsRecording(true);
    rig.controller().cycleMode();
    runSync(rig.controller().startRecording());
    EXPECT_EQ(rig.state().currentMode(), TranscriptionMode::polish);
    EXPECT_TRUE(log.messages().isEmpty());
    // A dropped mode cycle shows no mode label.
    EXPECT_EQ(rig.pill()->labelWindow(), nullptr);
    rig.state().setIsRecording(false);

    // Cycling goes polish, direct, translate, polish, logging each step.
    for (TranscriptionMode expected : {TranscriptionMode::direct, TranscriptionMode::translate, TranscriptionMode::polish}) {
        rig.controller().cycleMode();
        EXPECT_EQ(rig.state().currentMode(), expected);
    }
    EXPECT_EQ(log.matching("Mode cycled to: "),
              (QStringList{"Mode cycled to: direct", "Mode cycled to: translate", "Mode cycled to: polish"}));
}

// The start path with a cached quota over 60 s and a warm key: the median of the logged
// milliseconds over 15 starts.
int hotPathMedian(ShellRig &rig)
{
    rig.state().setUserQuota(anonymousQuota(500));
    rig.backend.route("GET", "/quota", ScriptedResponse::json(200, quotaAnswer(false, "free", 100)));
    rig.startAndConnect(); // fetches the key once
    runSync(rig.controller().stopRecording());

    std::vector<int> samples;
    for (int i = 0; i < 15; ++i) {
        testing_support::DebugLogCapture log;
        rig.startAndConnect();
        const QStringList lines = log.matching("startRecording hot-path: ");
        EXPECT_EQ(lines.size(), 1);
        if (lines.size() == 1)
            samples.push_back(lines.first().mid(25).chopped(2).toInt());
        runSync(rig.controller().stopRecording());
    }
    // Across all 16 starts, only one session request went out.
    EXPECT_EQ(rig.requestsTo("POST", "/session"), 1);
    if (samples.empty())
        return -1;
    std::sort(samples.begin(), samples.end());
    // With 15 sorted samples, index 7 is the middle one.
    std::cout << "[ measure ] startRecording hot-path median: " << samples[samples.size() / 2] << " ms (min "
              << samples.front() << ", max " << samples.back() << ")" << std::endl;
    return samples[samples.size() / 2];
}

TEST_F(QuotaRules, HotPathWithCachedQuotaAndWarmKey)
{
    EXPECT_LT(hotPathMedian(rig), 250);
}

// The same measurement with the real default microphone, holding a SoundServerLock; it is skipped
// when there is no capture device.
TEST(QuotaRulesOnTheDesktop, HotPathWithTheDesktopMicrophone)
{
    if (QMediaDevices::defaultAudioInput().isNull())
        GTEST_SKIP() << "no sound server with a capture device";
    const SoundServerLock soundServer;
    ShellRig rig(ShellRig::Microphone::desktop);
    rig.setUpAndSettle();
    rig.engine->prewarm();
    EXPECT_LT(hotPathMedian(rig), 250);
}

// fetchQuota merges the answer into the cached quota. Fields present replace the old ones; absent
// fields are kept or derived. For example, bonusMinutes voice 5 becomes 300 s, and registered
// comes from isAuthenticated. The plan is also written to the defaults.
TEST(QuotaRefresh, MapsTheAnswerOntoTheCachedQuota)
{
    ShellRig rig;
    rig.setUpAndSettle();
    UserQuota old = registeredQuota(UserPlan::free, 100);
    old.bonusMeetingSeconds = 120;
    old.inviteRewardSeconds = 60;
    old.fairUseWarningTriggered = true;
    rig.state().setUserQuota(old);
    rig.state().setIsAuthenticated(true);

    QJsonObject answer = quotaAnswer(true, "pro", 30);
    answer.remove("registered");
    answer.insert("bonusMinutes", QJsonObject{{"voice", 5}});
    answer.insert("remainingSeconds", 900);
    rig.backend.route("GET", "/quota", ScriptedResponse::json(200, answer));
    runSync(rig.controller().fetchQuota("u-1"));

    const UserQuota quota = *rig.state().userQuota();
    EXPECT_EQ(rig.state().userPlan(), UserPlan::pro);
    EXPECT_EQ(rig.defaults.stringValue("userPlan"), QStringLiteral("pro"));
    EXPECT_EQ(quota.plan, UserPlan::pro);
    EXPECT_TRUE(quota.registered); // absent: taken from isAuthenticated
    EXPECT_EQ(quota.bonusVoiceSeconds, 300);
    EXPECT_EQ(quota.bonusMeetingSeconds, 120);
    EXPECT_EQ(quota.inviteRewardSeconds, 60);
    EXPECT_EQ(quota.fairUseWarningTriggered, true);
    EXPECT_EQ(quota.quotaBalance, old.quotaBalance); // absent: kept
    EXPECT_EQ(quota.paidRemainingSeconds, 900);
    EXPECT_EQ(quota.totalSeconds, 30);

    // A plan text that matches only when letter case is ignored changes no plan.
    rig.backend.route("GET", "/quota", ScriptedResponse::json(200, quotaAnswer(true, "Plus", 40)));
    runSync(rig.controller().fetchQuota("u-1"));
    EXPECT_EQ(rig.state().userPlan(), UserPlan::pro);
    EXPECT_EQ(rig.defaults.stringValue("userPlan"), QStringLiteral("pro"));
    EXPECT_EQ(rig.state().userQuota()->totalSeconds, 40);

    // A failed fetch leaves the cached quota.
    const auto before = rig.state().userQuota();
    // A 500 answer leaves the cached quota as it was and logs one failure.
    rig.backend.route("GET", "/quota", ScriptedResponse::json(500, QJsonObject{}));
    testing_support::DebugLogCapture log;
    runSync(rig.controller().fetchQuota("u-1"));
    EXPECT_EQ(rig.state().userQuota(), before);
    EXPECT_EQ(log.matching("Quota fetch failed: ").size(), 1);
}

// doubleText gives whole numbers a trailing .0 and keeps fixed notation up to 1e16. From 1e17
// upward, and below 1e-4, it switches to exponent form, as 1e+17 and 1e-05 show.
TEST(QuotaRefresh, DoubleTextMatchesTheLogForm)
{
    EXPECT_EQ(SessionController::doubleText(123), "123.0");
    EXPECT_EQ(SessionController::doubleText(59.9), "59.9");
    EXPECT_EQ(SessionController::doubleText(0), "0.0");
    EXPECT_EQ(SessionController::doubleText(600000), "600000.0");
    EXPECT_EQ(SessionController::doubleText(100000), "100000.0");
    EXPECT_EQ(SessionController::doubleText(1e16), "10000000000000000.0");
    EXPECT_EQ(SessionController::doubleText(1e17), "1e+17");
    EXPECT_EQ(SessionController::doubleText(0.0001), "0.0001");
    EXPECT_EQ(SessionController::doubleText(0.00001), "1e-05");
    EXPECT_EQ(SessionController::doubleText(-600), "-600.0");
    EXPECT_EQ(SessionController::doubleText(UserQuota::unlimited), "1.7976931348623157e+308");
}

} // namespace
