/*
 * Checks how MeetingCoordinator builds the transcript from the recognition stream. Per speaker it
 * opens a segment, fills in partial and final text, and closes the turn on a speaker change, after
 * 12 s without final text, or at stop. Closed text, and text before an end of utterance, goes to
 * the fake translation API unless the turn is already in the target language. The Transcript
 * fixture shortens the translation answers to 20 ms. Other tests cover the ghost segments left by
 * partial text alone, the service's own translation in fast mode, and error events that end a
 * meeting.
 */
#include "LiveMeetings/EventPrinting.h"
#include "LiveMeetings/LiveMeetingFixture.h"
#include "Models/Participant.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"
#include "support/DebugLogCapture.h"

using namespace live_meeting_tests;
using testing_support::DebugLogCapture;
using State = MeetingCoordinator::State;
using Reason = MeetingCoordinator::StopReason;

namespace {

const QString zh = QStringLiteral("zh");
const QString en = QStringLiteral("en");
const QString one = QStringLiteral("1");
const QString two = QStringLiteral("2");

class Transcript : public LiveMeeting {
protected:
    void SetUp() override
    {
        LiveMeeting::SetUp();
        // A short answer delay lets translations finish well within each waitUntil.
        api.translateDelay = 20ms;
    }

    // Lists the speakerId of each segment in order, for comparing the turns.
    QStringList speakersOfSegments() const
    {
        QStringList out;
        for (const MeetingSegment *s : segments())
            out << s->speakerId();
        return out;
    }
};

} // namespace

TEST_F(Transcript, ATwoSpeakerHandOffClosesTheFirstTurnAndTranslatesIt)
{
    DebugLogCapture log;
    startMeeting(en);
    // The final "大家好，" and the partial "今天" are shown together while the turn is open.
    sendTokens({Svc::finalToken(QStringLiteral("大家好，"), 0, 600, one, zh), Svc::partialToken(QStringLiteral("今天"), one, zh)});
    ASSERT_EQ(segments().size(), 1);
    MeetingSegment *first = segments().first();
    EXPECT_EQ(first->livePartial(), QStringLiteral("今天"));
    EXPECT_EQ(first->displayOriginal(), QStringLiteral("大家好，今天"));

    // This final covers the earlier partial, so the turn's text becomes "大家好，今天开会。" of 9
    // characters.
    sendTokens({Svc::finalToken(QStringLiteral("今天开会。"), 600, 1500, one, zh)});
    // A new label on partial text alone opens no segment; the socket keeps it with speaker 1.
    sendTokens({Svc::partialToken(QStringLiteral("Thank"), two, en)}); // a label on partial text alone
    EXPECT_EQ(segments().size(), 1);
    // Final text from speaker 2 closes speaker 1's turn and opens a second one.
    sendTokens({Svc::finalToken(QStringLiteral("Thanks."), 1800, 2400, two, en)});

    ASSERT_EQ(speakersOfSegments(), (QStringList{one, two}));
    MeetingSegment *second = segments().at(1);
    EXPECT_TRUE(first->isFinal());
    EXPECT_TRUE(first->livePartial().isEmpty());
    EXPECT_EQ(first->originalText(), QStringLiteral("大家好，今天开会。"));
    EXPECT_EQ(first->detectedLanguage(), zh);
    EXPECT_EQ(first->startMs(), 0);
    EXPECT_EQ(first->endMs(), 1500);
    EXPECT_FALSE(second->isFinal());
    EXPECT_EQ(second->originalText(), QStringLiteral("Thanks."));
    EXPECT_EQ(second->startMs(), 1800);
    // The English turn already matches target en: its translation is an empty string and the
    // prefix covers all 7 characters of "Thanks.", with no request.
    EXPECT_EQ(second->translatedText(), QString()); // already in the target language
    EXPECT_EQ(second->translatedPrefixLength(), 7);
    EXPECT_EQ(coordinator->currentMeeting()->participants().size(), 2);
    // Two participants are counted, and the meeting's primary language is zh from the first turn.
    EXPECT_EQ(coordinator->currentMeeting()->primaryLanguage(), zh);
    EXPECT_TRUE(log.contains(QStringLiteral("MeetingCoord: speaker change → finalize 1 (current=2)")));
    EXPECT_TRUE(log.contains(QStringLiteral("MeetingWS: speaker drift suppressed 2 → 1 (no-source-final)")));

    ASSERT_TRUE(waitUntil([&] { return first->translatedText().has_value(); }));
    EXPECT_EQ(api.translatedTexts(), QStringList{QStringLiteral("大家好，今天开会。")});
    EXPECT_EQ(first->translatedText(), QStringLiteral("en:9"));
    // The request carries the text, the target and the anonymous user id, since no user is signed
    // in here.
    EXPECT_EQ(api.translateRequests().first().json(),
              (QJsonObject{{QStringLiteral("text"), QStringLiteral("大家好，今天开会。")},
                           {QStringLiteral("targetLang"), en},
                           {QStringLiteral("userId"), AppState::anonymousUserId()}}));
    stopMeeting();
    EXPECT_TRUE(api.translatedTexts().size() == 1); // the English turn costs no request
}

