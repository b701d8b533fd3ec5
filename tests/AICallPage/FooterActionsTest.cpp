// What the footer's buttons do, clicked in an open detail over the real store, with the call
// backend on loopback: read back from "outboundTasks_v1" and from what the backend received. The
// lifetime cases close the detail or the page while an action still runs: run under
// AddressSanitizer too.
#include "AICallPage/AICallPageSupport.h"
#include "Network/OutboundEndpoint.h"
#include "UI/Common/KitButton.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailBody.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFooter.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFullScreen.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailWindow.h"
#include "Utilities/L10n.h"
#include "support/DebugLogCapture.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace ai_call_page {
namespace {

using fakes::ScriptedResponse;
using Member = TaskDetailTexts::Member;

// The bearer token the endpoint sends; the first force-end test reads it back from the
// authorization header.
const QString kToken = QStringLiteral("tok_footer_0123456789");
// The exact debug line written when a hang-up does not succeed; the cases compare against it.
const QString kHangupFailed = QStringLiteral("TaskDetail: hang-up failed — marking cancelled anyway");

class FooterActions : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Set after the base setup so every request in the test carries kToken.
        OutboundEndpoint::setTokenForTesting(kToken);
    }
    void TearDown() override
    {
        PageTest::TearDown();
        // Cleared after the base teardown so the token does not outlast this fixture.
        OutboundEndpoint::setTokenForTesting(std::nullopt);
    }

    // The store as the app has it: every running call watched over its event socket.
    void watchCalls()
    {
        // The old store is destroyed before the new one is built over the same defaults.
        store.reset();
        OutboundTaskStore::Environment environment;
        // The store reads the fixture's clock, not the wall clock.
        environment.now = [this] { return now; };
        // An hour is far beyond any wait in these tests, so the periodic sweep does not run during
        // them.
        environment.sweepInterval = std::chrono::hours(1);
        environment.asideFolder = m_dir.filePath(QStringLiteral("aside"));
        store = std::make_unique<OutboundTaskStore>(*defaults, environment);
    }

    // The task stored, its detail open and laid out, so that clicks land on the buttons.
    void open(const OutboundTask &task)
    {
        // The page is built only when the test has not built it yet.
        if (!page)
            build();
        store->add(task);
        // The page sees the new task before its detail is opened; the second settle lays it out so
        // the buttons have geometry.
        settle();
        page->openDetail(task.id);
        settle();
    }

    KitButton *button(const QString &key) const
    {
        if (!page || !page->detailWindow())
            return nullptr;
        // Buttons are found by their localized text, so callers pass the untranslated key.
        for (KitButton *b : page->detailWindow()->detail()->actions()->buttonWidgets()) {
            if (b->text() == L(key))
                return b;
        }
        // Null when no detail is open or no button has that text.
        return nullptr;
    }

    void click(const QString &key)
    {
        KitButton *b = button(key);
        // An ASSERT in a helper returns only from the helper; the calling test goes on, with the
        // failure recorded.
        ASSERT_NE(b, nullptr) << key.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    std::optional<OutboundTask> storedTask(const QUuid &id) const
    {
        for (const OutboundTask &task : stored()) {
            if (task.id == id)
                return task;
        }
        // Null when no stored task has that id.
        return std::nullopt;
    }

    bool detailOpen() const { return page && page->detailTaskId().has_value(); }

    static OutboundTask callingTask(const QString &callId)
    {
        // A call dialled 30 seconds ago; whether its call id is empty decides if force-end asks
        // the backend.
        OutboundTask task = makeTask(QStringLiteral("call"), Status::calling);
        task.callId = callId;
        task.calledAt = kNow.addingSeconds(-30);
        return task;
    }
};

