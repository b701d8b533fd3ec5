// The transcript timeline and its bubbles: rows from scripted recognition results, keyed bubbles
// updated in place, speakers, and following the end of the list.
#include "MeetingPagesRig.h"

#include "Models/MeetingLanguage.h"
#include "Models/Participant.h"
#include "UI/Common/LazyColumn.h"
#include "UI/Common/LazyListView.h"
#include "UI/Common/LetterAvatar.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include "Utilities/L10n.h"

namespace {

using namespace meeting_pages_testing;
using Row = MeetingPresentation::TranslationRow;

class TimelineTest : public PageRig {
protected:
    MeetingTimelineView *liveTimeline()
    {
        auto *running = screenAs<MeetingRunningView>();
        return running ? running->timeline() : nullptr;
    }
    BilingualBubble *lastBubble()
    {
        MeetingTimelineView *timeline = liveTimeline();
        return timeline && !timeline->bubbles().isEmpty() ? timeline->bubbles().last() : nullptr;
    }
};

TEST_F(TimelineTest, RowsFollowTheTurnFromPartialToTranslation)
{
    appState->setUserId(QStringLiteral("u1"));
    api.translateDelay = 300ms;
    buildPage();
    startFromCard(); // target "zh" from the preferred language, polish mode
    MeetingTimelineView *timeline = liveTimeline();
    ASSERT_TRUE(timeline);
    EXPECT_TRUE(timeline->showsEmptyState());
    EXPECT_TRUE(timeline->emptyState()->findChild<QLabel *>(QStringLiteral("emptyHint")));

    // A partial only: the partial as the original, the italic recognizing line, the live badge.
    sendTokens({Svc::partialToken(QStringLiteral("Good <b>x</b>"), QStringLiteral("1"), QStringLiteral("en"))});
    pump();
    EXPECT_FALSE(timeline->showsEmptyState());
    BilingualBubble *bubble = lastBubble();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->originalText()->text(), QStringLiteral("Good <b>x</b>")); // literally
    EXPECT_EQ(bubble->translationRow(), Row::recognizing);
    EXPECT_TRUE(bubble->liveBadge()->isVisibleTo(bubble));
    EXPECT_EQ(bubble->languageLabel()->text(), MeetingLanguage::nameFor(QStringLiteral("en")));

    // Final text: the shimmer until "/translate" answers, then the translation, in the same bubble.
    sendTokens({Svc::finalToken(QStringLiteral("Good morning."), 0, 900, QStringLiteral("1"), QStringLiteral("en")),
                Svc::markerToken(QStringLiteral("<end>"), QStringLiteral("1"))});
    pump();
    ASSERT_EQ(lastBubble(), bubble);
    EXPECT_EQ(bubble->translationRow(), Row::shimmer);
    ASSERT_TRUE(waitUntil([&] { return bubble->translationRow() == Row::translation; }, 5s));
    auto *translation = qobject_cast<SelectableText *>(bubble->translationRowWidget());
    ASSERT_TRUE(translation);
    EXPECT_EQ(translation->text(), bubble->segment()->translatedText().value_or(QString()));
    EXPECT_FALSE(translation->text().isEmpty());
    EXPECT_EQ(timeline->bubbles().size(), 1);
    stopMeeting();
}

TEST_F(TimelineTest, SameLanguageAndFailedTranslationsShowTheirMarks)
{
    appState->setUserId(QStringLiteral("u1"));
    buildPage();
    startFromCard(); // target "zh"
    sendTokens({Svc::finalToken(QStringLiteral("你好，各位。"), 0, 900, QStringLiteral("1"), QStringLiteral("zh")),
                Svc::markerToken(QStringLiteral("<end>"), QStringLiteral("1"))});
    pump();
    ASSERT_TRUE(waitUntil([&] { return lastBubble() && lastBubble()->translationRow() == Row::sameLanguage; }, 5s));
    BilingualBubble *same = lastBubble();

    api.translateAnswers = {fakes::ScriptedResponse::json(500, QJsonObject{})};
    sendTokens({Svc::finalToken(QStringLiteral("Thanks all."), 1000, 1900, QStringLiteral("2"), QStringLiteral("en")),
                Svc::markerToken(QStringLiteral("<end>"), QStringLiteral("2"))});
    ASSERT_TRUE(waitUntil([&] { return lastBubble() != same && lastBubble()->translationRow() == Row::failed; }, 5s));
    // The first turn closed when the second speaker's final text came: no live badge any more.
    EXPECT_FALSE(same->liveBadge()->isVisibleTo(same));
    EXPECT_EQ(same->translationRow(), Row::sameLanguage);
    // The second speaker has the next letter and colour.
    EXPECT_NE(same->avatar()->letter(), lastBubble()->avatar()->letter());
    stopMeeting();
}

