// The task detail's status bodies, each with full and with minimal data: the plan card, the
// calling banner before and after the first turn, the done, uncertain, partial, failed and
// cancelled bodies, the done body scrolled to its end, the phone row with an edited number, and the
// audit card with every field absent.
#include "snapshots/SnapshotKit.h"

#include "Core/OutboundTaskStore.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFullScreen.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailWindow.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>

using namespace Snapshots;

namespace {

using Status = OutboundTask::Status;
using Speaker = OutboundTask::Speaker;

// Every time in these pictures derives from the one fixed instant, so relative times on the cards
// stay the same between runs.
ReferenceDate snapshotNow()
{
    return ReferenceDate::fromDateTime(fixedNow());
}

// A task with nothing but what every task has.
OutboundTask bare(Status status)
{
    OutboundTask t;
    // A fresh id on every call, so each call gives a distinct task even with the same status.
    t.id = QUuid::createUuid();
    t.title = QStringLiteral("预订曼谷花园餐厅今晚七点两人位");
    t.phoneNumber = QStringLiteral("+66 2 123 4567");
    t.status = status;
    // Created 1800 seconds, half an hour, before the fixed instant.
    t.createdAt = snapshotNow().addingSeconds(-1800);
    return t;
}

OutboundTask::Turn turn(Speaker speaker, const QString &text, std::optional<QString> translation)
{
    OutboundTask::Turn t;
    t.speaker = speaker;
    t.text = text;
    t.textTranslated = std::move(translation);
    // Every turn carries the same instant.
    t.at = snapshotNow();
    return t;
}

// A task with everything its bodies can show.
OutboundTask full(Status status)
{
    OutboundTask t = bare(status);
    OutboundPlan plan;
    plan.target = QStringLiteral("Bangkok Garden Restaurant");
    plan.objective = QStringLiteral("预订今晚七点的两人位，靠窗");
    plan.language = QStringLiteral("th");
    plan.context = QStringLiteral("预订人姓李，电话 138 0013 8000。");
    t.plan = plan;
    // Called 900 seconds before the fixed instant, 15 minutes after creation, and lasting 142
    // seconds.
    t.calledAt = snapshotNow().addingSeconds(-900);
    t.duration = 142;
    t.summary = QStringLiteral("Booked a table for two at 7 pm, by the window, under the name Li.");
    t.summaryTranslated = QStringLiteral("已预订今晚七点靠窗的两人位，预订人姓李。");
    t.collectedInfo = {{QStringLiteral("确认号"), QStringLiteral("BG-20417")},
                       {QStringLiteral("时间"), QStringLiteral("今晚 19:00")},
                       {QStringLiteral("备注"), QStringLiteral("请提前十分钟到达，座位保留十五分钟。")}};
    OutboundTask::AuditVerdict audit;
    audit.overallStatus = QStringLiteral("success");
    audit.evidenceQuality = QStringLiteral("strong");
    audit.calleeEngagement = QStringLiteral("high");
    audit.userActionNeeded = QStringLiteral("到店时报预订人姓名即可。");
    // One item for each verdict value, true, false and unknown, the last with no evidence text.
    audit.items = QList<OutboundTask::AuditVerdict::Item>{
        {QStringLiteral("已预订两人位"), QStringLiteral("true"), QStringLiteral("对方说“好的，已经帮您订好了”。")},
        {QStringLiteral("靠窗座位"), QStringLiteral("false"), QStringLiteral("对方说窗边已满。")},
        {QStringLiteral("可免费停车"), QStringLiteral("unknown"), std::nullopt},
    };
    t.audit = audit;
    t.transcript = {
        turn(Speaker::ai, QStringLiteral("สวัสดีครับ ผมโทรมาจองโต๊ะสำหรับสองคนคืนนี้ตอนหนึ่งทุ่มครับ"),
             QStringLiteral("您好，我想预订今晚七点的两人位。")),
        turn(Speaker::callee, QStringLiteral("ได้ค่ะ ขอชื่อผู้จองด้วยค่ะ"), QStringLiteral("好的，请问预订人的姓名？")),
    };
    return t;
}

void detail(Context &context, const QString &name, const OutboundTask &shown, bool scrolledToEnd = false,
            const QString &phoneEdit = QString())
{
    Scene scene = makeScene(context.scratch, name);
    OutboundTaskStore::Environment environment;
    environment.now = &snapshotNow;
    environment.makeSocket = {}; // pictures never open a call's socket
    environment.sweepInterval = std::chrono::hours(24);
    // The store is built on the scene's settings file, and the task is added before the model is
    // made for its id.
    OutboundTaskStore store(*scene.defaults, environment);
    store.add(shown);
    TaskDetailModel model(store, shown.id);
    model.setPhoneEdit(phoneEdit);
    TaskDetailFullScreen view(model);
    // The view is given the store's copy of the task, not the local one.
    view.setTask(store.task(shown.id), snapshotNow());
    // The cards below the fold: the summary's original, collected information and the audit.
    context.show(name, &view, Frame::fixed, TaskDetailWindow::kSize, {}, [&] {
        if (scrolledToEnd) {
            QScrollBar *bar = view.scrollArea()->verticalScrollBar();
            bar->setValue(bar->maximum());
        }
    });
}

void renderTaskDetailBodies(Context &context)
{
    const QString prefix = QStringLiteral("taskdetailbodies-");
    // Seven statuses, each pictured full and minimal, make 14 states; three more follow the loop.
    const QList<std::pair<QString, Status>> statuses{
        {QStringLiteral("pending"), Status::pending}, {QStringLiteral("calling"), Status::calling},
        {QStringLiteral("done"), Status::done},       {QStringLiteral("uncertain"), Status::uncertain},
        {QStringLiteral("partial"), Status::partial}, {QStringLiteral("failed"), Status::failed},
        {QStringLiteral("cancelled"), Status::cancelled},
    };
    for (const auto &[name, status] : statuses) {
        OutboundTask everything = full(status);
        // A pending task has not been called yet, so its call time and duration are cleared.
        if (status == Status::pending) {
            everything.calledAt.reset();
            everything.duration.reset();
        }
        // A long newest turn wraps inside the live-progress banner.
        if (status == Status::calling) {
            everything.transcript << turn(Speaker::ai,
                                          QStringLiteral("ชื่อหลี่ครับ เบอร์โทรศัพท์หนึ่งสามแปด ศูนย์ศูนย์หนึ่งสาม แปดศูนย์ศูนย์ศูนย์ "
                                                         "และขอโต๊ะริมหน้าต่างถ้าเป็นไปได้ครับ ขอบคุณมากครับ"),
                                          QStringLiteral("姓李，电话 138 0013 8000，如果可以的话请安排靠窗的座位，非常感谢。"));
        }
        detail(context, prefix + name + QStringLiteral("-full"), everything);
        detail(context, prefix + name + QStringLiteral("-minimal"), bare(status));
    }
    detail(context, prefix + QStringLiteral("done-full-end"), full(Status::done), true);
    // The edited number differs from the task's own number; the rest of the task is bare.
    detail(context, prefix + QStringLiteral("failed-phone-edited"), bare(Status::failed), false, QStringLiteral("+6621234568"));
    OutboundTask absentAudit = bare(Status::partial);
    // A default-constructed verdict, so every audit field is at its default, on a partial task
    // with no other data.
    absentAudit.audit = OutboundTask::AuditVerdict{};
    detail(context, prefix + QStringLiteral("audit-absent"), absentAudit);
}

} // namespace

TALWEN_SNAPSHOT_GROUP("taskdetailbodies", renderTaskDetailBodies);
