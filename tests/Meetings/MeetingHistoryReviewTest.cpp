/*
 * Integration tests for how the meeting coordinator builds its history from local files and a fake
 * cloud meetings API, fetches meeting detail for review, and uploads finished meetings. Each test
 * stores meetings on disk, scripts the fake API's list, detail and upload answers, then calls bind
 * to start the coordinator against a signed-in or signed-out session. Most checks poll with
 * waitUntil, because list, detail and upload replies arrive asynchronously on the event loop.
 * Assertions cover the resulting history, the requests the fake recorded, the files in the user's
 * store folder, and the debug log.
 */
#include "Utilities/AppNotifications.h"
#include "App/AppState.h"
#include "support/WiredAppState.h"
#include "Core/MeetingCoordinator.h"
#include "Core/MeetingHistorySync.h"
#include "Core/MeetingStore.h"
#include "Meetings/MeetingTestSupport.h"
#include "Models/MeetingDocument.h"
#include "Models/MeetingSegment.h"
#include "Models/Participant.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Utilities/L10n.h"
#include "fakes/FakeMeetingsApi.h"
#include "fakes/FakeProductBackend.h"
#include "support/RunSync.h"
#include "support/SignedInSession.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace meeting_tests;
using testing_support::SignedInSession;
using testing_support::waitUntil;

// Lets tests call the coordinator's cloud upload and its state setter directly, without running a
// live meeting to reach those paths.
class MeetingCoordinatorTestPeer {
public:
    static void upload(MeetingCoordinator &c, MeetingDocument *meeting, const QString &userId)
    {
        c.m_cloud->uploadIfPossible(meeting, userId);
    }
    static void setState(MeetingCoordinator &c, MeetingCoordinator::State state) { c.setState(state); }
};

namespace {

// Builds one list entry as the fake list endpoint returns it. Duration, languages, segment count
// and preview are fixed, so only id, title and start time differ between entries.
QJsonObject listItem(const QString &id, const QString &title, const char *startedAt)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("startedAt"), QString::fromLatin1(startedAt)},
            {QStringLiteral("durationSeconds"), 60},
            {QStringLiteral("sourceLang"), QStringLiteral("zh")},
            {QStringLiteral("targetLang"), QStringLiteral("en")},
            {QStringLiteral("segmentCount"), 2},
            {QStringLiteral("previewText"), QStringLiteral("…")}};
}

// Fixture holding the fake backend and API, a session, per-test defaults in a temporary folder,
// and one coordinator that is not yet bound.
class MeetingHistoryReview : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The static counter keeps its value across tests in the process, so each test gets its
        // own user id and therefore its own store folder, free of files left by earlier tests.
        static int counter = 0;
        userId = QStringLiteral("history-user-%1").arg(++counter);
        api = std::make_unique<fakes::FakeMeetingsApi>(backend, "access-1");
        session = std::make_unique<SignedInSession>(QStringLiteral("access-1"));
        defaults = std::make_unique<UserDefaults>(scratch.path() + QStringLiteral("/defaults.json"));
        appState = std::make_unique<testing_support::WiredAppState>(*defaults);
        appState->setUserId(userId);
        // Shortened to 300 ms so the inline-error auto-clear test finishes quickly; that test
        // asserts at least 290 ms elapse.
        coordinator.setErrorAutoClearDelayForTesting(std::chrono::milliseconds(300));
    }

    // Tests call this only after scripting the fakes and storing local files, because binding
    // shows the local history at once and, when signed in, starts the cloud list fetch.
    void bind() { coordinator.bind(appState.get(), session->get()); }

    // Reads the current userId. Tests that switch to the anonymous user reassign userId, which
    // also redirects this count.
    int fileCount() const { return jsonFilesIn(MeetingStore::userFolder(userId)).size(); }

    QStringList historyTitles() const
    {
        QStringList titles;
        for (const MeetingDocument *d : coordinator.history())
            titles << d->title();
        return titles;
    }

    // A meeting stored locally for the user before the coordinator starts.
    QUuid storeLocal(const QString &title, const QDateTime &startedAt, std::optional<QString> serverId = std::nullopt,
                     bool withSegment = false)
    {
        MeetingDocument doc(QStringLiteral("en"));
        doc.setTitle(title);
        doc.setStartedAt(startedAt);
        doc.setServerId(serverId);
        if (withSegment) {
            doc.participant(QStringLiteral("1"));
            doc.appendSegment(new MeetingSegment(QStringLiteral("1"), QStringLiteral("en"), QStringLiteral("hello"),
                                                 1000, 2000, true));
        }
        MeetingStore::save(doc, userId);
        return doc.id();
    }

    bool cloudListArrived(int count)
    {
        return waitUntil([&] { return coordinator.history().size() == count && api->listRequests().size() >= 1; });
    }

    // Members are destroyed in reverse order, so the coordinator goes first, before the app state
    // and session it was bound to. The API is destroyed before the backend it was built on, and
    // the defaults before the scratch folder that holds their file.
    QString userId;
    fakes::FakeProductBackend backend;
    std::unique_ptr<fakes::FakeMeetingsApi> api;
    std::unique_ptr<SignedInSession> session;
    QTemporaryDir scratch;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppState> appState;
    MeetingCoordinator coordinator;
};