// A document shown in a timeline of its own, at a fixed size.
class DocumentTimeline : public ::testing::Test {
protected:
    void SetUp() override { UiAnimation::setFrozen(true); }
    void TearDown() override
    {
        view.reset();
        document.reset();
        flushDeletes();
        UiAnimation::setFrozen(false);
    }

    MeetingSegment *append(const QString &speaker, const QString &text, bool final = true)
    {
        auto *segment = new MeetingSegment(speaker, QStringLiteral("zh"), text, 0, 0, final);
        document->appendSegment(segment);
        return segment;
    }
    void show(bool live)
    {
        view = std::make_unique<MeetingTimelineView>(document.get(), live);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(600, 300);
        view->show();
        pump();
    }
    QScrollBar *bar() const { return view->scrollArea()->verticalScrollBar(); }
    bool atEnd() const { return bar()->value() == bar()->maximum(); }

    std::unique_ptr<MeetingDocument> document = std::make_unique<MeetingDocument>(QStringLiteral("en"));
    std::unique_ptr<MeetingTimelineView> view;
};

TEST_F(DocumentTimeline, TheEndStaysInViewUntilTheUserScrollsAwayAndFollowsAgainBackThere)
{
    for (int i = 0; i < 20; ++i)
        append(QString::number(i % 3), QStringLiteral("第%1段发言，内容比较长，需要换行显示。").arg(i));
    show(true);
    ASSERT_GT(bar()->maximum(), 0);
    EXPECT_TRUE(atEnd());
    EXPECT_TRUE(view->stickToBottom());

    // Appends and growth keep the end in view.
    MeetingSegment *last = append(QStringLiteral("1"), QStringLiteral("新的一段"), false);
    pump();
    EXPECT_TRUE(atEnd());
    last->setLivePartial(QString(400, QChar(0x5B57)));
    pump();
    EXPECT_TRUE(atEnd());
    last->setTranslatedText(QString(300, QLatin1Char('w')));
    pump();
    EXPECT_TRUE(atEnd());
    EXPECT_TRUE(view->stickToBottom());

    // The user scrolls up: nothing moves the list any more.
    bar()->setValue(bar()->maximum() / 3);
    const int held = bar()->value();
    EXPECT_FALSE(view->stickToBottom());
    append(QStringLiteral("2"), QStringLiteral("又一段"));
    last->setLivePartial(QString(800, QChar(0x5B57)));
    pump();
    EXPECT_EQ(bar()->value(), held);
    EXPECT_FALSE(atEnd());

    // Back at the end (within a pixel): it follows again.
    bar()->setValue(bar()->maximum() - 1);
    EXPECT_TRUE(view->stickToBottom());
    append(QStringLiteral("0"), QStringLiteral("最后一段"));
    pump();
    EXPECT_TRUE(atEnd());
}

TEST_F(DocumentTimeline, ANewTurnGlidesToTheEndWhileGrowingTextJumpsAndTheUserCanInterrupt)
{
    for (int i = 0; i < 20; ++i)
        append(QString::number(i % 3), QStringLiteral("第%1段发言，内容比较长，需要换行显示。").arg(i));
    UiAnimation::setFrozen(false);
    show(true);
    // The first appearance is at the end at once.
    ASSERT_GT(bar()->maximum(), 0);
    EXPECT_TRUE(atEnd());

    // Text growing in the last turn: at the end without a glide.
    MeetingSegment *last = document->segments().constLast();
    last->setLivePartial(QString(300, QChar(0x5B57)));
    pump();
    EXPECT_TRUE(atEnd());

    // A new turn: the list starts below the end and arrives there within the glide's time.
    append(QStringLiteral("1"), QString(200, QChar(0x5B57)));
    pump();
    EXPECT_LT(bar()->value(), bar()->maximum());
    EXPECT_TRUE(view->stickToBottom());
    EXPECT_TRUE(waitUntil([&] { return atEnd(); }, std::chrono::seconds(2)));
    EXPECT_TRUE(view->stickToBottom());

    // The user scrolls up during a glide: the glide stops and following ends.
    append(QStringLiteral("2"), QString(200, QChar(0x5B57)));
    pump();
    ASSERT_LT(bar()->value(), bar()->maximum());
    bar()->setValue(bar()->maximum() / 3);
    const int held = bar()->value();
    QTest::qWait(350);
    EXPECT_EQ(bar()->value(), held);
    EXPECT_FALSE(view->stickToBottom());
}

