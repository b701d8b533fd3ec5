// The AI call page (empty, and with tasks in four statuses) and its task detail: the frame, the
// needs-decision body with options and while waiting for them, and the transcript card empty, in
// both languages and showing only translations.
#include "snapshots/SnapshotKit.h"

#include "Core/OutboundTaskStore.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFullScreen.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailWindow.h"
#include "UI/Main/Pages/AIOutboundPage.h"

#include <QCoreApplication>

using namespace Snapshots;

namespace {

using Status = OutboundTask::Status;
using Speaker = OutboundTask::Speaker;

// Every time on these pages derives from the kit's fixed instant, so each run draws the same ages
// and clocks.
ReferenceDate snapshotNow()
{
    return ReferenceDate::fromDateTime(fixedNow());
}

// A new task with a fresh id, created `ageSeconds` before the fixed instant (900 gives fifteen
// minutes), with one phone number and one Thai-language plan; callers set the times that belong to
// each status.
OutboundTask task(const QString &title, Status status, double ageSeconds)
{
    OutboundTask t;
    t.id = QUuid::createUuid();
    t.title = title;
    t.phoneNumber = QStringLiteral("+86 138 0013 8000");
    t.status = status;
    t.createdAt = snapshotNow().addingSeconds(-ageSeconds);
    OutboundPlan plan;
    plan.target = QStringLiteral("Bangkok Garden Restaurant");
    plan.objective = QStringLiteral("Book a table for two at 7 pm");
    plan.language = QStringLiteral("th");
    t.plan = plan;
    return t;
}

// Every turn carries the fixed instant; a nullopt translation leaves the turn without one.
OutboundTask::Turn turn(Speaker speaker, const QString &text, std::optional<QString> translation)
{
    OutboundTask::Turn t;
    t.speaker = speaker;
    t.text = text;
    t.textTranslated = std::move(translation);
    t.at = snapshotNow();
    return t;
}

// Four alternating turns; the last has no translation, so each transcript picture includes an
// untranslated turn.
QList<OutboundTask::Turn> conversation()
{
    return {
        turn(Speaker::ai, QStringLiteral("สวัสดีครับ ผมโทรมาจองโต๊ะสำหรับสองคนคืนนี้ตอนหนึ่งทุ่มครับ"),
             QStringLiteral("您好，我想预订今晚七点的两人位。")),
        turn(Speaker::callee, QStringLiteral("ได้ค่ะ ขอชื่อผู้จองด้วยค่ะ"), QStringLiteral("好的，请问预订人的姓名？")),
        turn(Speaker::ai, QStringLiteral("ชื่อหลี่ครับ"), QStringLiteral("姓李。")),
        turn(Speaker::callee, QStringLiteral("OK"), std::nullopt),
    };
}

// The store sits behind a unique_ptr, so its address stays the same when a Stage is returned by
// value; the page environment and the detail model refer to it after that move.
struct Stage {
    Scene scene;
    std::unique_ptr<OutboundTaskStore> store;
};

// Builds the scene in the scratch folder under the state's name and gives the store the scene's
// defaults, the fixed clock and a sweep interval of one day.
Stage stage(Context &context, const QString &name)
{
    Stage s;
    s.scene = makeScene(context.scratch, name);
    OutboundTaskStore::Environment environment;
    environment.now = &snapshotNow;
    environment.makeSocket = {}; // pictures never open a call's socket
    environment.sweepInterval = std::chrono::hours(24);
    s.store = std::make_unique<OutboundTaskStore>(*s.scene.defaults, environment);
    return s;
}

// Three rounds of event processing let posted work that posts further work finish. Deferred
// deletes are then sent explicitly, because processEvents alone does not deliver them, so rows
// removed with deleteLater are gone before the picture.
void settleRows()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void page(Context &context, const QString &name, const QList<OutboundTask> &tasks)
{
    Stage s = stage(context, name);
    // Adds the tasks from last to first: for aicallpage-tasks, done is added first and scheduled
    // last.
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it)
        s.store->add(*it);
    AIOutboundPage::Environment environment;
    environment.store = s.store.get();
    environment.now = &snapshotNow;
    AIOutboundPage view(*s.scene.state, environment);
    settleRows();
    context.show(name, &view, Frame::page);
}

// Shows one task's full-screen detail at the detail window's fixed size; with no `mode`, the model
// keeps its own transcript mode.
void detail(Context &context, const QString &name, const OutboundTask &shown,
            std::optional<TranscriptMode> mode = std::nullopt)
{
    Stage s = stage(context, name);
    s.store->add(shown);
    // The model finds the task in the store by id, so the task must be added before the model is
    // built.
    TaskDetailModel model(*s.store, shown.id);
    if (mode)
        model.setTranscriptMode(*mode);
    TaskDetailFullScreen view(model);
    // Shows the copy read back from the store, not the caller's `shown`.
    view.setTask(s.store->task(shown.id), snapshotNow());
    settleRows();
    context.show(name, &view, Frame::fixed, TaskDetailWindow::kSize);
}