// Shows that the cloud list replaces the history in the server's order, not sorted by start time.
// Every listed meeting gets a local file, and the local-only meeting's file stays on disk.
TEST_F(MeetingHistoryReview, SignedInTheCloudListBecomesTheHistoryInListOrderAndIsSaved)
{
    storeLocal(QStringLiteral("local only"), QDateTime::currentDateTimeUtc());
    // Start times use three ISO forms: fractional seconds with Z, plain Z, and a +08:00 offset.
    // This checks that the parser accepts each form.
    api->items = {listItem(QStringLiteral("s-2"), QStringLiteral("Second"), "2025-03-02T09:00:00.000Z"),
                  listItem(QStringLiteral("s-9"), QStringLiteral("Ninth"), "2025-03-09T09:00:00Z"),
                  listItem(QStringLiteral("s-1"), QStringLiteral("First"), "2025-03-01T09:00:00+08:00")};
    bind();
    // Right after bind, before the list reply arrives, the history is just the locally stored
    // meeting.
    EXPECT_EQ(historyTitles(), QStringList{QStringLiteral("local only")}); // the local list at once

    ASSERT_TRUE(waitUntil([&] { return historyTitles().size() == 3; }));
    EXPECT_EQ(historyTitles(), (QStringList{QStringLiteral("Second"), QStringLiteral("Ninth"), QStringLiteral("First")}));
    ASSERT_EQ(api->listRequests().size(), 1);
    const fakes::RecordedRequest list = api->listRequests().front();
    // Only the first page is requested, with a limit of 50.
    EXPECT_EQ(list.query, QByteArray("page=1&limit=50"));
    EXPECT_EQ(list.header("Authorization"), QByteArray("Bearer access-1"));
    EXPECT_EQ(coordinator.history().at(0)->serverId(), QStringLiteral("s-2"));
    // The third item's 09:00 at +08:00 must become 01:00 UTC.
    EXPECT_EQ(coordinator.history().at(2)->startedAt(), QDateTime::fromString(QStringLiteral("2025-03-01T01:00:00Z"), Qt::ISODate));
    EXPECT_EQ(fileCount(), 4); // three cloud meetings beside the local one

    // Reloads find the cloud meetings among the files and keep one file each.
    const QUuid firstId = coordinator.history().at(0)->id();
    // Every reload sends a new list request, so after reload i the count is i + 2, counting the
    // request made at bind. The second wait makes sure the list has been applied before the next
    // loop.
    for (int i = 0; i < 2; ++i) {
        coordinator.reloadHistoryForCurrentUser();
        ASSERT_TRUE(waitUntil([&] { return api->listRequests().size() == i + 2 && historyTitles().size() == 3; }));
        ASSERT_TRUE(waitUntil([&] { return historyTitles().front() == QStringLiteral("Second"); }));
    }
    // Still four files and the same document id, so reloads matched the cloud items to their saved
    // files by server id instead of writing duplicates.
    EXPECT_EQ(fileCount(), 4);
    EXPECT_EQ(coordinator.history().at(0)->id(), firstId);
}

// The fake's items are left unset here, so the list comes back empty. The history then becomes
// empty, but the local file is not deleted.
TEST_F(MeetingHistoryReview, AnEmptyCloudListEmptiesTheHistory)
{
    storeLocal(QStringLiteral("local"), QDateTime::currentDateTimeUtc());
    bind();
    ASSERT_EQ(coordinator.history().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return coordinator.history().isEmpty(); }));
    EXPECT_EQ(fileCount(), 1);
}