TEST_F(DocumentTimeline, ALongReviewOpensAtItsLastTurnAndShowsNoLiveBadge)
{
    for (int i = 0; i < 300; ++i)
        append(QString::number(i % 3), QStringLiteral("Turn %1").arg(i), i % 2 == 0);
    show(false);
    EXPECT_EQ(view->rowCount(), 300);
    ASSERT_GT(bar()->maximum(), 0);
    EXPECT_TRUE(atEnd());
    for (BilingualBubble *bubble : view->bubbles())
        ASSERT_FALSE(bubble->liveBadge()->isVisibleTo(bubble));
}

TEST_F(DocumentTimeline, BubblesAreKeyedBySegmentAndFollowTheirSpeakers)
{
    MeetingSegment *first = append(QStringLiteral("s1"), QStringLiteral("one"));
    append(QStringLiteral("s2"), QStringLiteral("two"));
    // Nobody has a participant yet: building the bubbles adds them.
    ASSERT_TRUE(document->participants().isEmpty());
    show(false);
    EXPECT_EQ(document->participants().size(), 2);
    BilingualBubble *firstBubble = view->bubbleFor(first->id());
    ASSERT_TRUE(firstBubble);
    EXPECT_EQ(firstBubble->avatar()->letter(), QStringLiteral("A"));

    // Appending leaves the bubbles already there in place.
    append(QStringLiteral("s1"), QStringLiteral("three"));
    pump();
    EXPECT_EQ(view->bubbleFor(first->id()), firstBubble);
    EXPECT_EQ(view->bubbles().size(), 3);

    // A speaker's label changes: the avatar follows, a family emoji whole.
    firstBubble->participant()->setCustomLabel(QStringLiteral("👨‍👩‍👧‍👦 Family"));
    EXPECT_EQ(firstBubble->avatar()->letter(), QStringLiteral("👨‍👩‍👧‍👦"));
    // A screen reader hears who speaks, not the letter drawn.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(firstBubble->avatar())->text(QAccessible::Name),
              QStringLiteral("👨‍👩‍👧‍👦 Family"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(firstBubble)->text(QAccessible::Name), QStringLiteral("👨‍👩‍👧‍👦 Family"));

    // New participant objects (a cloud detail arriving): the bubbles take them once it settles.
    auto *replacement = new Participant(QStringLiteral("s1"), QStringLiteral("Z"), BubblePalette::rose);
    document->setParticipants({replacement});
    pump();
    EXPECT_EQ(firstBubble->participant(), replacement);
    EXPECT_EQ(firstBubble->avatar()->letter(), QStringLiteral("Z"));

    // A turn dropped from the list takes its bubble along, later.
    QPointer<BilingualBubble> gone = firstBubble;
    QList<MeetingSegment *> rest = document->segments();
    rest.removeFirst();
    document->setSegments(rest);
    EXPECT_EQ(view->bubbles().size(), 2);
    flushDeletes();
    EXPECT_FALSE(gone);
    document->setSegments({});
    EXPECT_TRUE(view->showsEmptyState());
}

TEST_F(DocumentTimeline, EmptyStatesDifferBetweenLiveAndReview)
{
    show(true);
    EXPECT_TRUE(view->showsEmptyState());
    EXPECT_TRUE(view->emptyState()->findChild<QLabel *>(QStringLiteral("emptyHint")));
    EXPECT_EQ(view->emptyState()->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(), L("meeting.timeline.empty.live"));
    view.reset();
    show(false);
    EXPECT_FALSE(view->emptyState()->findChild<QLabel *>(QStringLiteral("emptyHint")));
    EXPECT_EQ(view->emptyState()->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(), L("meeting.timeline.empty.done"));
}