TEST_F(Transcript, PartialTextThatNeverBecomesFinalIsRemovedAsAGhost)
{
    DebugLogCapture log;
    startMeeting(en);
    // A partial with no language opens a segment for speaker 2 marked "auto", with both times at
    // 0.
    sendTokens({Svc::partialToken(QStringLiteral("呃"), two)});
    ASSERT_EQ(segments().size(), 1);
    EXPECT_EQ(segments().first()->detectedLanguage(), QStringLiteral("auto"));
    EXPECT_EQ(segments().first()->startMs(), 0);
    EXPECT_EQ(segments().first()->endMs(), 0);

    // Final text from another speaker removes the empty segment, but speaker 2 stays a
    // participant.
    sendTokens({Svc::finalToken(QStringLiteral("我们开始吧。"), 300, 1200, one, zh)});
    ASSERT_EQ(speakersOfSegments(), QStringList{one});
    EXPECT_TRUE(log.contains(QStringLiteral("MeetingCoord: dropped empty ghost segment for speaker 2")));
    EXPECT_EQ(coordinator->currentMeeting()->participants().size(), 2); // the speaker stays
    stopMeeting();
}

TEST_F(Transcript, APartialOpenedTurnKeepsItsStartAndTakesTheFinalLanguage)
{
    startMeeting(en);
    sendTokens({Svc::partialToken(QStringLiteral("Bon"), one)});
    // The turn opened by the partial keeps start 0, not the final's 400; its end and language come
    // from the final.
    sendTokens({Svc::finalToken(QStringLiteral("Bonjour à tous."), 400, 1300, one, QStringLiteral("fr"))});
    ASSERT_EQ(segments().size(), 1);
    MeetingSegment *s = segments().first();
    EXPECT_EQ(s->startMs(), 0);
    EXPECT_EQ(s->endMs(), 1300);
    EXPECT_EQ(s->detectedLanguage(), QStringLiteral("fr"));
    // The turn is still open and has no end marker, so nothing has been translated.
    EXPECT_FALSE(s->translatedText());
    stopMeeting();
}