TEST_F(FooterActions, ForceEndHangsUpThenCancelsAndClosesAfterTheAnswer)
{
    // The 300 ms delay leaves time to see the state before the answer arrives.
    backend.setHangupAnswer(ScriptedResponse::json(200, QJsonObject{{QStringLiteral("success"), true}})
                                .after(std::chrono::milliseconds(300)));
    const OutboundTask task = callingTask(QStringLiteral("out_42"));
    open(task);
    testing_support::DebugLogCapture log;
    click(QStringLiteral("强制结束"));
    settle();
    // Waiting for the backend: still open, still calling.
    EXPECT_TRUE(detailOpen());
    EXPECT_EQ(store->task(task.id)->status, Status::calling);

    ASSERT_TRUE(waitUntil([&] { return !detailOpen(); }));
    const QList<fakes::RecordedRequest> hangups = backend.hangupRequests();
    ASSERT_EQ(hangups.size(), 1);
    // The hang-up is a bodiless POST to the call's path, with the bearer token and no content
    // type.
    EXPECT_EQ(hangups[0].method, QByteArray("POST"));
    EXPECT_EQ(hangups[0].path, QByteArray("/calls/out_42/hangup"));
    EXPECT_EQ(hangups[0].header("authorization"), "Bearer " + kToken.toUtf8());
    EXPECT_TRUE(hangups[0].body.isEmpty());
    EXPECT_FALSE(hangups[0].hasHeader("content-type"));
    ASSERT_TRUE(storedTask(task.id));
    EXPECT_EQ(storedTask(task.id)->status, Status::cancelled);
    // The default summary fills a task that had none.
    EXPECT_EQ(storedTask(task.id)->summary, QStringLiteral("用户主动结束通话。"));
    EXPECT_FALSE(log.messages().contains(kHangupFailed));
    // Force-end starts no new call.
    EXPECT_TRUE(backend.startCallRequests().isEmpty());
}

TEST_F(FooterActions, ForceEndCancelsWhateverTheBackendAnswers)
{
    struct Case {
        const char *name;
        ScriptedResponse answer;
        std::optional<QString> summary;
        QString expectedSummary;
        bool logged;
    };
    // Every failure, whether a dropped connection, a 500 or a 404, still cancels, fills the
    // default summary and logs the one line. An empty summary counts as none. Only the 200 case
    // keeps the existing summary and logs nothing.
    const QList<Case> cases{
        {"dropped connection", ScriptedResponse::dropped(), std::nullopt, QStringLiteral("用户主动结束通话。"), true},
        {"refused", ScriptedResponse::raw(500, "boom"), QString(), QStringLiteral("用户主动结束通话。"), true},
        {"not found", ScriptedResponse::json(404, QJsonObject{}), std::nullopt, QStringLiteral("用户主动结束通话。"), true},
        {"summary kept", ScriptedResponse::json(200, QJsonObject{}), QStringLiteral("Already agreed"),
         QStringLiteral("Already agreed"), false},
    };
    build();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.setHangupAnswer(c.answer);
        // Call ids from the first three letters of each name (out_dro, out_ref, out_not, out_sum)
        // give each case its own path for the count at the end.
        OutboundTask task = callingTask(QStringLiteral("out_") + QString::fromLatin1(c.name).left(3));
        task.summary = c.summary;
        open(task);
        testing_support::DebugLogCapture log;
        click(QStringLiteral("强制结束"));
        ASSERT_TRUE(waitUntil([&] { return !detailOpen(); }));
        ASSERT_TRUE(storedTask(task.id));
        EXPECT_EQ(storedTask(task.id)->status, Status::cancelled);
        EXPECT_EQ(storedTask(task.id)->summary, c.expectedSummary);
        // Only lines with this text are compared, so logging from other components does not
        // matter.
        const QStringList lines = log.matching(QStringLiteral("TaskDetail"));
        EXPECT_EQ(lines, c.logged ? QStringList{kHangupFailed} : QStringList());
        // Our text only: no address, no error text of the network.
        EXPECT_FALSE(log.contains(QStringLiteral("127.0.0.1")));
        // Lets the closed detail be torn down before the next case opens one.
        settle();
    }
    // Every case asked (the network layer may send a dropped request once more).
    QSet<QByteArray> paths;
    for (const fakes::RecordedRequest &request : backend.hangupRequests())
        paths.insert(request.path);
    // Counts distinct paths rather than requests, since a retried dropped request adds a
    // duplicate: four cases, four paths.
    EXPECT_EQ(paths.size(), cases.size());
}

TEST_F(FooterActions, ForceEndWithoutACallIdAsksNothingOfTheBackend)
{
    // An empty call id means there is nothing to hang up.
    const OutboundTask task = callingTask(QString());
    open(task);
    testing_support::DebugLogCapture log;
    click(QStringLiteral("强制结束"));
    ASSERT_TRUE(waitUntil([&] { return !detailOpen(); }));
    ASSERT_TRUE(storedTask(task.id));
    EXPECT_EQ(storedTask(task.id)->status, Status::cancelled);
    EXPECT_EQ(storedTask(task.id)->summary, QStringLiteral("用户主动结束通话。"));
    EXPECT_TRUE(backend.hangupRequests().isEmpty());
    // Not a single request reaches the backend, and no failure is logged.
    EXPECT_TRUE(backend.requests().isEmpty());
    EXPECT_TRUE(log.matching(QStringLiteral("TaskDetail")).isEmpty());
}