TEST_F(DocumentTimeline, BubbleTextsWrapInsideLongRunsAndCopyWhatIsSelected)
{
    const QString run(300, QLatin1Char('x'));
    MeetingSegment *segment = append(QStringLiteral("s1"), run);
    show(false);
    SelectableText *original = view->bubbles().first()->originalText();
    // Wrapped within the bubble: no wider than the list, several lines high.
    EXPECT_LE(original->width(), view->width());
    EXPECT_GT(original->height(), 3 * original->fontMetrics().height());
    EXPECT_EQ(original->heightForWidth(200), original->heightForWidth(200));
    EXPECT_GT(original->heightForWidth(100), original->heightForWidth(400));

    original->selectAll();
    EXPECT_EQ(original->selectedText(), run);
    QTest::keyClick(original, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), run);
    // The text grows in place.
    segment->setOriginalText(run + QStringLiteral("yz"));
    EXPECT_EQ(original->text(), run + QStringLiteral("yz"));
}

// Every text assistive technology is given below an accessible object.
void collectAccessibleTexts(QAccessibleInterface *node, QStringList &texts, int depth = 0)
{
    if (!node || depth > 40)
        return;
    const QString name = node->text(QAccessible::Name);
    if (!name.isEmpty())
        texts << name;
    for (int i = 0; i < node->childCount(); ++i)
        collectAccessibleTexts(node->child(i), texts, depth + 1);
}

TEST_F(DocumentTimeline, ALongMeetingBuildsTheBubblesNearTheViewAndARowFarAboveShowsItsChangeWhenReached)
{
    QList<MeetingSegment *> turns;
    for (int i = 0; i < 1000; ++i)
        turns << append(QString::number(i % 3), QStringLiteral("第%1段发言。").arg(i));
    show(false);
    EXPECT_EQ(view->rowCount(), 1000);
    EXPECT_TRUE(atEnd());
    // A screenful and its margins, not the meeting.
    EXPECT_LT(view->bubbles().size(), 60);
    EXPECT_EQ(view->bubbles().last()->segment(), turns.last());

    // A turn far above gets a long text and its translation while nobody looks at it.
    MeetingSegment *early = turns.at(5);
    ASSERT_EQ(view->bubbleFor(early->id()), nullptr);
    const QString longText = QString(500, QChar(0x5B57));
    early->setOriginalText(longText);
    early->setTranslatedText(QStringLiteral("A late translation"));
    pump();

    view->scrollToSegment(early->id());
    pump();
    BilingualBubble *bubble = view->bubbleFor(early->id());
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->originalText()->text(), longText);
    ASSERT_EQ(bubble->translationRow(), Row::translation);
    EXPECT_EQ(qobject_cast<SelectableText *>(bubble->translationRowWidget())->text(), QStringLiteral("A late translation"));
    // Measured as it is now, in view, and the next turn right under it.
    EXPECT_EQ(bubble->height(), bubble->heightForWidth(bubble->width()));
    const int top = bubble->mapTo(view->scrollArea()->viewport(), QPoint(0, 0)).y();
    EXPECT_GE(top, 0);
    EXPECT_LT(top, view->scrollArea()->viewport()->height());
    BilingualBubble *next = view->bubbleFor(turns.at(6)->id());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->geometry().top(), bubble->geometry().bottom() + 1);
    // Reaching it was not the user's scroll back to the end: the list no longer follows.
    EXPECT_FALSE(view->stickToBottom());
    EXPECT_TRUE(bubble->isVisible());
}

TEST_F(DocumentTimeline, TheEndStaysInViewThroughAThousandAppendedTurns)
{
    show(true);
    for (int i = 0; i < 1000; ++i) {
        MeetingSegment *segment = append(QString::number(i % 3), QString(), false);
        segment->setLivePartial(QString(20 + i % 90, QChar(0x8BDD)));
        pump();
        segment->setLivePartial(QString());
        segment->setOriginalText(QString(20 + i % 120, QChar(0x8BDD)));
        segment->setIsFinal(true);
        if (i % 2)
            segment->setTranslatedText(QStringLiteral("Translation of turn %1").arg(i));
        pump();
        ASSERT_TRUE(atEnd()) << "turn " << i;
        ASSERT_TRUE(view->stickToBottom()) << "turn " << i;
    }
    EXPECT_EQ(view->rowCount(), 1000);
    EXPECT_LT(view->bubbles().size(), 60);
    // The last turn is on screen, whole, at the bottom.
    BilingualBubble *last = view->bubbles().last();
    EXPECT_EQ(last->segment(), document->segments().last());
    QWidget *viewport = view->scrollArea()->viewport();
    EXPECT_LE(last->mapTo(viewport, QPoint(0, last->height())).y(), viewport->height());
}

