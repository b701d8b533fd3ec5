// The history sheet and the review screen: rows and their taps, a cloud meeting filled in place,
// reloads while the sheet is open, and the banners of real stops.
#include "MeetingPagesRig.h"

#include "Models/MeetingLanguage.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"
#include "fakes/FakeMeetingsApi.h"
#include "UI/Common/Theme.h"
#include "support/SignedInSession.h"
#include "UI/Common/LazyColumn.h"
#include "UI/Common/LineLimitedLabel.h"

#include <QAccessible>

#include <QImage>

namespace {

using namespace meeting_pages_testing;

// Fixture over the meeting page rig with two helpers: opening the history sheet from the home
// screen, and saving meetings straight to the store for the fixture's user.
class HistoryReviewTest : public PageRig {
protected:
    // Opens the sheet by clicking the history entry of the home screen, then pumps so the sheet
    // exists before it is read. Returns null when the page shows another screen or when the
    // history sheet is not a MeetingHistoryView.
    MeetingHistoryView *openHistory()
    {
        auto *home = screenAs<MeetingHomeView>();
        if (!home)
            return nullptr;
        home->historyEntry()->click();
        pump();
        return qobject_cast<MeetingHistoryView *>(page->historySheet());
    }

    // A stored meeting of the user, put into the history.
    void storeMeeting(const QString &title, double seconds, int segments)
    {
        // Target language "ja"; the loop adds segments whose texts are "段0", "段1" and so on, one
        // per count.
        auto meeting = std::make_unique<MeetingDocument>(QStringLiteral("ja"));
        meeting->setTitle(title);
        meeting->setDurationSeconds(seconds);
        for (int i = 0; i < segments; ++i)
            meeting->appendSegment(new MeetingSegment(QStringLiteral("1"), QStringLiteral("zh"), QStringLiteral("段%1").arg(i), 0, 0, true));
        // Saved under userId; the coordinator shows it only after reloadHistoryForCurrentUser().
        MeetingStore::save(*meeting, userId);
    }
};

TEST_F(HistoryReviewTest, AnEmptyHistoryAndAFullOne)
{
    // With nothing stored, the sheet shows its empty state and the empty subtitle.
    appState->setUserId(userId);
    buildPage();
    MeetingHistoryView *sheet = openHistory();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->showsEmptyState());
    EXPECT_EQ(sheet->subtitleLabel()->text(), L("meeting.history.empty"));
    click(sheet->closeButton());

    // A title with markup checks that rows and the review show it literally. 7325 s is 2 h 2 min 5
    // s.
    storeMeeting(QStringLiteral("<b>Standup</b>"), 7325, 3);
    storeMeeting(QStringLiteral("Retro"), 59.9, 1);
    coordinator->reloadHistoryForCurrentUser();
    pump();
    // The badge on the home screen's history entry counts the stored meetings: two after the
    // reload.
    EXPECT_EQ(screenAs<MeetingHomeView>()->historyEntry()->badge()->text(), QStringLiteral("2"));
    sheet = openHistory();
    ASSERT_TRUE(sheet);
    pump();
    EXPECT_FALSE(sheet->showsEmptyState());
    EXPECT_EQ(sheet->subtitleLabel()->text(), fillFormat(L("meeting.history.count.format"), {QStringLiteral("2")}));
    ASSERT_EQ(sheet->rows().size(), 2);
    HistoryRow *standup = nullptr;
    for (HistoryRow *row : sheet->rows())
        if (row->meeting()->title() == QStringLiteral("<b>Standup</b>"))
            standup = row;
    ASSERT_TRUE(standup);
    EXPECT_EQ(standup->titleLabel()->text(), QStringLiteral("<b>Standup</b>"));
    EXPECT_EQ(standup->titleLabel()->textFormat(), Qt::PlainText);
    // The row shows minutes and seconds: 7325 s gives 122 min and 5 s.
    EXPECT_EQ(standup->durationLabel()->text(), fillFormat(L("meeting.duration.m_s.format"), {QStringLiteral("122"), QStringLiteral("5")}));
    EXPECT_EQ(standup->segmentsLabel()->text(), fillFormat(L("meeting.history.segments.format"), {QStringLiteral("3")}));
    // The target is an arrow followed by the language name of the document's "ja".
    EXPECT_EQ(standup->targetLabel()->text(), QStringLiteral("→ ") + MeetingLanguage::nameFor(QStringLiteral("ja")));