TEST_F(Transcript, ATurnClosesAfterTwelveSecondsWithoutFinalTextAndAFinalRestartsTheWait)
{
    DebugLogCapture log;
    startMeeting(en);
    sendTokens({Svc::finalToken(QStringLiteral("第一句。"), 0, 800, one, zh)});
    MeetingSegment *s = segments().first();
    // At 11.9 s after the first final, partial text does not restart the 12 s wait, but the final
    // sent next does.
    advance(11900ms, 100ms);
    sendTokens({Svc::partialToken(QStringLiteral("第二"), one, zh)}); // partial text does not restart it
    sendTokens({Svc::finalToken(QStringLiteral("第二句。"), 12000, 12800, one, zh)});
    // Another 11.9 s leaves the turn open and no request sent; the last 100 ms makes 12 s and
    // closes it.
    advance(11900ms, 100ms);
    EXPECT_FALSE(s->isFinal());
    EXPECT_TRUE(api.translateRequests().isEmpty());
    advance(100ms, 100ms);
    EXPECT_TRUE(s->isFinal());
    EXPECT_EQ(Peer::openSegmentCount(*coordinator), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("MeetingCoord: idle finalize 1 (12s silence)")));
    ASSERT_TRUE(waitUntil([&] { return s->translatedText().has_value(); }));
    // The closed turn is translated in one request holding both sentences.
    EXPECT_EQ(api.translatedTexts(), QStringList{QStringLiteral("第一句。第二句。")});

    // The speaker's next words open a new turn.
    sendTokens({Svc::finalToken(QStringLiteral("第三句。"), 30000, 30800, one, zh)});
    EXPECT_EQ(segments().size(), 2);
    stopMeeting();
}

TEST_F(Transcript, AnEndOfUtteranceTranslatesSoFarAndKeepsTheTurnOpen)
{
    startMeeting(en);
    sendTokens({Svc::finalToken(QStringLiteral("先看预算。"), 0, 900, one, zh), Svc::partialToken(QStringLiteral("然"), one, zh)});
    // <end> clears the partial and sends "先看预算。" (5 characters) for translation, but the turn
    // stays open.
    sendTokens({Svc::markerToken(QStringLiteral("<end>"), one)});
    MeetingSegment *s = segments().first();
    EXPECT_FALSE(s->isFinal());
    EXPECT_TRUE(s->livePartial().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return s->translatedPrefixLength() == 5; }));
    EXPECT_EQ(api.translatedTexts(), QStringList{QStringLiteral("先看预算。")});

    sendTokens({Svc::finalToken(QStringLiteral("然后看进度。"), 1000, 2000, one, zh)});
    EXPECT_EQ(segments().size(), 1);
    EXPECT_EQ(s->originalText(), QStringLiteral("先看预算。然后看进度。"));
    // 12 s with no final text close the turn, and the 6 new characters go out alone, from prefix 5
    // to 11.
    advance(12s);
    ASSERT_TRUE(waitUntil([&] { return s->translatedPrefixLength() == 11; }));
    EXPECT_EQ(api.translatedTexts(), (QStringList{QStringLiteral("先看预算。"), QStringLiteral("然后看进度。")}));
    EXPECT_EQ(s->translatedText(), QStringLiteral("en:5 en:6"));
    stopMeeting();
}

TEST_F(Transcript, TheLanguageRuleMarksTurnsAlreadyInTheTarget)
{
    struct Case {
        const char *name;
        QString text;
        std::optional<QString> language;
        QString target;
        std::optional<QString> translationAfterFinal; // right after the final chunk
        QString detected;
        bool sent; // sent for translation once the turn closes
    };
    // An empty translationAfterFinal means the turn already matches the target; nullopt means it
    // waits for translation. "en-US" matches "EN" without its region and regardless of case.
    // Chinese text labelled en is detected as zh. Without a service language the turn stays auto.
    // In each case the request is sent only when translationAfterFinal is nullopt.
    const Case cases[] = {
        {"latin text in the target", QStringLiteral("Let's begin."), en, en, QString(), en, false},
        {"service language without region matches", QStringLiteral("Let's begin."), QStringLiteral("en-US"), QStringLiteral("EN"), QString(), QStringLiteral("en-US"), false},
        {"the script guess wins over the service", QStringLiteral("我们开始吧。"), en, en, std::nullopt, zh, true},
        {"no service language stays auto", QStringLiteral("Let's begin."), std::nullopt, en, std::nullopt, QStringLiteral("auto"), true},
        {"another language", QStringLiteral("Mulai sekarang."), QStringLiteral("id"), en, std::nullopt, QStringLiteral("id"), true},
    };
    qint64 at = 0;
    for (const Case &c : cases) {
        const qsizetype requests = api.translateRequests().size();
        startMeeting(c.target);
        sendTokens({Svc::finalToken(c.text, at, at + 900, one, c.language)});
        at += 1000;
        ASSERT_EQ(segments().size(), 1) << c.name;
        MeetingSegment *s = segments().first();
        EXPECT_EQ(s->translatedText(), c.translationAfterFinal) << c.name;
        EXPECT_EQ(s->detectedLanguage(), c.detected) << c.name;
        stopMeeting();
        settle(80ms);
        EXPECT_EQ(api.translateRequests().size() - requests, c.sent ? 1 : 0) << c.name;
        // Returns the coordinator to idle so the next case can start a meeting.
        coordinator->dismissReview();
    }
}