TEST_F(MeetingHistoryReview, AFailingListKeepsTheLocalFilesAndLogs)
{
    // Start times 600 seconds apart. The expected history puts "newer" first, so the local history
    // is ordered newest first.
    storeLocal(QStringLiteral("older"), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    storeLocal(QStringLiteral("newer"), QDateTime::fromSecsSinceEpoch(1700000600, Qt::UTC));
    const qsizetype logBefore = debugLogText().size();

    struct Case {
        const char *what;
        fakes::ScriptedResponse answer;
        QString logged;
    };
    const Case cases[] = {
        {"server error", fakes::ScriptedResponse::json(500, QJsonObject{}), QStringLiteral("Network error (500).")},
        {"refusal with a body",
         fakes::ScriptedResponse::json(403, QJsonObject{{QStringLiteral("error"), QStringLiteral("secret-code")},
                                                        {QStringLiteral("detail"), QStringLiteral("secret-detail")}}),
         QStringLiteral("Network error (403).")},
        {"missing total", fakes::ScriptedResponse::json(200, QJsonObject{{QStringLiteral("items"), QJsonArray{}}}),
         QStringLiteral("The data couldn't be read because it isn't in the correct format.")},
    };
    // The same coordinator is rebound for each case, and the log keeps growing. &c - cases is the
    // case index (0, 1, 2), so case n waits for the (n + 1)th failure line.
    for (const Case &c : cases) {
        api->listAnswer = c.answer;
        const qsizetype before = api->listRequests().size();
        bind();
        // Counting lines since logBefore ignores failures logged by earlier tests.
        ASSERT_TRUE(waitUntil([&] { return debugLogSince(logBefore).count(QStringLiteral("cloud history fetch failed")) == int(&c - cases) + 1; }))
            << c.what;
        EXPECT_EQ(api->listRequests().size(), before + 1);
        // After each failure the local snapshot stays in place, newest first.
        EXPECT_EQ(historyTitles(), (QStringList{QStringLiteral("newer"), QStringLiteral("older")})) << c.what;
        EXPECT_TRUE(debugLogSince(logBefore).contains(
            QStringLiteral("MeetingCoordinator: cloud history fetch failed (%1) — keeping local snapshot").arg(c.logged)))
            << c.what;
    }
    EXPECT_EQ(fileCount(), 2);
    // The lines name the failure only: no address, no body, no token.
    for (const QString &secret : {QStringLiteral("127.0.0.1"), QStringLiteral("api/meetings"),
                                  QStringLiteral("secret-"), QStringLiteral("access-1")})
        EXPECT_FALSE(debugLogSince(logBefore).contains(secret)) << secret.toStdString();
}

// A signed-out coordinator shows stored meetings and sends nothing. Even a meeting with a server
// id is neither uploaded nor fetched for review.
TEST_F(MeetingHistoryReview, NotSignedInShowsTheStoredMeetingsWithoutARequest)
{
    storeLocal(QStringLiteral("mine"), QDateTime::currentDateTimeUtc());
    session->signOut();
    bind();
    EXPECT_EQ(historyTitles(), QStringList{QStringLiteral("mine")});
    // A short wait lets any queued request reach the backend before asserting that none was made.
    QTest::qWait(50);
    EXPECT_TRUE(backend.requests().isEmpty());

    MeetingDocument *meeting = coordinator.history().front();
    meeting->setServerId(QStringLiteral("s-x"));
    MeetingCoordinatorTestPeer::upload(coordinator, meeting, userId);
    coordinator.openForReview(meeting);
    QTest::qWait(50);
    EXPECT_TRUE(backend.requests().isEmpty());
}

// The list reply is held back 300 ms so the user can change while it is in flight. The late reply
// must not change the new user's history or write files into either folder.
TEST_F(MeetingHistoryReview, AListThatArrivesAfterTheUserChangedIsDropped)
{
    storeLocal(QStringLiteral("first user's"), QDateTime::currentDateTimeUtc());
    api->items = {listItem(QStringLiteral("s-1"), QStringLiteral("Cloud"), "2025-03-01T09:00:00Z")};
    api->listAnswer = fakes::ScriptedResponse::json(
        200, QJsonObject{{QStringLiteral("items"), QJsonArray{api->items.front()}}, {QStringLiteral("total"), 1},
                         {QStringLiteral("page"), 1}, {QStringLiteral("limit"), 50}}).after(std::chrono::milliseconds(300));
    bind();
    const QString firstUser = userId;
    // The anonymous folder is shared across tests, unlike the per-test user ids, so the test
    // counts its files before adding one.
    const int anonymousFilesBefore = jsonFilesIn(MeetingStore::userFolder(AppState::anonymousUserId())).size();

    // Sign-out: the session no longer holds tokens, the anonymous user's files show.
    session->signOut();
    appState->setUserId(std::nullopt);
    // From here on, storeLocal and fileCount use the anonymous user's folder.
    userId = AppState::anonymousUserId();
    storeLocal(QStringLiteral("anonymous"), QDateTime::currentDateTimeUtc());
    NotificationCenter::defaultCenter().post(talwenUserSignedOut);
    QCoreApplication::processEvents();
    // Before observeAuthLifecycle, a sign-out notification has no effect on the history.
    EXPECT_EQ(historyTitles(), QStringList{QStringLiteral("first user's")}); // not observing yet
    coordinator.observeAuthLifecycle();
    NotificationCenter::defaultCenter().post(talwenUserSignedOut);
    ASSERT_TRUE(waitUntil([&] { return historyTitles() == QStringList{QStringLiteral("anonymous")}; }));

    // The delayed request has been sent. Waiting 500 ms, longer than the 300 ms delay, lets its
    // reply arrive before checking it was dropped.
    ASSERT_TRUE(waitUntil([&] { return api->listRequests().size() == 1; }));
    QTest::qWait(500);
    EXPECT_EQ(historyTitles(), QStringList{QStringLiteral("anonymous")});
    // The first user's folder still holds only its local meeting; the late cloud item was not
    // saved there.
    EXPECT_EQ(jsonFilesIn(MeetingStore::userFolder(firstUser)).size(), 1);
    EXPECT_EQ(fileCount(), anonymousFilesBefore + 1);
}

// Signed out at bind, so the history starts empty. Only the sign-in notification, through the
// observer, triggers the cloud load.
TEST_F(MeetingHistoryReview, SignInReloadsTheHistoryThroughTheObserver)
{
    api->items = {listItem(QStringLiteral("s-1"), QStringLiteral("Cloud"), "2025-03-01T09:00:00Z")};
    session->signOut();
    bind();
    coordinator.observeAuthLifecycle();
    EXPECT_TRUE(coordinator.history().isEmpty());
    session->signIn(QStringLiteral("access-1"));
    NotificationCenter::defaultCenter().post(talwenUserSignedIn);
    ASSERT_TRUE(waitUntil([&] { return historyTitles() == QStringList{QStringLiteral("Cloud")}; }));
}

// Review of a cloud meeting whose id holds a slash and a space. One detail request fills the
// document's turns in place, saves it to its existing file, and later reloads serve the turns from
// disk.
TEST_F(MeetingHistoryReview, ReviewingACloudMeetingFetchesItsDetailOnceHydratesAndSaves)
{
    api->items = {listItem(QStringLiteral("a/b c"), QStringLiteral("Cloud"), "2025-03-01T09:00:00Z")};
    api->details.insert(QStringLiteral("a/b c"),
                        QJsonObject{{QStringLiteral("id"), QStringLiteral("a/b c")},
                                    {QStringLiteral("title"), QStringLiteral("Cloud, detailed")},
                                    {QStringLiteral("targetLang"), QStringLiteral("en")},
                                    {QStringLiteral("segments"),
                                     QJsonArray{QJsonObject{{QStringLiteral("speaker"), QStringLiteral("我")},
                                                            {QStringLiteral("sourceText"), QStringLiteral("你好")},
                                                            {QStringLiteral("translatedText"), QStringLiteral("Hello")},
                                                            {QStringLiteral("ts"), 3}},
                                                QJsonObject{{QStringLiteral("speaker"), QStringLiteral("B")},
                                                            {QStringLiteral("sourceText"), QStringLiteral("Hi")},
                                                            {QStringLiteral("language"), QStringLiteral("EN")},
                                                            {QStringLiteral("ts"), QJsonValue::Null}}}}});
    bind();
    ASSERT_TRUE(waitUntil([&] { return historyTitles() == QStringList{QStringLiteral("Cloud")}; }));
    MeetingDocument *meeting = coordinator.history().front();
    QSignalSpy stateChanges(&coordinator, &MeetingCoordinator::stateChanged);

    // Opening a review switches to ended straight away, with no stop reason, and does not wait for
    // the detail.
    coordinator.openForReview(meeting);
    EXPECT_EQ(coordinator.state(), MeetingCoordinator::State::ended);
    EXPECT_EQ(coordinator.currentMeeting(), meeting);
    EXPECT_FALSE(coordinator.stopReason().has_value());
    coordinator.dismissReview();
    EXPECT_EQ(coordinator.state(), MeetingCoordinator::State::idle);
    EXPECT_EQ(coordinator.currentMeeting(), nullptr);
    // Reopening while the first detail request is still pending must not send a second request;
    // the count of one is checked below.
    coordinator.openForReview(meeting); // while the first fetch is on its way

    ASSERT_TRUE(waitUntil([&] { return meeting->segments().size() == 2; }));
    QTest::qWait(50);
    ASSERT_EQ(api->detailRequests().size(), 1);
    // The id is percent-encoded into a single path segment: "/" becomes %2F and the space becomes
    // %20.
    EXPECT_EQ(api->detailRequests().front().target, QByteArray("/api/meetings/a%2Fb%20c"));
    EXPECT_EQ(api->detailRequests().front().header("Authorization"), QByteArray("Bearer access-1"));
    EXPECT_EQ(meeting->title(), QStringLiteral("Cloud, detailed"));
    // The first segment's speaker value becomes the participant's custom label.
    EXPECT_EQ(meeting->participants().front()->customLabel(), QStringLiteral("我"));
    // ts is in seconds: 3 becomes a start of 3000 ms. The second segment's null ts and missing
    // translatedText are accepted, and the translation is left empty.
    EXPECT_EQ(meeting->segments().at(0)->startMs(), 3000);
    EXPECT_EQ(meeting->segments().at(1)->translatedText(), QString());

    const QList<MeetingDocument *> stored = MeetingStore::loadAll(userId);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front()->id(), meeting->id());
    EXPECT_EQ(stored.front()->segments().size(), 2);
    EXPECT_EQ(stored.front()->serverId(), QStringLiteral("a/b c"));
    qDeleteAll(stored);

    // Turns now loaded: reopening asks nothing, and a reload keeps them on the same document.
    coordinator.dismissReview();
    coordinator.openForReview(meeting);
    coordinator.dismissReview();
    const QUuid id = meeting->id();
    // Reload replaces the history with new document objects. The turns survive because they were
    // saved to the file, not just held in memory.
    coordinator.reloadHistoryForCurrentUser(); // the history's documents are new objects from here on
    ASSERT_TRUE(waitUntil([&] { return api->listRequests().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return coordinator.history().size() == 1 && coordinator.history().front()->segments().size() == 2; }));
    EXPECT_EQ(coordinator.history().front()->id(), id);
    // Still one detail request: the reloaded document already has turns, so review has nothing to
    // fetch.
    EXPECT_EQ(api->detailRequests().size(), 1);
    EXPECT_EQ(fileCount(), 1);
}