    // A tap reopens the meeting and closes the sheet; the page shows the review from the event loop.
    QPointer<HistoryRow> tapped = standup;
    standup->click();
    // The row survives its own click; it is not deleted while its handler runs.
    EXPECT_TRUE(tapped); // nothing goes inside its own click
    // Reopening a stored meeting leaves the coordinator in ended, the state the review is shown
    // from.
    EXPECT_EQ(coordinator->state(), State::ended);
    EXPECT_FALSE(page->showingHistory());
    pump();
    flushDeletes();
    EXPECT_EQ(page->screen(), Screen::review);
    auto *review = screenAs<MeetingReviewView>();
    ASSERT_TRUE(review);
    EXPECT_EQ(review->titleLabel()->text(), QStringLiteral("<b>Standup</b>"));
    EXPECT_EQ(review->titleLabel()->textFormat(), Qt::PlainText);
    // The review's pill shows hours and minutes: 7325 s gives 2 h and 2 min, dropping the 5 s.
    EXPECT_EQ(review->durationPill()->text(), fillFormat(L("meeting.duration.h_m.format"), {QStringLiteral("2"), QStringLiteral("2")}));
    // A meeting reopened from the history carries no stop banner.
    EXPECT_FALSE(review->stopBanner());
    // One bubble per stored segment: three.
    EXPECT_EQ(review->timeline()->bubbles().size(), 3);

    // Done leaves the review from the event loop.
    click(review->doneButton());
    pump();
    // Done returns the coordinator to idle and the page to its home screen.
    EXPECT_EQ(coordinator->state(), State::idle);
    EXPECT_EQ(page->screen(), Screen::home);
}

TEST_F(HistoryReviewTest, AReloadWithTheSheetOpenRebuildsTheRowsWithoutACrash)
{
    appState->setUserId(userId);
    storeMeeting(QStringLiteral("One"), 60, 1);
    coordinator->reloadHistoryForCurrentUser();
    buildPage();
    MeetingHistoryView *sheet = openHistory();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows().size(), 1);
    // Guarded pointers watch the row and its document across the reload, to tell which of them
    // gets deleted.
    QPointer<HistoryRow> oldRow = sheet->rows().first();
    QPointer<MeetingDocument> oldDocument = oldRow->meeting();

    // A sign-in or sign-out reloads: new documents, the old ones deleted later.
    storeMeeting(QStringLiteral("Two"), 120, 2);
    // The reload creates new documents and schedules the old ones for deferred deletion, so the
    // flush below deletes them while the open sheet's rows still exist.
    coordinator->reloadHistoryForCurrentUser();
    flushDeletes(); // the old documents may go before the rows follow
    // The old document is gone while the old row still exists and now refers to no meeting.
    EXPECT_FALSE(oldDocument);
    ASSERT_TRUE(oldRow);
    // Tapping a row whose meeting was deleted leaves the coordinator idle and closes the sheet,
    // with no crash.
    oldRow->click(); // a meeting gone: the tap only closes the sheet
    EXPECT_EQ(coordinator->state(), State::idle);
    EXPECT_FALSE(page->showingHistory());
    pump();
    flushDeletes();

    // Reopened, the sheet lists both stored meetings.
    sheet = openHistory();
    ASSERT_TRUE(sheet);
    pump();
    EXPECT_EQ(sheet->rows().size(), 2);
    // A reload while the sheet is open rebuilds its rows over the new documents; each row's
    // meeting stays non-null after the deferred deletes.
    coordinator->reloadHistoryForCurrentUser();
    pump();
    flushDeletes();
    EXPECT_EQ(sheet->rows().size(), 2);
    for (HistoryRow *row : sheet->rows())
        EXPECT_TRUE(row->meeting());
}