TEST_F(FooterActions, AnOutcomeArrivingDuringTheHangUpIsKept)
{
    // Rebuilt as the app has it, so the running call gets its event socket.
    watchCalls();
    // The hang-up answer waits a second so the outcome event can land first.
    backend.setHangupAnswer(ScriptedResponse::json(200, QJsonObject{}).after(std::chrono::seconds(1)));
    const OutboundTask task = callingTask(QStringLiteral("out_77"));
    open(task);
    // The event can only be pushed once the store is listening on the socket.
    ASSERT_TRUE(waitUntil([&] { return backend.isEventSocketOpen(QStringLiteral("out_77")); }));
    click(QStringLiteral("强制结束"));
    const QJsonObject complete{{QStringLiteral("type"), QStringLiteral("call_complete")},
                               {QStringLiteral("outcome"), QStringLiteral("success")},
                               {QStringLiteral("summary"), QStringLiteral("Booked for Friday")}};
    backend.pushEvent(QStringLiteral("out_77"), fakes::EventFrame::json(complete));
    // The outcome is applied at once, while the hang-up is still pending.
    ASSERT_TRUE(waitUntil([&] { return store->task(task.id)->status == Status::done; }));
    // The outcome came first: the hang-up is still on its way and the detail still open.
    ASSERT_TRUE(detailOpen());

    ASSERT_TRUE(waitUntil([&] { return !detailOpen(); }));
    EXPECT_EQ(backend.hangupRequests().size(), 1);
    ASSERT_TRUE(storedTask(task.id));
    // The late hang-up answer closes the detail but does not overwrite the finished task: status
    // done and the outcome's summary remain.
    EXPECT_EQ(storedTask(task.id)->status, Status::done);
    EXPECT_EQ(storedTask(task.id)->summary, QStringLiteral("Booked for Friday"));
}

TEST_F(FooterActions, ANewDialDuringTheHangUpIsKept)
{
    backend.setHangupAnswer(ScriptedResponse::json(200, QJsonObject{}).after(std::chrono::milliseconds(300)));
    OutboundTask task = callingTask(QStringLiteral("out_1"));
    open(task);
    click(QStringLiteral("强制结束"));
    // A new dial replaces the call id while the old call's hang-up is pending.
    task.callId = QStringLiteral("out_2");
    store->update(task);
    ASSERT_TRUE(waitUntil([&] { return !detailOpen(); }));
    // value(0) gives an empty request when none was recorded, so the check fails without indexing
    // out of range.
    EXPECT_EQ(backend.hangupRequests().value(0).path, QByteArray("/calls/out_1/hangup"));
    // The late answer for out_1 leaves the task on the new call instead of cancelling it.
    EXPECT_EQ(storedTask(task.id)->status, Status::calling);
    EXPECT_EQ(storedTask(task.id)->callId, QStringLiteral("out_2"));
}