// A failed detail request sets the localized inline error, which clears itself after the shortened
// delay. The failure is not logged, and opening the meeting again retries.
TEST_F(MeetingHistoryReview, AFailedDetailShowsTheInlineErrorUntilTheAutoClear)
{
    api->items = {listItem(QStringLiteral("s-1"), QStringLiteral("Cloud"), "2025-03-01T09:00:00Z")};
    api->detailAnswer = fakes::ScriptedResponse::json(500, QJsonObject{});
    bind();
    ASSERT_TRUE(waitUntil([&] { return historyTitles() == QStringList{QStringLiteral("Cloud")}; }));
    MeetingDocument *meeting = coordinator.history().front();
    const qsizetype logBefore = debugLogText().size();

    QElapsedTimer clock;
    coordinator.openForReview(meeting);
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return coordinator.inlineError().has_value(); }));
    EXPECT_EQ(coordinator.inlineError(), L("meeting.error.fetch_detail"));
    ASSERT_TRUE(waitUntil([&] { return !coordinator.inlineError().has_value(); }));
    // 290 rather than 300 leaves room for timer imprecision.
    EXPECT_GE(clock.elapsed(), 290); // the auto-clear delay, shortened for the test
    EXPECT_TRUE(meeting->segments().isEmpty());
    EXPECT_FALSE(debugLogSince(logBefore).contains(QStringLiteral("MeetingCoordinator")));

    // Opening again tries again.
    coordinator.dismissReview();
    // With the scripted failure cleared, the fake answers from its details map.
    api->detailAnswer.reset();
    api->details.insert(QStringLiteral("s-1"), QJsonObject{{QStringLiteral("id"), QStringLiteral("s-1")},
                                                          {QStringLiteral("segments"), QJsonArray{QJsonObject{{QStringLiteral("sourceText"), QStringLiteral("x")}}}}});
    coordinator.openForReview(meeting);
    ASSERT_TRUE(waitUntil([&] { return meeting->segments().size() == 1; }));
    EXPECT_EQ(api->detailRequests().size(), 2);
}