TEST_F(HistoryReviewTest, ACloudMeetingIsFetchedOnceAndFillsTheReviewInPlace)
{
    // A fake meetings endpoint on the rig's backend. Its list holds one meeting with segmentCount
    // 2, but the list item itself carries no segments.
    fakes::FakeMeetingsApi cloud(backend, "access-cloud");
    testing_support::SignedInSession session(QStringLiteral("access-cloud"));
    appState->setUserId(userId);
    cloud.items = {QJsonObject{{QStringLiteral("id"), QStringLiteral("srv-1")},
                               {QStringLiteral("title"), QStringLiteral("Cloud <i>call</i>")},
                               {QStringLiteral("startedAt"), QStringLiteral("2026-03-01T09:00:00Z")},
                               {QStringLiteral("durationSeconds"), 7325},
                               {QStringLiteral("sourceLang"), QStringLiteral("zh")},
                               {QStringLiteral("targetLang"), QStringLiteral("en")},
                               {QStringLiteral("segmentCount"), 2}}};
    const QJsonArray turns{QJsonObject{{QStringLiteral("speaker"), QStringLiteral("1")}, {QStringLiteral("sourceText"), QStringLiteral("大家好")}},
                           QJsonObject{{QStringLiteral("speaker"), QStringLiteral("2")}, {QStringLiteral("sourceText"), QStringLiteral("Hello")}}};
    // The detail answer has a new title and two turns, and is delayed 150 ms so the review can be
    // seen empty before it fills.
    cloud.detailAnswer = fakes::ScriptedResponse::json(
                             200, QJsonObject{{QStringLiteral("id"), QStringLiteral("srv-1")},
                                              {QStringLiteral("title"), QStringLiteral("Cloud call, full")},
                                              {QStringLiteral("segments"), turns}})
                             .after(150ms);
    // Binding to the app state and the signed-in session loads the cloud list in the background;
    // the wait polls until its one item is in the history.
    coordinator->bind(appState.get(), session.get());
    ASSERT_TRUE(waitUntil([&] { return coordinator->history().size() == 1; }));
    buildPage();
    MeetingHistoryView *sheet = openHistory();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows().size(), 1);
    // With no segments fetched yet, the row shows 0 although the list reports 2.
    EXPECT_EQ(sheet->rows().first()->segmentsLabel()->text(), fillFormat(L("meeting.history.segments.format"), {QStringLiteral("0")}));
    sheet->rows().first()->click();
    pump();
    auto *review = screenAs<MeetingReviewView>();
    ASSERT_TRUE(review);
    // The review opens at once, with an empty timeline and 0 participants, before the delayed
    // detail arrives.
    EXPECT_TRUE(review->timeline()->showsEmptyState());
    EXPECT_EQ(review->participantsPill()->text(), fillFormat(L("meeting.review.participants.format"), {QStringLiteral("0")}));

    // Waits up to 5 s for the delayed detail to fill the timeline.
    ASSERT_TRUE(waitUntil([&] { return !review->timeline()->showsEmptyState(); }, 5s));
    pump();
    // The same review widget is updated; no new screen replaces it.
    EXPECT_EQ(screenAs<MeetingReviewView>(), review); // the same screen, filled in place
    // The detail's title replaces the title from the list.
    EXPECT_EQ(review->titleLabel()->text(), QStringLiteral("Cloud call, full"));
    EXPECT_EQ(review->timeline()->bubbles().size(), 2);
    EXPECT_NE(review->participantsPill()->text(), fillFormat(L("meeting.review.participants.format"), {QStringLiteral("0")}));
    // Exactly one detail request, for "srv-1", even after the extra pumps.
    EXPECT_EQ(cloud.detailRequests().size(), 1);
    EXPECT_TRUE(cloud.detailRequests().first().path.endsWith("api/meetings/srv-1"));
}

