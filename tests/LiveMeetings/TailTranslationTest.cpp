/*
 * Checks how MeetingCoordinator cuts finished text into translation pieces and which language
 * hints it asks for, first through its static helpers and then through whole meetings in the
 * LiveMeeting fixture. In those meetings each segment keeps a translated prefix length. Text past
 * that prefix is sent to the fake translation API, with at most one request in flight. The tests
 * cover answers that arrive late, fail, are empty or come padded with white space, including
 * answers that land after the meeting stopped and must still reach its stored file. In the
 * expected texts, en:300 stands for the answer to a 300-character piece.
 */
#include "LiveMeetings/LiveMeetingFixture.h"
#include "Utilities/Graphemes.h"
#include "Utilities/L10n.h"

using namespace live_meeting_tests;
using State = MeetingCoordinator::State;

namespace {

const QString zh = QStringLiteral("zh");
const QString en = QStringLiteral("en");
const QString one = QStringLiteral("1");

// `count` Chinese characters with "。" at the given 1-based positions.
QString chinese(int count, std::initializer_list<int> marks = {})
{
    QString text;
    for (int i = 1; i <= count; ++i) {
        bool mark = false;
        for (int m : marks)
            mark = mark || m == i;
        text += mark ? QStringLiteral("。") : QString(QChar(0x4E00 + i % 50));
    }
    return text;
}

} // namespace

