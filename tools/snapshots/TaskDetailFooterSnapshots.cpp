// The task detail's footer bar for every status, and decision option cards: with and without a
// detail, a long detail that wraps, and an id the app does not know.
#include "snapshots/SnapshotKit.h"

#include "Core/OutboundTaskStore.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/DecisionOptionCard.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFullScreen.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailWindow.h"

#include <QCoreApplication>
#include <QVBoxLayout>

using namespace Snapshots;

namespace {

using Status = OutboundTask::Status;

// Wraps fixedNow() in the ReferenceDate type, which both the store's clock and setTask take, so
// the store and the view read the same moment.
ReferenceDate snapshotNow()
{
    return ReferenceDate::fromDateTime(fixedNow());
}

// Every footer task is the same except for its status and a fresh id, so the eight footer pictures
// differ only where the status changes the bar.
OutboundTask footerTask(Status status)
{
    OutboundTask t;
    // A new id on each call; the model and the view find the task through the store by this id, so
    // it must be the one passed to add.
    t.id = QUuid::createUuid();
    t.title = QStringLiteral("预订曼谷花园餐厅今晚七点两人位");
    t.phoneNumber = QStringLiteral("+86 138 0013 8000");
    t.status = status;
    // The task is stamped 900 seconds, or fifteen minutes, before the snapshot's now.
    t.createdAt = snapshotNow().addingSeconds(-900);
    t.callId = QStringLiteral("out_1772850600000");
    OutboundPlan plan;
    plan.target = QStringLiteral("Bangkok Garden Restaurant");
    plan.objective = QStringLiteral("Book a table for two at 7 pm");
    plan.language = QStringLiteral("th");
    t.plan = plan;
    return t;
}

// The footer bar as it stands at the bottom of a detail window.
void footer(Context &context, const QString &name, Status status)
{
    Scene scene = makeScene(context.scratch, name);
    OutboundTaskStore::Environment environment;
    // The store reads time through this function, so its idea of now agrees with the value handed
    // to setTask below.
    environment.now = &snapshotNow;
    environment.makeSocket = {}; // pictures never open a call's socket
    // With a day between sweeps, any periodic sweep falls far outside the span of one picture.
    environment.sweepInterval = std::chrono::hours(24);
    OutboundTaskStore store(*scene.defaults, environment);
    // `shown` is kept only for its id; the view is given the store's own copy of the task.
    const OutboundTask shown = footerTask(status);
    store.add(shown);
    TaskDetailModel model(store, shown.id);
    TaskDetailFullScreen view(model);
    // The view gets what the store holds after add, not the local `shown`.
    view.setTask(store.task(shown.id), snapshotNow());
    QWidget *bar = view.footer();
    // The view is laid out at the detail window's fixed size so the bar gets its real width, but
    // the render callback captures only the footer widget at its own size.
    context.show(name, &view, Frame::fixed, TaskDetailWindow::kSize, [bar] { return renderAt(bar, bar->size()); });
}

void optionCards(Context &context)
{
    QWidget column;
    // autoFillBackground is needed for the palette's Window colour to be painted behind the cards.
    column.setAutoFillBackground(true);
    QPalette palette = column.palette();
    palette.setColor(QPalette::Window, Theme::background());
    column.setPalette(palette);
    auto *layout = new QVBoxLayout(&column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    // Each option is an id, a title and an optional detail; the five cover a detail, none
    // (nullopt), a long detail that must wrap, a title with markup under an unknown id, and a
    // second card without a detail.
    const QList<OutboundTask::DecisionOption> options{
        {QStringLiteral("reschedule"), QStringLiteral("改到九点"), QStringLiteral("接受九点的位置，并确认预订人姓名。")},
        {QStringLiteral("provide_callback"), QStringLiteral("请餐厅有空位时回电"), std::nullopt},
        {QStringLiteral("use_inbound"), QStringLiteral("Let them call the hotline"),
         QStringLiteral("The restaurant only takes changes through its own hotline, which is staffed from 10 am to "
                        "10 pm every day; the AI can ask them to expect your call and note the booking number.")},
        {QStringLiteral("ask_a_friend"), QStringLiteral("<b>Ask someone else</b>"), QStringLiteral("An id the app does not know")},
        {QStringLiteral("cancel"), QStringLiteral("取消预订"), std::nullopt},
    };
    for (const OutboundTask::DecisionOption &option : options)
        layout->addWidget(new DecisionOptionCard(option, &column));
    // The column holds the focus, so that no card's button shows a focus ring; Tab never stops on it.
    column.setFocusPolicy(Qt::ClickFocus);
    column.setFocus();
    // The height is heightForWidth(640) when the layout reports a positive value; otherwise it is
    // sizeHint().height(), because heightForWidth returns -1 when height does not depend on width.
    context.show(QStringLiteral("taskfooter-option-cards"), &column, Frame::fixed,
                 QSize(640, column.heightForWidth(640) > 0 ? column.heightForWidth(640) : column.sizeHint().height()));
}

void renderTaskDetailFooter(Context &context)
{
    // Each status is paired with a name suffix; for example, needsDecision becomes the picture
    // "taskfooter-needsdecision".
    const QList<std::pair<const char *, Status>> statuses{
        {"pending", Status::pending},     {"calling", Status::calling},
        {"done", Status::done},           {"uncertain", Status::uncertain},
        {"partial", Status::partial},     {"needsdecision", Status::needsDecision},
        {"failed", Status::failed},       {"cancelled", Status::cancelled},
    };
    // One footer picture per listed status, eight in all, then the option cards.
    for (const auto &[name, status] : statuses)
        footer(context, QStringLiteral("taskfooter-") + QString::fromLatin1(name), status);
    optionCards(context);
}

} // namespace

// Registers this group under "taskfooter" with renderTaskDetailFooter as its entry point.
TALWEN_SNAPSHOT_GROUP("taskfooter", renderTaskDetailFooter);