TEST_F(FooterActions, MarkDoneConfirmsAndClosesAtOnce)
{
    // A missing or empty summary gets the default; an existing one is kept.
    const QList<std::pair<std::optional<QString>, QString>> cases{
        {std::nullopt, QStringLiteral("用户手动确认任务已完成。")},
        {QString(), QStringLiteral("用户手动确认任务已完成。")},
        {QStringLiteral("X"), QStringLiteral("X")},
    };
    build();
    for (const auto &[summary, expected] : cases) {
        OutboundTask task = makeTask(QStringLiteral("unsure"), Status::uncertain);
        task.summary = summary;
        open(task);
        click(QStringLiteral("标记完成"));
        // Checked without settling: marking done closes the detail within the click.
        EXPECT_FALSE(detailOpen());
        ASSERT_TRUE(storedTask(task.id));
        EXPECT_EQ(storedTask(task.id)->status, Status::done);
        EXPECT_EQ(storedTask(task.id)->summary, expected);
        // Lets the closed detail go before the next case.
        settle();
    }
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(FooterActions, CancelTaskRemovesItWithoutAQuestionOrAHangUp)
{
    OutboundTask task = makeTask(QStringLiteral("later"), Status::pending);
    // A call id is set to show that cancelling a pending task still sends no hang-up.
    task.callId = QStringLiteral("out_9");
    open(task);
    click(QStringLiteral("取消任务"));
    EXPECT_FALSE(detailOpen());
    // Removed both from the store and from what was stored, with no confirmation asked.
    EXPECT_FALSE(store->task(task.id));
    EXPECT_FALSE(storedTask(task.id));
    settle();
    // The window itself is deleted later, once the event loop runs.
    EXPECT_EQ(page->detailWindow(), nullptr);
    // No confirmation dialog was left open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(FooterActions, DialNowDialsForTheLastUserAndStaysOpen)
{
    const OutboundTask task = makeTask(QStringLiteral("now"), Status::pending);
    open(task);
    // The task has no dial user, so the request carries an empty user id and zh.
    click(QStringLiteral("立即拨打"));
    // The store switched the task inside the click; the detail follows on the next refresh.
    EXPECT_EQ(store->task(task.id)->status, Status::calling);
    ASSERT_TRUE(waitUntil([&] { return backend.startCallRequests().size() == 1; }));
    const QJsonObject body = backend.startCallRequests().first().json();
    EXPECT_EQ(body.value(QStringLiteral("userId")), QJsonValue(QString()));
    EXPECT_EQ(body.value(QStringLiteral("userLanguage")), QJsonValue(QStringLiteral("zh")));
    settle();
    EXPECT_TRUE(detailOpen());
    TaskDetailFullScreen *detail = page->detailWindow()->detail();
    // After the refresh, the body leads with live progress and the footer holds only the force-end
    // button.
    EXPECT_EQ(detail->body()->members().value(0), Member::liveProgress);
    EXPECT_NE(button(QStringLiteral("强制结束")), nullptr);
    EXPECT_EQ(detail->actions()->buttonWidgets().size(), 1);
    // Switching to calling sends no hang-up.
    EXPECT_TRUE(backend.hangupRequests().isEmpty());
}

TEST_F(FooterActions, RedialFromEveryEndedStatusUsesTheLastDialsUser)
{
    // Done and failed label the button one way, uncertain and partial another; every case dials
    // again.
    const QList<std::pair<Status, QString>> cases{
        {Status::done, QStringLiteral("重拨")},
        {Status::failed, QStringLiteral("重拨")},
        {Status::uncertain, QStringLiteral("重新拨打")},
        {Status::partial, QStringLiteral("重新拨打")},
    };
    build();
    // Counts dials across cases, since the backend keeps every start-call request.
    int dials = 0;
    for (const auto &[status, key] : cases) {
        SCOPED_TRACE(OutboundTask::statusText(status).toStdString());
        OutboundTask task = makeTask(QStringLiteral("again"), status);
        task.callId = QStringLiteral("out_old");
        // The user and language of the last dial, which the redial must send again.
        task.dialUserId = QStringLiteral("u-7");
        task.dialUserLanguage = QStringLiteral("de");
        open(task);
        click(key);
        ++dials;
        ASSERT_TRUE(waitUntil([&] { return backend.startCallRequests().size() == dials; }));
        const QJsonObject body = backend.startCallRequests().last().json();
        EXPECT_EQ(body.value(QStringLiteral("userId")), QJsonValue(QStringLiteral("u-7")));
        EXPECT_EQ(body.value(QStringLiteral("userLanguage")), QJsonValue(QStringLiteral("de")));
        // The task moves to the new call's id.
        EXPECT_NE(store->task(task.id)->callId, QStringLiteral("out_old"));
        settle();
        EXPECT_EQ(page->detailTaskId(), task.id);
        EXPECT_EQ(store->task(task.id)->status, Status::calling);
        // Closed so the next case opens its own detail.
        page->closeDetail(task.id);
        settle();
    }
    EXPECT_TRUE(backend.hangupRequests().isEmpty());
}

TEST_F(FooterActions, TheSecondClickOfADoubleClickIsNoClick)
{
    const OutboundTask task = makeTask(QStringLiteral("twice"), Status::pending);
    open(task);
    KitButton *dial = button(QStringLiteral("立即拨打"));
    ASSERT_NE(dial, nullptr);
    TaskDetailWindow *window = page->detailWindow();
    // The spot is kept in window coordinates, so it still points at the same place after the row
    // is rebuilt.
    const QPoint spot = dial->mapTo(window, dial->rect().center());

    // Both clicks on the same button: one dial.
    QSignalSpy dialClicks(dial, &QAbstractButton::clicked);
    // Sent to the window, so each press goes to whatever widget is under the spot at that moment.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, spot);
    EXPECT_EQ(dialClicks.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return backend.startCallRequests().size() == 1; }));

    // The row has changed under the pointer by the second press: it must not end the new call.
    settle();
    // After the refresh, the force-end button sits where the dial button was; these assertions
    // confirm a second press would land on it.
    auto *forceEnd = qobject_cast<KitButton *>(window->childAt(spot));
    ASSERT_NE(forceEnd, nullptr);
    ASSERT_EQ(forceEnd->text(), L("强制结束"));
    QSignalSpy forceClicks(forceEnd, &QAbstractButton::clicked);
    const QPoint local = forceEnd->mapFrom(window, spot);
    QTest::mouseDClick(forceEnd, Qt::LeftButton, {}, local); // what Qt gives a widget for a second press
    QTest::mouseRelease(forceEnd, Qt::LeftButton, {}, local);
    // No click is counted, so the new call stays up and no hang-up is sent.
    EXPECT_EQ(forceClicks.size(), 0);
    settle();
    EXPECT_TRUE(detailOpen());
    EXPECT_EQ(store->task(task.id)->status, Status::calling);
    EXPECT_TRUE(backend.hangupRequests().isEmpty());
    // Still exactly one dial.
    EXPECT_EQ(backend.startCallRequests().size(), 1);
}

