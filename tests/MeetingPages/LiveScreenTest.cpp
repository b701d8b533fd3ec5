// The live meeting screen: the control bar's clock, meter, language pair and buttons, and the
// inline error banner, over a running meeting.
#include "MeetingPagesRig.h"

#include "Models/MeetingLanguage.h"
#include "Models/MeetingStreamEvent.h"
#include "Utilities/L10n.h"

#include <QAccessible>
#include <cmath>

namespace {

using namespace meeting_pages_testing;

// Each test starts on the live screen of a running meeting: SetUp sets the user id, builds the
// page and starts from the start card, then keeps the running view and its control bar in the two
// fields below; tests that leave the meeting running end it with stopMeeting.
class LiveScreenTest : public PageRig {
protected:
    void SetUp() override
    {
        PageRig::SetUp();
        appState->setUserId(userId);
        buildPage();
        // startFromCard returns only after the coordinator is active and the service has a new
        // connection carrying its config, so the bar already reflects a live meeting here.
        startFromCard();
        running = screenAs<MeetingRunningView>();
        ASSERT_TRUE(running);
        bar = running->controlBar();
        ASSERT_TRUE(bar);
    }

    // Both stay null if SetUp fails; gtest then skips the test body, so tests use them unchecked.
    MeetingRunningView *running = nullptr;
    MeetingControlBar *bar = nullptr;
};

// Writing the duration straight to the meeting document updates the label without moving the
// clock, so the label follows the document: 59.9 shows "0:59" (whole seconds, not rounded), 3600
// is where hours appear as "1:00:00", and NaN falls back to "0:00".
TEST_F(LiveScreenTest, TheClockShowsTheMeetingsWholeSeconds)
{
    EXPECT_EQ(bar->clockLabel()->text(), QStringLiteral("0:00"));
    advance(61s);
    EXPECT_EQ(bar->clockLabel()->text(), QStringLiteral("1:01"));
    MeetingDocument *meeting = coordinator->currentMeeting();
    const struct {
        double seconds;
        const char *text;
    } cases[] = {{0, "0:00"},        {59.9, "0:59"},       {61, "1:01"},          {3599, "59:59"},
                 {3600, "1:00:00"},  {3725, "1:02:05"},    {36000, "10:00:00"},   {std::nan(""), "0:00"}};
    for (const auto &c : cases) {
        meeting->setDurationSeconds(c.seconds);
        EXPECT_EQ(bar->clockLabel()->text(), QString::fromLatin1(c.text)) << c.seconds;
    }
    // For a value this large only a non-empty label is required, not a particular format.
    meeting->setDurationSeconds(1e300);
    EXPECT_FALSE(bar->clockLabel()->text().isEmpty());
    stopMeeting();
}

TEST_F(LiveScreenTest, PauseDimsTheBarAndResumeLightsItAgain)
{
    EXPECT_EQ(bar->stateLabel()->text(), L("meeting.controlbar.recording"));
    EXPECT_TRUE(bar->dot()->isRecording());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar->dot())->text(QAccessible::Name), L("meeting.controlbar.recording"));
    EXPECT_EQ(bar->pauseResumeLabel()->text(), L("meeting.controlbar.pause"));
    // Three loud samples plus 200 ms of virtual time raise the level above zero; the meter is then
    // compared through barsLit, so the test holds for whatever level results.
    for (int i = 0; i < 3; ++i)
        speak(0.9f);
    advance(200ms, 100ms);
    EXPECT_GT(coordinator->audioLevel(), 0.0f);
    EXPECT_EQ(bar->meter()->litBars(), MeetingPresentation::barsLit(coordinator->audioLevel(), true));

    click(bar->pauseResumeButton());
    EXPECT_EQ(coordinator->state(), State::paused);
    EXPECT_EQ(page->screen(), Screen::running);
    EXPECT_EQ(bar->stateLabel()->text(), L("meeting.controlbar.paused"));
    EXPECT_FALSE(bar->dot()->isRecording());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar->dot())->text(QAccessible::Name), L("meeting.controlbar.paused"));
    // While paused the meter lights no bars, whatever the last level was.
    EXPECT_EQ(bar->meter()->litBars(), 0);
    EXPECT_EQ(bar->pauseResumeLabel()->text(), L("meeting.controlbar.resume"));
    // Five seconds of virtual time while paused must leave the clock text unchanged.
    const QString stood = bar->clockLabel()->text();
    advance(5s);
    EXPECT_EQ(bar->clockLabel()->text(), stood);

    click(bar->pauseResumeButton());
    EXPECT_EQ(coordinator->state(), State::active);
    EXPECT_EQ(bar->stateLabel()->text(), L("meeting.controlbar.recording"));
    stopMeeting();
}