// The list fails, so the history is the three local meetings, newest first: index 0 "odd id", 1
// "never uploaded", 2 "has turns".
TEST_F(MeetingHistoryReview, ReviewMakesNoRequestForLocalMeetingsOrUnsafeIds)
{
    storeLocal(QStringLiteral("has turns"), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), QStringLiteral("s-1"), true);
    storeLocal(QStringLiteral("never uploaded"), QDateTime::fromSecsSinceEpoch(1700000001, Qt::UTC));
    storeLocal(QStringLiteral("odd id"), QDateTime::fromSecsSinceEpoch(1700000002, Qt::UTC), QStringLiteral(".."));
    api->listAnswer = fakes::ScriptedResponse::json(503, QJsonObject{});
    bind();
    ASSERT_TRUE(waitUntil([&] { return api->listRequests().size() == 1; }));
    ASSERT_EQ(coordinator.history().size(), 3);

    // Index 2 already has a segment and index 1 has no server id, so neither review makes a detail
    // request or sets an error.
    for (int i : {2, 1}) {
        coordinator.openForReview(coordinator.history().at(i));
        coordinator.dismissReview();
    }
    QTest::qWait(50);
    EXPECT_TRUE(api->detailRequests().isEmpty());
    EXPECT_FALSE(coordinator.inlineError().has_value());

    // An id that cannot stay one path segment is never sent; the review reports the failure.
    coordinator.openForReview(coordinator.history().at(0));
    ASSERT_TRUE(waitUntil([&] { return coordinator.inlineError().has_value(); }));
    EXPECT_TRUE(api->detailRequests().isEmpty());
    EXPECT_EQ(backend.requests().size(), 1);
}