TEST_F(Transcript, FastModeAppendsTheServiceTranslationToTheOpenTurnOnly)
{
    // With this setting the service's own translation tokens are used instead of requests to the
    // translation API.
    defaults->setBool(QStringLiteral("meeting.useSonioxTranslation"), true);
    startMeeting(en);
    sendTokens({Svc::finalToken(QStringLiteral("你好。"), 0, 500, one, zh), Svc::translationToken(QStringLiteral("Hello."), one)});
    sendTokens({Svc::finalToken(QStringLiteral("Hi."), 600, 900, two, en)});
    MeetingSegment *first = segments().first();
    ASSERT_TRUE(first->isFinal());
    // A late translation of the closed turn is dropped.
    sendTokens({Svc::translationToken(QStringLiteral("(late)"), one)});
    EXPECT_EQ(first->translatedText(), QStringLiteral("Hello."));
    EXPECT_EQ(segments().size(), 2);
    stopMeeting();
    settle(80ms);
    // Fast mode sends no request, even at stop.
    EXPECT_TRUE(api.translateRequests().isEmpty());
}

TEST_F(Transcript, AnErrorEventStopsEvenAPausedMeetingAndNothingHappensWithoutAMeeting)
{
    startMeeting(en);
    coordinator->pause();
    // An error event stops even a paused meeting, shows its text in the network error format, and
    // gives the stop a streamFailure reason.
    Peer::handle(*coordinator, MeetingStreamEvent::error(QStringLiteral("socket gone")));
    EXPECT_EQ(coordinator->inlineError(), fillFormat(L("meeting.error.network.format"), {QStringLiteral("socket gone")}));
    ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::ended; }));
    EXPECT_EQ(coordinator->stopReason(), Reason::streamFailure(QStringLiteral("socket gone")));

    coordinator->dismissReview();
    // With no meeting running, neither an error nor a partial does anything: the coordinator stays
    // idle.
    Peer::handle(*coordinator, MeetingStreamEvent::error(QStringLiteral("again")));
    Peer::handle(*coordinator, MeetingStreamEvent::partial(one, QStringLiteral("x"), std::nullopt));
    settle();
    EXPECT_EQ(coordinator->state(), State::idle);
    EXPECT_FALSE(coordinator->currentMeeting());
}

TEST_F(Transcript, AtStopOpenTurnsCloseGhostsGoAndFinalTextIsTranslated)
{
    startMeeting(en);
    sendTokens({Svc::finalToken(QStringLiteral("结论如下。"), 0, 900, one, zh)});
    // Partial text of a second speaker that the service had not labelled yet when it started.
    Peer::handle(*coordinator, MeetingStreamEvent::partial(two, QStringLiteral("Oka"), en));
    ASSERT_EQ(segments().size(), 2);
    stopMeeting();
    // Stop closes speaker 1's turn, removes speaker 2's ghost and leaves no segment open; the
    // final text is then translated.
    ASSERT_EQ(speakersOfSegments(), QStringList{one});
    EXPECT_TRUE(segments().first()->isFinal());
    EXPECT_EQ(Peer::openSegmentCount(*coordinator), 0);
    ASSERT_TRUE(waitUntil([&] { return segments().first()->translatedText().has_value(); }));
    EXPECT_EQ(api.translatedTexts(), QStringList{QStringLiteral("结论如下。")});
}