// 0.05 lights none, 0.075 lights one and 0.85 lights all twelve; an inactive meter lights none at
// any level.
TEST_F(LiveScreenTest, TheMeterLightsItsBarsAtTheirThresholds)
{
    MicMeter meter;
    const struct {
        float level;
        bool active;
        int lit;
    } cases[] = {{0.05f, true, 0}, {0.075f, true, 1}, {0.8f, true, 11}, {0.85f, true, 12}, {0.85f, false, 0}};
    for (const auto &c : cases) {
        meter.setLevel(c.level, c.active);
        EXPECT_EQ(meter.litBars(), c.lit) << c.level;
    }
    for (int i = 0; i < MeetingPresentation::meterBarCount; ++i) {
        // A level exactly at bar i's threshold lights bars 0 through i, so reaching a threshold
        // counts as lit.
        meter.setLevel(MeetingPresentation::barThreshold(i), true);
        EXPECT_EQ(meter.litBars(), i + 1) << i;
    }
    stopMeeting();
}

// A screen reader reads the meter as a named, read-only level of 0 to 100 that follows the bars.
TEST_F(LiveScreenTest, TheMeterReadsAsANamedLevel)
{
    MicMeter meter;
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&meter);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->role(), QAccessible::ProgressBar);
    EXPECT_EQ(face->text(QAccessible::Name), L("meeting.mic_level"));
    ASSERT_TRUE(face->valueInterface());
    EXPECT_EQ(face->valueInterface()->minimumValue().toInt(), 0);
    EXPECT_EQ(face->valueInterface()->maximumValue().toInt(), 100);
    const struct {
        float level;
        bool active;
        int value;
    } cases[] = {{0.0f, true, 0}, {0.42f, true, 42}, {1.5f, true, 100}, {0.6f, false, 0}};
    for (const auto &c : cases) {
        meter.setLevel(c.level, c.active);
        EXPECT_EQ(face->valueInterface()->currentValue().toInt(), c.value) << c.level;
        EXPECT_EQ(face->text(QAccessible::Value), QString::number(c.value) + QLatin1Char('%')) << c.level;
    }
    EXPECT_TRUE(face->state().readOnly);
    stopMeeting();
}

TEST_F(LiveScreenTest, TheSourceLabelFollowsTheFirstDetectedLanguage)
{
    // Before any token the source reads as automatic; the target is the name for "zh", which
    // follows from the rig's preferred list of zh-Hans-CN.
    EXPECT_EQ(bar->sourceLabel()->text(), L("meeting.controlbar.auto"));
    EXPECT_EQ(bar->targetLabel()->text(), MeetingLanguage::nameFor(QStringLiteral("zh")));
    // One partial token tagged "en" is enough to set the source label.
    sendTokens({Svc::partialToken(QStringLiteral("hello"), QStringLiteral("1"), QStringLiteral("en"))});
    EXPECT_EQ(bar->sourceLabel()->text(), MeetingLanguage::nameFor(QStringLiteral("en")));
    stopMeeting();
}