// Review opens only from idle and dismissal only acts from ended. Calls made in active or paused
// change neither the state nor the current meeting.
TEST_F(MeetingHistoryReview, ReviewOnlyFromIdleAndDismissOnlyFromEnded)
{
    storeLocal(QStringLiteral("one"), QDateTime::currentDateTimeUtc());
    session->signOut();
    bind();
    MeetingDocument *meeting = coordinator.history().front();

    coordinator.dismissReview();
    EXPECT_EQ(coordinator.state(), MeetingCoordinator::State::idle);
    for (auto state : {MeetingCoordinator::State::active, MeetingCoordinator::State::paused}) {
        MeetingCoordinatorTestPeer::setState(coordinator, state);
        coordinator.openForReview(meeting);
        EXPECT_EQ(coordinator.currentMeeting(), nullptr);
        coordinator.dismissReview();
        EXPECT_EQ(coordinator.state(), state);
    }
    MeetingCoordinatorTestPeer::setState(coordinator, MeetingCoordinator::State::idle);
    coordinator.openForReview(meeting);
    MeetingDocument other(QStringLiteral("en"));
    // A second review request while one is open is ignored; the first meeting stays current.
    coordinator.openForReview(&other); // already reviewing
    EXPECT_EQ(coordinator.currentMeeting(), meeting);
}