TEST(TranslationChunks, CutsAtTheLastMarkElseBeforeTheLastSpaceElseAtTheLimit)
{
    // 349 letters ending in a full stop: a mark exactly at the 350th character.
    const QString marks350 = QString(349, QLatin1Char('a')) + QLatin1Char('.');
    struct Case {
        const char *name;
        QString text;
        QString expected;
    };
    // In 80 "word " pieces the window of the first 350 characters ends on a space at index 349, so
    // the cut before it keeps 349 characters.
    const QString words = QString(QStringLiteral("word ")).repeated(80); // 400 characters
    // The limit is 350. A 351-character text with "!" at position 201 keeps 201 characters.
    // Chinese marks at 120 and 300 cut after the second, keeping 300. Cutting before a space that
    // only spaces precede would leave an empty piece, so the whole window is kept. Emoji are
    // counted as one character each, so 350 of them are kept, though each takes two UTF-16 units.
    const Case cases[] = {
        {"exactly the limit is sent whole", QString(350, QLatin1Char('x')), QString(350, QLatin1Char('x'))},
        {"one over the limit, cut after the last mark", QString(200, QLatin1Char('x')) + QStringLiteral("!") + QString(150, QLatin1Char('y')),
         QString(200, QLatin1Char('x')) + QStringLiteral("!")},
        {"a mark at the very end of the window", marks350 + QStringLiteral("z"), marks350},
        {"no mark and no space: the first 350", QString(351, QLatin1Char('x')), QString(350, QLatin1Char('x'))},
        {"English without marks: before the last space", words, words.left(349)},
        {"ideographic full stop", chinese(400, {120, 300}), chinese(300, {120, 300})},
        {"the only space leads the window: the whole window", QStringLiteral(" ") + QString(400, QLatin1Char('x')),
         QStringLiteral(" ") + QString(349, QLatin1Char('x'))},
        {"only spaces before the last space: the whole window", QStringLiteral("   ") + QString(400, QLatin1Char('x')),
         QStringLiteral("   ") + QString(347, QLatin1Char('x'))},
        {"emoji count as one character each", QString(QStringLiteral("👍")).repeated(351), QString(QStringLiteral("👍")).repeated(350)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MeetingCoordinator::takeTranslatableChunk(c.text, 350), c.expected) << c.name;
}

TEST(TranslationChunks, TheNextChunkStartsWithTheSpaceTheCutLeft)
{
    const QString words = QString(QStringLiteral("word ")).repeated(80);
    const QString first = MeetingCoordinator::takeTranslatableChunk(words, 350);
    // The cut falls before the space, so the rest (words from index 349 on) begins with it.
    EXPECT_TRUE(words.mid(first.size()).startsWith(QLatin1Char(' ')));
}

TEST(TranslationChunks, LanguageHintsAddTheTargetOnce)
{
    const QStringList base{QStringLiteral("zh"), QStringLiteral("en"), QStringLiteral("id"), QStringLiteral("th"),
                           QStringLiteral("vi")};
    // The target is lowercased: "EN" is already among the five base hints and is not added twice.
    EXPECT_EQ(MeetingCoordinator::languageHints(QStringLiteral("EN")), base);
    EXPECT_EQ(MeetingCoordinator::languageHints(QStringLiteral("ko")), base + QStringList{QStringLiteral("ko")});
    // "JA" is appended as "ja"; an empty target leaves the base list unchanged.
    EXPECT_EQ(MeetingCoordinator::languageHints(QStringLiteral("JA")), base + QStringList{QStringLiteral("ja")});
    EXPECT_EQ(MeetingCoordinator::languageHints(QString()), base);
}

class TailTranslation : public LiveMeeting {};

TEST_F(TailTranslation, ALongChineseTurnIsTranslatedPieceByPieceOneRequestAtATime)
{
    // The 150 ms answer delay keeps the first request in flight while more text arrives.
    api.translateDelay = 150ms;
    startMeeting(en);
    const QString text = chinese(400, {120, 300});
    // 400 characters with marks at 120 and 300: the first piece ends after the mark at 300.
    sendTokens({Svc::finalToken(text, 0, 60000, one, zh), Svc::markerToken(QStringLiteral("<end>"), one)});
    MeetingSegment *s = segments().first();

    // Text that arrives while the first piece is on its way waits for its answer.
    ASSERT_TRUE(waitUntil([&] { return api.translateRequests().size() == 1; }));
    // This turn text arrives while the first piece is unanswered, so no second request starts; the
    // segment is only flagged for another pass.
    sendTokens({Svc::finalToken(QStringLiteral("补充一句。"), 60000, 61000, one, zh), Svc::markerToken(QStringLiteral("<end>"), one)});
    EXPECT_EQ(api.translateRequests().size(), 1);
    EXPECT_TRUE(s->needsRetranslate());

    // The prefix reaches 400 + 5 = 405 characters: the remaining 100 characters plus the 5 new
    // ones go out together as the second piece of 105.
    ASSERT_TRUE(waitUntil([&] { return s->translatedPrefixLength() == 405 && !s->translateTask(); }, 5s));
    EXPECT_EQ(api.translatedTexts(), (QStringList{text.left(300), text.mid(300) + QStringLiteral("补充一句。")}));
    EXPECT_EQ(api.maxTranslationsInFlight(), 1);
    // The answers for the two pieces are joined with a space.
    EXPECT_EQ(s->translatedText(), QStringLiteral("en:300 en:105"));
    EXPECT_FALSE(s->needsRetranslate());
    EXPECT_FALSE(s->translationFailed());
    stopMeeting();
}

TEST_F(TailTranslation, AFailureShowsTheBannerForFourSecondsAndTheNextTriggerSendsTheTailAgain)
{
    // The only scripted answer is a 502, so the first translation fails.
    api.translateAnswers = {fakes::ScriptedResponse::json(502, QJsonObject{})};
    startMeeting(en);
    sendTokens({Svc::finalToken(QStringLiteral("第一部分。"), 0, 900, one, zh), Svc::markerToken(QStringLiteral("<end>"), one)});
    MeetingSegment *s = segments().first();
    ASSERT_TRUE(waitUntil([&] { return s->translationFailed(); }));
    EXPECT_EQ(coordinator->inlineError(), L("meeting.error.translation_unavailable"));
    // Nothing has been translated, so the translation stays unset and the prefix at 0.
    EXPECT_FALSE(s->translatedText());
    EXPECT_EQ(s->translatedPrefixLength(), 0);
    // The banner is still shown at 3900 ms and gone at 4000 ms.
    advance(3900ms, 100ms);
    EXPECT_TRUE(coordinator->inlineError());
    advance(100ms, 100ms);
    EXPECT_FALSE(coordinator->inlineError());

    // The next end of utterance sends everything from prefix 0: both five-character parts, 10
    // characters in all.
    sendTokens({Svc::finalToken(QStringLiteral("第二部分。"), 1000, 1900, one, zh), Svc::markerToken(QStringLiteral("<end>"), one)});
    ASSERT_TRUE(waitUntil([&] { return s->translatedPrefixLength() == 10; }));
    EXPECT_EQ(api.translatedTexts(), (QStringList{QStringLiteral("第一部分。"), QStringLiteral("第一部分。第二部分。")}));
    EXPECT_FALSE(s->translationFailed());
    stopMeeting();
}

TEST_F(TailTranslation, AFailureAfterAPartialTranslationKeepsTheSegmentUnflagged)
{
    api.translateAnswers = {
        fakes::ScriptedResponse::json(200, QJsonObject{{QStringLiteral("text"), QStringLiteral("  Part one. ")}}),
        fakes::ScriptedResponse::json(500, QJsonObject{})};
    startMeeting(en);
    sendTokens({Svc::finalToken(QStringLiteral("第一部分。"), 0, 900, one, zh), Svc::markerToken(QStringLiteral("<end>"), one)});
    MeetingSegment *s = segments().first();
    ASSERT_TRUE(waitUntil([&] { return s->translatedPrefixLength() == 5; }));
    EXPECT_EQ(s->translatedText(), QStringLiteral("Part one."));
    sendTokens({Svc::finalToken(QStringLiteral("第二部分。"), 1000, 1900, one, zh), Svc::markerToken(QStringLiteral("<end>"), one)});
    ASSERT_TRUE(waitUntil([&] { return coordinator->inlineError().has_value(); }));
    // With part of the turn already translated, the failure shows the inline error but does not
    // flag the segment, and the prefix stays at 5.
    EXPECT_FALSE(s->translationFailed());
    EXPECT_EQ(s->translatedPrefixLength(), 5);
    stopMeeting();
}

TEST_F(TailTranslation, AnEmptyAnswerCountsAsNothingToTranslateAndStillAdvances)
{
    // An answer of only white space counts as an empty translation.
    api.translateAnswers = {fakes::ScriptedResponse::json(200, QJsonObject{{QStringLiteral("text"), QStringLiteral(" \t")}})};
    startMeeting(en);
    sendTokens({Svc::finalToken(QStringLiteral("嗯。"), 0, 400, one, zh), Svc::markerToken(QStringLiteral("<end>"), one)});
    MeetingSegment *s = segments().first();
    // The prefix still moves past "嗯。" (2 characters), and the text becomes an empty string rather
    // than staying unset.
    ASSERT_TRUE(waitUntil([&] { return s->translatedPrefixLength() == 2; }));
    EXPECT_EQ(s->translatedText(), QString());
    stopMeeting();
}

TEST_F(TailTranslation, NoBreakAndIdeographicSpacesCountAsHorizontalWhiteSpace)
{
    api.translateAnswers = {fakes::ScriptedResponse::json(
        200, QJsonObject{{QStringLiteral("text"), QStringLiteral("\u3000Fine.\u00A0")}})};
    startMeeting(en);
    sendTokens({Svc::finalToken(QStringLiteral("好。"), 0, 400, one, zh), Svc::markerToken(QStringLiteral("<end>"), one)});
    MeetingSegment *s = segments().first();
    ASSERT_TRUE(waitUntil([&] { return s->translatedPrefixLength() == 2 && !s->translateTask(); }));
    EXPECT_EQ(s->translatedText(), QStringLiteral("Fine."));

    // A tail of an ideographic space alone has nothing to translate.
    Peer::handle(*coordinator, MeetingStreamEvent::finalChunk(one, QStringLiteral("\u3000"), zh, 400, 500));
    Peer::handle(*coordinator, MeetingStreamEvent::endpoint(one));
    settle(150ms);
    EXPECT_EQ(api.translateRequests().size(), 1);
    EXPECT_FALSE(s->translateTask());
    stopMeeting();
}

TEST_F(TailTranslation, ATurnWhoseOnlySpaceLeadsTheWindowStillAdvances)
{
    // Cut before its only white space, this tail would give an empty piece, and the answer's
    // follow-up would ask for the same tail again and again.
    startMeeting(en);
    // One leading space and then 400 ideographs with no marks: the first window's only space is
    // its first character.
    const QString text = QStringLiteral(" ") + chinese(400);
    sendTokens({Svc::finalToken(text, 0, 60000, one, zh), Svc::markerToken(QStringLiteral("<end>"), one)});
    MeetingSegment *s = segments().first();
    ASSERT_TRUE(waitUntil([&] { return s->translatedPrefixLength() == 401 && !s->translateTask(); }, 5s));
    // The whole 350-character window goes out first and the other 51 characters second, so the
    // prefix reaches 401.
    EXPECT_EQ(api.translatedTexts(), (QStringList{text.left(350), text.mid(350)}));
    stopMeeting();
}

TEST_F(TailTranslation, ATranslationFinishingAfterTheMeetingEndedGoesIntoItsFile)
{
    appState->setUserId(userId);
    // The 400 ms delay keeps the answer pending until after the stop has stored the meeting.
    api.translateDelay = 400ms;
    startMeeting(en);
    sendTokens({Svc::finalToken(QStringLiteral("最后一句。"), 0, 900, one, zh)});
    MeetingDocument *meeting = coordinator->currentMeeting();
    stopMeeting(); // closes the turn and sends it for translation
    ASSERT_TRUE(waitUntil([&] { return api.translateRequests().size() == 1; }));
    // The file written at stop has no translatedText yet.
    EXPECT_FALSE(storedMeeting(meeting, userId).value(QStringLiteral("segments")).toArray().at(0).toObject().contains(
        QStringLiteral("translatedText")));
    // The review is closed before the answer comes; the file still gets the translation.
    coordinator->dismissReview();
    ASSERT_EQ(coordinator->state(), State::idle);
    ASSERT_TRUE(waitUntil([&] {
        return storedMeeting(meeting, userId).value(QStringLiteral("segments")).toArray().at(0).toObject().value(
                   QStringLiteral("translatedText")) == QStringLiteral("en:5");
    }));
}

TEST_F(TailTranslation, ALateTranslationWhileReviewingIsSavedToo)
{
    appState->setUserId(userId);
    api.translateDelay = 300ms;
    startMeeting(en);
    // The 3 characters of "好的。" come back as en:3 while the review is still open (state ended).
    sendTokens({Svc::finalToken(QStringLiteral("好的。"), 0, 500, one, zh)});
    MeetingDocument *meeting = coordinator->currentMeeting();
    stopMeeting();
    ASSERT_EQ(coordinator->state(), State::ended);
    ASSERT_TRUE(waitUntil([&] {
        return storedMeeting(meeting, userId).value(QStringLiteral("segments")).toArray().at(0).toObject().value(
                   QStringLiteral("translatedText")) == QStringLiteral("en:3");
    }));
}

TEST_F(TailTranslation, AnAnswerDuringTheStopWaitLeavesTheFileToTheStop)
{
    appState->setUserId(userId);
    api.translateDelay = 100ms;
    SonioxMeetingSocket::Timing timing;
    // A 1000 ms idle finalize on the coordinator's socket keeps the stop waiting long enough for
    // the 100 ms answer to arrive first.
    timing.finalizeIdle = 1000ms;
    Peer::socket(*coordinator).setTiming(timing);
    startMeeting(en);
    sendTokens({Svc::finalToken(QStringLiteral("第一句话。"), 0, 900, one, zh),
                Svc::markerToken(QStringLiteral("<end>"), one)});
    ASSERT_TRUE(waitUntil([&] { return api.translateRequests().size() == 1; }));
    MeetingDocument *meeting = coordinator->currentMeeting();
    MeetingSegment *s = segments().first();

    // The answer comes while the stop still waits for the service: the meeting is not stored
    // yet, so nothing may write its file before the stop does.
    auto stopping = coordinator->stop(MeetingCoordinator::StopReason::userStopped());
    ASSERT_TRUE(waitUntil([&] { return s->translatedText().has_value(); }));
    ASSERT_EQ(coordinator->state(), State::active);
    // While the stop waits the state is still active and no file exists: the answer updates the
    // segment but does not write the file.
    EXPECT_FALSE(QFile::exists(meetingFile(meeting, userId)));

    // Once the stop finishes, the file it writes already holds the translation.
    runSync(std::move(stopping), 15s);
    ASSERT_EQ(coordinator->state(), State::ended);
    EXPECT_EQ(storedMeeting(meeting, userId).value(QStringLiteral("segments")).toArray().at(0).toObject().value(
                  QStringLiteral("translatedText")),
              QStringLiteral("en:5"));
}