TEST_F(HistoryReviewTest, RealStopsShowTheirBannersOnceAndNoneAfterReopening)
{
    appState->setUserId(userId);
    buildPage();

    // The duration limit.
    startFromCard();
    // Together with the next second, the clock reaches 5395 s, which is 1 h 29 min 55 s; that last
    // second ends the meeting with the duration-limit banner.
    advance(std::chrono::seconds(5394), std::chrono::seconds(900));
    advance(1s);
    ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::ended; }, 10s));
    pump();
    auto *review = screenAs<MeetingReviewView>();
    ASSERT_TRUE(review && review->stopBanner());
    EXPECT_EQ(review->stopBanner()->findChild<QLabel *>(QStringLiteral("stopBannerTitle"))->text(), L("meeting.review.banner.max.title"));
    // The pill shows hours and minutes only: 5395 s gives 1 h and 29 min.
    EXPECT_EQ(review->durationPill()->text(), fillFormat(L("meeting.duration.h_m.format"), {QStringLiteral("1"), QStringLiteral("29")}));
    click(review->doneButton());
    pump();

    // Reopened from the history: no banner.
    MeetingHistoryView *sheet = openHistory();
    // The banner belongs to the live stop; the same meeting reopened from the history shows none.
    ASSERT_TRUE(sheet && !sheet->rows().isEmpty());
    sheet->rows().first()->click();
    pump();
    review = screenAs<MeetingReviewView>();
    ASSERT_TRUE(review);
    EXPECT_FALSE(review->stopBanner());
    click(review->doneButton());
    pump();

    // The quota.
    startFromCard();
    // runSync waits up to 10 s for the stop with the quota reason to complete.
    runSync(coordinator->stop(Reason::quotaExhausted()), 10s);
    pump();
    review = screenAs<MeetingReviewView>();
    ASSERT_TRUE(review && review->stopBanner());
    EXPECT_EQ(review->stopBanner()->findChild<QLabel *>(QStringLiteral("stopBannerTitle"))->text(), L("meeting.review.banner.quota.title"));
    click(review->doneButton());
    pump();

    // A recognition error.
    startFromCard();
    // Closing the recognition connection with code 1011 ends the meeting with the network banner.
    service.closeConnection(lastConnection(), 1011);
    ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::ended; }, 10s));
    pump();
    review = screenAs<MeetingReviewView>();
    ASSERT_TRUE(review && review->stopBanner());
    EXPECT_EQ(review->stopBanner()->findChild<QLabel *>(QStringLiteral("stopBannerTitle"))->text(), L("meeting.review.banner.network.title"));
    // The reason travels as a text key and is shown in the user's language.
    EXPECT_EQ(review->stopBannerDetail()->text(), L(coordinator->stopReason()->message));
    EXPECT_EQ(review->stopBannerDetail()->text(), L("meeting.error.reason.serviceClosedWithError"));

    // A user stop: no banner.
    click(review->doneButton());
    pump();
    startFromCard();
    // A stop from the control bar is the user's own and leaves no banner.
    click(screenAs<MeetingRunningView>()->controlBar()->stopButton());
    ASSERT_TRUE(waitUntil([&] { return coordinator->state() == State::ended; }, 10s));
    pump();
    review = screenAs<MeetingReviewView>();
    ASSERT_TRUE(review);
    EXPECT_FALSE(review->stopBanner());
}

TEST(MeetingHistorySheet, LeavesTheCardsRoundedCornersAndBorderToTheCard)
{
    // Rendered with DrawChildren only, without the window background, over a magenta fill: any
    // pixel the sheet leaves unpainted stays magenta.
    MeetingHistoryView sheet(nullptr, {});
    sheet.resize(MeetingHistoryView::preferredSize());
    const QColor vivid(255, 0, 255);
    QImage picture(sheet.size(), QImage::Format_ARGB32);
    picture.fill(vivid);
    sheet.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    const int right = picture.width() - 1;
    const int bottom = picture.height() - 1;
    // The four corners and the pixel at (1, 1) stay magenta: the sheet paints no rounded corner or
    // border of its own.
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom), QPoint(1, 1)})
        EXPECT_EQ(QColor(picture.pixel(corner)), vivid) << corner.x() << "," << corner.y();
    // The card's 1-pixel border shows along the edges; inside, the sheet's own surface.
    EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, 0)), vivid);
    // A point 30 px in and 10 px above the bottom lies inside and is painted with the theme's
    // surface colour.
    EXPECT_EQ(QColor(picture.pixel(30, picture.height() - 10)), Theme::surface());
}