// An upload stores the returned server id and saves the file once. Getting the same id back again
// writes nothing, and a failed upload only logs.
TEST_F(MeetingHistoryReview, UploadWritesTheServerIdOnce)
{
    // The list fails so that a cloud list cannot replace the history while the upload is under
    // test.
    api->listAnswer = fakes::ScriptedResponse::json(503, QJsonObject{});
    bind();
    auto *meeting = new MeetingDocument(QStringLiteral("en"));
    meeting->setTitle(QStringLiteral("Just ended"));
    meeting->setEndedAt(meeting->startedAt().addSecs(90));
    meeting->setDurationSeconds(90);
    meeting->participant(QStringLiteral("1"))->setRole(ParticipantRole::me);
    meeting->appendSegment(new MeetingSegment(QStringLiteral("1"), QStringLiteral("zh"), QStringLiteral("你好"), 2500, 3000, true));
    MeetingStore::save(*meeting, userId);
    // Saved before ownership is taken; the unique_ptr frees the document at the end of the test.
    std::unique_ptr<MeetingDocument> owner(meeting);

    qsizetype logBefore = debugLogText().size();
    MeetingCoordinatorTestPeer::upload(coordinator, meeting, userId);
    ASSERT_TRUE(waitUntil([&] { return meeting->serverId().has_value(); }));
    EXPECT_EQ(meeting->serverId(), QStringLiteral("srv-1"));
    ASSERT_EQ(api->uploads.size(), 1);
    const QJsonObject body = api->uploads.front();
    EXPECT_EQ(body.value(QStringLiteral("title")).toString(), QStringLiteral("Just ended"));
    // The participant with role me is sent under the speaker label checked here, not under its
    // participant id "1".
    EXPECT_EQ(body.value(QStringLiteral("segments")).toArray().at(0).toObject().value(QStringLiteral("speaker")).toString(),
              QStringLiteral("我"));
    EXPECT_EQ(api->uploadRequests().front().header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(api->uploadRequests().front().header("Authorization"), QByteArray("Bearer access-1"));
    ASSERT_TRUE(waitUntil([&] { return debugLogSince(logBefore).contains(QStringLiteral("MeetingStore: saved")); }));
    // Exactly one save line for this meeting's id follows the server id being set.
    EXPECT_EQ(debugLogSince(logBefore).count(QStringLiteral("MeetingStore: saved ") + uuidText(meeting->id())), 1);
    const QList<MeetingDocument *> stored = MeetingStore::loadAll(userId);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front()->serverId(), QStringLiteral("srv-1"));
    qDeleteAll(stored);

    // The same id again: nothing to write.
    api->nextUploadNumber = 1;
    logBefore = debugLogText().size();
    MeetingCoordinatorTestPeer::upload(coordinator, meeting, userId);
    ASSERT_TRUE(waitUntil([&] { return api->uploads.size() == 2; }));
    QTest::qWait(50);
    EXPECT_FALSE(debugLogSince(logBefore).contains(QStringLiteral("MeetingStore: saved")));

    // A failed upload is logged and leaves the meeting as it was.
    api->uploadAnswer = fakes::ScriptedResponse::json(500, QJsonObject{});
    logBefore = debugLogText().size();
    MeetingCoordinatorTestPeer::upload(coordinator, meeting, userId);
    ASSERT_TRUE(waitUntil([&] { return debugLogSince(logBefore).contains(QStringLiteral("cloud upload failed")); }));
    EXPECT_TRUE(debugLogSince(logBefore).contains(
        QStringLiteral("MeetingCoordinator: cloud upload failed (Network error (500).) — meeting stays local-only")));
    // The server id from the first upload is kept after the failure.
    EXPECT_EQ(meeting->serverId(), QStringLiteral("srv-1"));
}

TEST_F(MeetingHistoryReview, AnExpiredTokenIsRefreshedOnceByTheSession)
{
    // The fake now accepts only access-2 while the session still holds access-1. The first list
    // request is refused, the session refreshes once, and the retry with the new token succeeds,
    // which makes two list requests.
    api->setToken("access-2");
    SignedInSession::answerRefresh(backend, QStringLiteral("access-2"));
    api->items = {listItem(QStringLiteral("s-1"), QStringLiteral("Cloud"), "2025-03-01T09:00:00Z")};
    bind();
    ASSERT_TRUE(waitUntil([&] { return historyTitles() == QStringList{QStringLiteral("Cloud")}; }));
    EXPECT_EQ(SignedInSession::refreshCount(backend), 1);
    ASSERT_EQ(api->listRequests().size(), 2);
    EXPECT_EQ(api->listRequests().at(1).header("Authorization"), QByteArray("Bearer access-2"));
    EXPECT_EQ((*session)->tokens()->accessToken, QStringLiteral("access-2"));
}

} // namespace