// Created 900 s (15 min) before the instant and called 600 s before it. Only the first of the
// three options carries a detail line, so both kinds of option appear.
OutboundTask decisionTask()
{
    OutboundTask t = task(QStringLiteral("预订曼谷花园餐厅今晚七点两人位"), Status::needsDecision, 900);
    t.calledAt = snapshotNow().addingSeconds(-600);
    t.duration = 142;
    t.whatITried = QList<QString>{QStringLiteral("询问今晚七点是否有两人位"), QStringLiteral("询问七点半或八点是否可以")};
    t.unresolvedQuestion = QStringLiteral("餐厅今晚只剩九点的位置，是否接受？");
    t.decisionOptions = QList<OutboundTask::DecisionOption>{
        {QStringLiteral("reschedule"), QStringLiteral("改到九点"), QStringLiteral("接受九点的位置，并确认预订人姓名。")},
        {QStringLiteral("provide_callback"), QStringLiteral("请餐厅有空位时回电"), std::nullopt},
        {QStringLiteral("cancel"), QStringLiteral("取消预订"), std::nullopt},
    };
    t.transcript = conversation();
    return t;
}

void renderAICallPage(Context &context)
{
    page(context, QStringLiteral("aicallpage-empty"), {});

    OutboundTask scheduled = task(QStringLiteral("明早九点提醒牙医预约"), Status::pending, 7200);
    // 22.5 × 3600 = 81000 s, so this task is scheduled 22 h 30 min after the fixed instant.
    scheduled.scheduledAt = snapshotNow().addingSeconds(22.5 * 3600);
    OutboundTask calling = task(QStringLiteral("预订曼谷花园餐厅今晚七点两人位"), Status::calling, 300);
    calling.calledAt = snapshotNow().addingSeconds(-200);
    // Called 200 s and connected 125 s before the instant, so it rang for 75 s.
    calling.connectedAt = snapshotNow().addingSeconds(-125);
    OutboundTask decision = decisionTask();
    OutboundTask done = task(QStringLiteral("Confirm the hotel's airport pick-up"), Status::done, 3 * 86400);
    // Created three days (259200 s) before the instant and called two days before it; its plan
    // language is changed to English.
    done.plan->language = QStringLiteral("en");
    done.calledAt = snapshotNow().addingSeconds(-2 * 86400);
    page(context, QStringLiteral("aicallpage-tasks"), {scheduled, calling, decision, done});
    // The same long-titled task appears in the list picture and in the detail picture below.
    OutboundTask longTitle = task(LongText::taskTitle(), Status::failed, 1800);
    longTitle.calledAt = snapshotNow().addingSeconds(-1700);
    page(context, QStringLiteral("aicallpage-long-title"), {longTitle, scheduled});
    detail(context, QStringLiteral("aicallpage-detail-long-title"), longTitle);

    // The done task, copied and given a duration and the full conversation, fills the detail
    // frame.
    OutboundTask finished = done;
    finished.duration = 185;
    finished.transcript = conversation();
    detail(context, QStringLiteral("aicallpage-detail-frame"), finished);

    detail(context, QStringLiteral("aicallpage-decision-options"), decision);
    // The decision task without options or transcript draws the decision body while it waits for
    // options.
    OutboundTask waiting = decision;
    waiting.decisionOptions.reset();
    waiting.transcript.clear();
    detail(context, QStringLiteral("aicallpage-decision-waiting"), waiting);

    OutboundTask failed = task(QStringLiteral("Ask the landlord about the deposit"), Status::failed, 600);
    failed.calledAt = snapshotNow().addingSeconds(-300);
    // A failed task that has no transcript turns, which leaves the transcript card empty.
    detail(context, QStringLiteral("aicallpage-transcript-empty"), failed);
    // The calling task with the conversation is drawn twice: once bilingual and once with
    // translations only.
    OutboundTask talking = calling;
    talking.transcript = conversation();
    detail(context, QStringLiteral("aicallpage-transcript-bilingual"), talking, TranscriptMode::bilingual);
    detail(context, QStringLiteral("aicallpage-transcript-translatedonly"), talking, TranscriptMode::translatedOnly);
}

} // namespace

// Registers renderAICallPage under the group name "aicallpage".
TALWEN_SNAPSHOT_GROUP("aicallpage", renderAICallPage);