// The scripted reply after finalize keeps the meeting active while it waits, so both stop clicks
// land on the same stop.
TEST_F(LiveScreenTest, TwoStopClicksDuringASlowFinalizeStopOnceAndResumeChangesNothing)
{
    advance(3s);
    service.setScriptAfterFinalize(
        {{400, Svc::resultMessage({Svc::finalToken(QStringLiteral("last words"), 0, 500, QStringLiteral("1"), QStringLiteral("en"))})}});
    click(bar->stopButton());
    click(bar->stopButton());
    // During the wait the bar stays, both buttons work, and pause or resume change nothing.
    EXPECT_EQ(coordinator->state(), State::active);
    EXPECT_EQ(page->screen(), Screen::running);
    EXPECT_EQ(bar->meter()->litBars(), 0);
    // Pause or resume during the wait, by button or called directly, leaves the state active.
    click(bar->pauseResumeButton());
    EXPECT_EQ(coordinator->state(), State::active);
    coordinator->resume();
    coordinator->pause();
    EXPECT_EQ(coordinator->state(), State::active);

    ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::ended; }, 10s));
    pump();
    settle(200ms);
    EXPECT_EQ(page->screen(), Screen::review);
    // One finalize request, one saved meeting file and one usage report show that the second click
    // added no second stop.
    EXPECT_EQ(service.connections().first().finalizeRequests, 1);
    EXPECT_EQ(QDir(MeetingStore::userFolder(userId)).entryList({QStringLiteral("*.json")}, QDir::Files).size(), 1);
    ASSERT_TRUE(waitUntil([&] { return api.usageRequests().size() == 1; }));
    // Waiting again and rechecking the count shows that no late duplicate usage report arrives;
    // its 3 seconds match the advance before stopping.
    settle(150ms);
    EXPECT_EQ(api.usageRequests().size(), 1);
    EXPECT_EQ(api.usageRequests().first().json().value(QStringLiteral("seconds")).toDouble(), 3.0);
    EXPECT_EQ(coordinator->currentMeeting()->durationSeconds(), 3.0);
}

TEST_F(LiveScreenTest, TheBannerFollowsTheInlineErrorAndShowsItLiterally)
{
    EXPECT_FALSE(running->errorBanner()->isVisibleTo(running));
    // A 500 answer to the translate call is what turns the final token followed by the end marker
    // into an inline error.
    api.translateAnswers = {fakes::ScriptedResponse::json(500, QJsonObject{})};
    sendTokens({Svc::finalToken(QStringLiteral("Thanks all."), 0, 900, QStringLiteral("1"), QStringLiteral("en")),
                Svc::markerToken(QStringLiteral("<end>"), QStringLiteral("1"))});
    ASSERT_TRUE(waitUntil([&] { return coordinator->inlineError().has_value(); }, 5s));
    EXPECT_TRUE(running->errorBanner()->isVisibleTo(running));
    EXPECT_EQ(running->errorText()->text(), L("meeting.error.translation_unavailable"));
    EXPECT_EQ(running->errorText()->textFormat(), Qt::PlainText);
    // Four more seconds of virtual time clear the inline error and hide the banner.
    advance(4s);
    EXPECT_FALSE(coordinator->inlineError());
    EXPECT_FALSE(running->errorBanner()->isVisibleTo(running));

    // A stream failure's text comes from outside: shown as it stands, never as markup.
    Peer::handle(*coordinator, MeetingStreamEvent::error(QStringLiteral("<b>x</b>")));
    ASSERT_TRUE(coordinator->inlineError());
    EXPECT_TRUE(running->errorText()->text().contains(QStringLiteral("<b>x</b>")));
    EXPECT_EQ(running->errorText()->textFormat(), Qt::PlainText);
    // It stops the meeting; the review's red banner carries the message as it came.
    ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::ended; }, 10s));
    pump();
    auto *review = screenAs<MeetingReviewView>();
    ASSERT_TRUE(review);
    ASSERT_TRUE(review->stopBanner());
    // The review's detail must match the text exactly, tags included, and in plain-text format, so
    // no markup is interpreted.
    EXPECT_EQ(review->stopBannerDetail()->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(review->stopBannerDetail()->textFormat(), Qt::PlainText);
}

} // namespace