TEST_F(HistoryReviewTest, ALongHistoryBuildsItsRowsAsTheyScrollIntoView)
{
    appState->setUserId(userId);
    // 300 meetings titled "Meeting 000" to "Meeting 299", lasting 60 to 359 s, with 0 to 3
    // segments in turn.
    for (int i = 0; i < 300; ++i)
        storeMeeting(QStringLiteral("Meeting %1").arg(i, 3, 10, QLatin1Char('0')), 60 + i, i % 4);
    coordinator->reloadHistoryForCurrentUser();
    buildPage();
    MeetingHistoryView *sheet = openHistory();
    ASSERT_TRUE(sheet);
    pump();
    const QList<MeetingDocument *> history = coordinator->history();
    ASSERT_EQ(history.size(), 300);
    // Only rows near the viewport are built: more than 3 and fewer than 60 of the 300.
    EXPECT_GT(sheet->rows().size(), 3);
    EXPECT_LT(sheet->rows().size(), 60);
    // The top row belongs to the coordinator's first history entry.
    ASSERT_EQ(sheet->rows().first()->meeting(), history.first());

    // What assistive technology reads: the rows in view, not the rest.
    const auto accessibleTexts = [&] {
        QStringList texts;
        // Walks the accessible tree depth first from the scroll area, stopping below depth 30, and
        // collects every name.
        std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
            if (!node || depth > 30)
                return;
            texts << node->text(QAccessible::Name);
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(sheet->scrollArea()), 0);
        return texts.join(QLatin1Char('\n'));
    };
    EXPECT_TRUE(accessibleTexts().contains(history.first()->title()));
    // The last meeting has no built row, so its title is absent from the accessible names.
    EXPECT_FALSE(accessibleTexts().contains(history.last()->title()));

    // To the end: the last row is built and in view, the first ones are gone.
    QScrollBar *bar = sheet->scrollArea()->verticalScrollBar();
    // Scrolling to the end builds the rows there; after deferred deletes, the top rows are gone.
    bar->setValue(bar->maximum());
    pump();
    flushDeletes();
    HistoryRow *last = sheet->rows().last();
    ASSERT_EQ(last->meeting(), history.last());
    // The last row's rectangle in viewport coordinates must lie wholly inside the viewport.
    const QRect inViewport(last->mapTo(sheet->scrollArea()->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(sheet->scrollArea()->viewport()->rect().contains(inViewport));
    EXPECT_NE(sheet->rows().first()->meeting(), history.first());
    EXPECT_TRUE(accessibleTexts().contains(history.last()->title()));

    // A meeting far above changes meanwhile; scrolled back to, its row shows it.
    history.first()->setTitle(QStringLiteral("Renamed while out of view"));
    // scrollToMeeting returns true when it finds the meeting; the rebuilt top row must show the
    // new title, not the one read when that row was first built.
    ASSERT_TRUE(sheet->scrollToMeeting(history.first()));
    pump();
    ASSERT_EQ(sheet->rows().first()->meeting(), history.first());
    EXPECT_EQ(sheet->rows().first()->titleLabel()->text(), QStringLiteral("Renamed while out of view"));

    // A row of the end opens its meeting.
    ASSERT_TRUE(sheet->scrollToMeeting(history.at(290)));
    pump();
    HistoryRow *row = nullptr;
    for (HistoryRow *candidate : sheet->rows())
        if (candidate->meeting() == history.at(290))
            row = candidate;
    ASSERT_TRUE(row);
    // A click 20 px in from the row's right edge, halfway down, opens the meeting.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 20, row->height() / 2));
    pump();
    // The coordinator's current meeting becomes entry 290 and the page shows its review.
    EXPECT_EQ(coordinator->currentMeeting(), history.at(290));
    EXPECT_EQ(page->screen(), Screen::review);
}

TEST_F(HistoryReviewTest, ALongTitleIsCutAndTheChevronStaysInside)
{
    appState->setUserId(userId);
    // The phrase repeated eight times and trimmed gives a title far wider than a row.
    const QString title = QStringLiteral("Quarterly planning with every team lead ").repeated(8).trimmed();
    storeMeeting(title, 125, 2);
    storeMeeting(QStringLiteral("Retro"), 60, 1);
    coordinator->reloadHistoryForCurrentUser();
    buildPage();
    MeetingHistoryView *sheet = openHistory();
    ASSERT_TRUE(sheet);
    pump();
    ASSERT_EQ(sheet->rows().size(), 2);
    const int columnWidth = sheet->column()->width();
    for (HistoryRow *row : sheet->rows()) {
        const bool isLong = row->meeting()->title() == title;
        EXPECT_LE(row->width(), columnWidth) << isLong;
        EXPECT_LE(row->mapTo(sheet, QPoint(row->width(), 0)).x(), sheet->width()) << isLong;
        // The chevron, the rightmost child, keeps its 16 points inside the row's edge.
        QWidget *chevron = nullptr;
        // The chevron is taken as the direct child with the largest right edge.
        for (QWidget *child : row->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (!chevron || child->geometry().right() > chevron->geometry().right())
                chevron = child;
        ASSERT_TRUE(chevron);
        // geometry().right() is width - 1 based, so at most width - 16 leaves the chevron 16
        // points or more from the edge.
        EXPECT_LE(chevron->geometry().right(), row->width() - 16) << isLong;
        EXPECT_EQ(row->titleLabel()->text(), row->meeting()->title());
        // Only the long title is elided; "Retro" fits.
        EXPECT_EQ(row->titleLabel()->isElided(), isLong);
        // The title ends no further right than where the chevron starts.
        EXPECT_LE(row->titleLabel()->geometry().right(), chevron->geometry().left()) << isLong;
    }
    // Equal heights show that eliding, not wrapping, handles the long title.
    EXPECT_EQ(sheet->rows().at(0)->height(), sheet->rows().at(1)->height());
}

TEST_F(HistoryReviewTest, TheSheetKeepsItsRoundedBottomCornersWithAFullList)
{
    // The bottom corner pixels of the sheet's card, just inside its bounds: the rounded corner
    // leaves what lies behind the card (the dimmed window and the card's shadow) uncovered there,
    // as the empty sheet does; a list that fills its viewport would square them with the fill.
    const auto distance = [](const QColor &a, const QColor &b) {
        // Sum of the absolute RGB channel differences: 0 for equal colours, at most 765.
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
    };
    struct Corners {
        QColor left, right, fill;
    };
    // Grabs the whole window and reads the card's bottom-left and bottom-right pixels one in from
    // its corners, and a fill pixel at its centre 4 above the bottom. Returns invalid colours when
    // no sheet or card exists.
    const auto corners = [&]() -> Corners {
        MeetingHistoryView *sheet = qobject_cast<MeetingHistoryView *>(page->historySheet());
        QWidget *card = sheet ? host->cardOf(sheet) : nullptr;
        if (!card)
            return {};
        pump();
        // grab() paints the whole window, so what lies behind the card shows through at the
        // rounded corners.
        const QImage picture = window->grab().toImage();
        const QRect box(card->mapTo(window.get(), QPoint(0, 0)), card->size());
        return {picture.pixelColor(box.left() + 1, box.bottom() - 1), picture.pixelColor(box.right() - 1, box.bottom() - 1),
                picture.pixelColor(box.center().x(), box.bottom() - 4)};
    };

    appState->setUserId(userId);
    coordinator->reloadHistoryForCurrentUser();
    buildPage();
    ASSERT_TRUE(openHistory());
    const Corners empty = corners();
    ASSERT_TRUE(empty.fill.isValid());
    // In the empty sheet the corner differs from the fill by more than 40, which shows the corner
    // is rounded.
    EXPECT_GT(distance(empty.left, empty.fill), 40) << "the empty sheet's corner is rounded";
    // Closes the page so the next build opens a fresh one over the 40 stored meetings.
    closePage();

    for (int i = 0; i < 40; ++i)
        storeMeeting(QStringLiteral("Meeting %1").arg(i), 60 + i, 1);
    coordinator->reloadHistoryForCurrentUser();
    buildPage();
    MeetingHistoryView *sheet = openHistory();
    ASSERT_TRUE(sheet);
    ASSERT_FALSE(sheet->showsEmptyState());
    QScrollBar *bar = sheet->scrollArea()->verticalScrollBar();
    // At each scroll position both bottom corners must stay within 12 of the empty sheet's, so the
    // full list has not squared them.
    const auto check = [&](const char *state) {
        const Corners full = corners();
        EXPECT_LT(distance(full.left, empty.left), 12) << state << ": bottom left " << full.left.name().toStdString() << ", empty "
                                                       << empty.left.name().toStdString();
        EXPECT_LT(distance(full.right, empty.right), 12) << state << ": bottom right " << full.right.name().toStdString()
                                                         << ", empty " << empty.right.name().toStdString();
    };
    check("a full list at its top");
    // The 40 rows must overflow the viewport, or the scroll positions checked below would all be
    // the same.
    ASSERT_GT(bar->maximum(), 0) << "the list scrolls";
    bar->setValue(bar->maximum() / 2);
    check("a full list half way");
    bar->setValue(bar->maximum());
    check("a full list at its end");
}

} // namespace