TEST_F(DocumentTimeline, AResizeMeasuresTheRowsAgain)
{
    for (int i = 0; i < 40; ++i)
        append(QString::number(i % 3), QString(60 + i, QChar(0x5B57)));
    show(true);
    const int wideHeight = view->listView()->column()->contentHeight();
    QHash<BilingualBubble *, int> wide;
    for (BilingualBubble *bubble : view->bubbles())
        wide.insert(bubble, bubble->height());

    view->resize(320, 300);
    pump();
    EXPECT_GT(view->listView()->column()->contentHeight(), wideHeight);
    ASSERT_FALSE(view->bubbles().isEmpty());
    for (BilingualBubble *bubble : view->bubbles()) {
        EXPECT_EQ(bubble->width(), view->scrollArea()->viewport()->width());
        EXPECT_EQ(bubble->height(), bubble->heightForWidth(bubble->width()));
        EXPECT_EQ(view->listView()->column()->rowRect(bubble->segment()->id()), bubble->geometry());
        if (wide.contains(bubble))
            EXPECT_GT(bubble->height(), wide.value(bubble));
    }
    EXPECT_TRUE(atEnd());
}

TEST_F(DocumentTimeline, AssistiveTechnologyReadsTheTextsOfTheTurnsInView)
{
    for (int i = 0; i < 500; ++i) {
        MeetingSegment *segment = append(QString::number(i % 3), QStringLiteral("Turn %1 said").arg(i));
        segment->setTranslatedText(QStringLiteral("Translation %1").arg(i));
    }
    show(false);
    QStringList texts;
    collectAccessibleTexts(QAccessible::queryAccessibleInterface(view.get()), texts);
    EXPECT_TRUE(texts.contains(QStringLiteral("Turn 499 said"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Translation 499")));
    // Turns far from the view are not built, so not there to read.
    EXPECT_FALSE(texts.contains(QStringLiteral("Turn 0 said")));

    // A turn's text is text to a screen reader: its characters and the selection.
    SelectableText *original = view->bubbles().last()->originalText();
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(original);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role(), QAccessible::StaticText);
    QAccessibleTextInterface *text = node->textInterface();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->characterCount(), int(original->text().size()));
    EXPECT_EQ(text->text(0, 4), QStringLiteral("Turn"));
    text->setSelection(0, 5, 8);
    EXPECT_EQ(original->selectedText(), QStringLiteral("499"));
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(5, 8));
}

TEST_F(DocumentTimeline, KeysScrollTheList)
{
    for (int i = 0; i < 100; ++i)
        append(QString::number(i % 3), QStringLiteral("Turn %1").arg(i));
    show(false);
    ASSERT_TRUE(atEnd());
    QScrollArea *area = view->scrollArea();
    QTest::keyClick(area, Qt::Key_Home);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_FALSE(view->stickToBottom());
    ASSERT_TRUE(view->bubbleFor(document->segments().first()->id()));
    QTest::keyClick(area, Qt::Key_PageDown);
    EXPECT_GT(bar()->value(), 0);
    QTest::keyClick(area, Qt::Key_End);
    EXPECT_TRUE(atEnd());
    EXPECT_TRUE(view->stickToBottom());
}

TEST_F(DocumentTimeline, AShortTurnKeepsSixPointsBetweenItsTextAndTheRowUnderIt)
{
    // Turns lower than the avatar with its language label: the room left goes below the rows.
    struct Case {
        const char *name;
        std::optional<QString> translation;
        Row row;
    };
    const QList<Case> cases{
        {"awaited", std::nullopt, Row::shimmer},
        {"same language", QString(), Row::sameLanguage},
        {"translated", QStringLiteral("Hi"), Row::translation},
    };
    for (const Case &c : cases) {
        document = std::make_unique<MeetingDocument>(QStringLiteral("en"));
        MeetingSegment *segment = append(QStringLiteral("1"), QStringLiteral("好"));
        if (c.translation)
            segment->setTranslatedText(*c.translation);
        show(false);
        BilingualBubble *bubble = view->bubbles().value(0);
        ASSERT_TRUE(bubble) << c.name;
        ASSERT_EQ(bubble->translationRow(), c.row) << c.name;
        SelectableText *original = bubble->originalText();
        const int textBottom = original->mapTo(bubble, QPoint(0, 0)).y() + original->heightForWidth(original->width());
        QWidget *row = bubble->translationRowWidget();
        EXPECT_EQ(row->mapTo(bubble, QPoint(0, 0)).y(), textBottom + 6) << c.name;
        view.reset();
    }
}

} // namespace