// Lifetime: every button goes with the detail, while the work it started may run on.

TEST_F(FooterActions, MarkDoneAndCancelTaskLeaveNothingBehind)
{
    build();
    for (const auto &[status, key] : QList<std::pair<Status, QString>>{{Status::uncertain, QStringLiteral("标记完成")},
                                                                       {Status::pending, QStringLiteral("取消任务")}}) {
        const OutboundTask task = makeTask(QStringLiteral("gone"), status);
        open(task);
        // Each QPointer turns null when its object is deleted, so all three can be checked after
        // the settle.
        QPointer<KitButton> clicked = button(key);
        QPointer<TaskDetailWindow> window = page->detailWindow();
        QPointer<TaskDetailModel> model = page->detailModel();
        QTest::mouseClick(clicked, Qt::LeftButton);
        // Nothing was deleted inside the click.
        EXPECT_TRUE(clicked);
        settle();
        EXPECT_FALSE(clicked);
        EXPECT_FALSE(window);
        EXPECT_FALSE(model);
    }
    // The task marked done remains, and the cancelled pending one is gone.
    EXPECT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().value(0).status, Status::done);
}

TEST_F(FooterActions, AForceEndAnsweredAfterTheDetailClosedStillCancels)
{
    // The hang-up is delayed so the detail can be closed before the answer.
    backend.setHangupAnswer(ScriptedResponse::json(200, QJsonObject{}).after(std::chrono::milliseconds(300)));
    const OutboundTask task = callingTask(QStringLiteral("out_5"));
    const OutboundTask other = makeTask(QStringLiteral("other"), Status::done);
    // A second, finished task whose detail opens while the first task's hang-up is pending.
    store->add(other);
    open(task);
    QPointer<TaskDetailModel> model = page->detailModel();
    click(QStringLiteral("强制结束"));
    // Back closes the detail while the hang-up waits; its model is deleted on the next settle.
    QTest::mouseClick(page->detailWindow()->detail()->backButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(model);
    // Another task's detail, opened meanwhile, is not closed by the late answer.
    page->openDetail(other.id);
    settle();
    // The answer still reaches the store after the model is gone.
    ASSERT_TRUE(waitUntil([&] { return storedTask(task.id) && storedTask(task.id)->status == Status::cancelled; }));
    settle();
    // The other task's detail is still the open one.
    EXPECT_EQ(page->detailTaskId(), other.id);
    EXPECT_NE(page->detailWindow(), nullptr);
}

TEST_F(FooterActions, AForceEndAnsweredAfterThePageWentStillCancels)
{
    backend.setHangupAnswer(ScriptedResponse::json(200, QJsonObject{}).after(std::chrono::milliseconds(300)));
    const OutboundTask task = callingTask(QStringLiteral("out_6"));
    open(task);
    click(QStringLiteral("强制结束"));
    // The page is deleted outright while the hang-up is pending.
    delete page.data();
    settle();
    // The store still cancels the task, with exactly one hang-up sent.
    ASSERT_TRUE(waitUntil([&] { return storedTask(task.id) && storedTask(task.id)->status == Status::cancelled; }));
    EXPECT_EQ(backend.hangupRequests().size(), 1);
}

} // namespace
} // namespace ai_call_page
