// The planning chat: the panel with its rows (bubbles, the typing row, task rows) and the
// proposed-call card in each of its states.
#include "snapshots/SnapshotKit.h"

#include "Core/OutboundTaskStore.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/Pages/Chat/OutboundChatPanel.h"
#include "UI/Main/Pages/Chat/OutboundChatPanelPreview.h"
#include "UI/Main/Pages/Chat/PhoneNumberInput.h"
#include "UI/Main/Pages/Chat/WhenToCallPicker.h"

#include <QCoreApplication>
#include <QTimeZone>

using namespace Snapshots;

namespace {

// The same size is used for resize and for the picture, so the layout and the captured frame
// agree.
const QSize kPanelSize(700, 700);

// Every message gets a fresh random id, so two messages with the same text are still distinct
// items.
MessageItem message(MessageItem::Sender sender, const QString &text)
{
    return MessageItem{QUuid::createUuid(), sender, text};
}

MessageItem user(const QString &text) { return message(MessageItem::Sender::user, text); }
MessageItem assistant(const QString &text) { return message(MessageItem::Sender::assistant, text); }

// Builds a date from fixedNow's date plus dayOffset days, at hour:minute in fixedNow's time zone.
// For example, at(3, 15, 45) is three days after the fixed date at 15:45, and every run gets the
// same value because the clock is never read.
ReferenceDate at(int dayOffset, int hour, int minute)
{
    const QDateTime now = fixedNow();
    return ReferenceDate::fromDateTime(QDateTime(now.date().addDays(dayOffset), QTime(hour, minute), now.timeZone()));
}

// A fully filled card: target, objective, context, the language "th", two contingencies, a
// narrative, a phone number and a time of 10:35 on the fixed day. Each card picture alters just
// one part of this baseline.
PlanItem dentistCard()
{
    PlanItem card;
    card.id = QUuid::createUuid();
    card.plan.target = QStringLiteral("Bangkok Smile Dental Clinic");
    card.plan.objective = QStringLiteral("Book a check-up and cleaning for next Tuesday afternoon");
    card.plan.context = QStringLiteral("Patient: 王小明; first visit; prefers a female dentist");
    card.plan.language = QStringLiteral("th");
    OutboundPlan::Strategy strategy;
    OutboundPlan::Contingency first;
    first.tryFirst = QStringLiteral("Ask for Wednesday instead");
    OutboundPlan::Contingency second;
    second.tryFirst = QStringLiteral("Ask to be called back");
    strategy.contingencies = QList<OutboundPlan::Contingency>{first, second};
    card.plan.strategy = strategy;
    card.narrative = QStringLiteral("I'll call the clinic in Thai, ask for a Tuesday afternoon slot and confirm the booking.");
    card.phoneNumber = QStringLiteral("+66 21234567");
    card.scheduledAt = at(0, 10, 35);
    return card;
}

// Each picture gets its own scene and task store. The store's clock is pinned to fixedNow, and its
// aside folder sits under scratch with the picture's name, so stores never share files.
void panel(Context &context, const QString &name, const std::function<void(OutboundChatPanelModel &)> &prepare)
{
    const Scene scene = makeScene(context.scratch, name);
    OutboundTaskStore::Environment environment;
    environment.now = [] { return ReferenceDate::fromDateTime(fixedNow()); };
    environment.asideFolder = context.scratch + QStringLiteral("/aside-") + name;
    OutboundTaskStore store(*scene.defaults, environment);
    // The panel is resized and shown before prepare runs, so the model changes reach a live,
    // laid-out panel.
    OutboundChatPanel view(store, *scene.state);
    view.resize(kPanelSize);
    view.show();
    prepare(*view.model());
    // The rows follow the model on the next turn of the event loop, then the list scrolls.
    for (int i = 0; i < 6; ++i) {
        // Each round first delivers queued events and then runs the rest of the loop. Six rounds
        // leave room for work that one round posts for the next.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The panel is drawn on the desktop colour rather than a sheet background.
    context.show(name, &view, Frame::fixed, kPanelSize, Look{desktopColour()});
}

// Every card picture opens with the same user request and then the card, after change has been
// applied to it. change is captured by reference, which holds because panel runs prepare before it
// returns.
void cardPanel(Context &context, const QString &name, const std::function<void(PlanItem &)> &change)
{
    panel(context, name, [&](OutboundChatPanelModel &m) {
        OutboundChatPanelPreview::append(m, user(QStringLiteral("帮我打电话给牙医，预约下周二下午洗牙")));
        PlanItem card = dentistCard();
        change(card);
        OutboundChatPanelPreview::append(m, card);
    });
}

void renderChat(Context &context)
{
    // Animation is frozen, the picker's clock is pinned to fixedNow and the phone region is fixed
    // to "TH". All three are undone at the end in reverse order.
    UiAnimation::setFrozen(true);
    WhenToCallPicker::setClockForTesting([] { return ReferenceDate::fromDateTime(fixedNow()); });
    PhoneNumberInput::setRegionSourceForTesting([] { return QStringLiteral("TH"); });

    // A do-nothing prepare shows the panel exactly as a fresh model leaves it.
    panel(context, QStringLiteral("chat-greeting"), [](OutboundChatPanelModel &) {});
    panel(context, QStringLiteral("chat-typing"), [](OutboundChatPanelModel &m) {
        OutboundChatPanelPreview::append(m, user(QStringLiteral("我叫小明")));
        OutboundChatPanelPreview::setTyping(m, true);
    });
    panel(context, QStringLiteral("chat-long-reply"), [](OutboundChatPanelModel &m) {
        OutboundChatPanelPreview::append(m, user(QStringLiteral("Can you call my landlord about the broken heater?")));
        OutboundChatPanelPreview::append(m, assistant(QStringLiteral(
            "Of course. Before I call, tell me a little more: when did the heater stop working, have you "
            "already reported it in writing, and is there a time of day when your landlord is easiest to "
            "reach? I will ask for a repair date this week and note anything they promise.\n\nIf they do "
            "not answer, should I leave a message or try again later?")));
    });
    panel(context, QStringLiteral("chat-one-word"), [](OutboundChatPanelModel &m) {
        OutboundChatPanelPreview::append(m, user(QStringLiteral("Hi")));
        OutboundChatPanelPreview::append(m, assistant(QStringLiteral("Okay")));
        OutboundChatPanelPreview::append(m, user(QStringLiteral("好")));
    });
    // The phone holds only a country prefix and the narrative is cleared, so the card shows its
    // unfilled state.
    cardPanel(context, QStringLiteral("chat-card-new"), [](PlanItem &c) {
        c.phoneNumber = QStringLiteral("+66 ");
        c.narrative.reset();
    });
    // The baseline card, unchanged.
    cardPanel(context, QStringLiteral("chat-card-valid"), [](PlanItem &) {});
    // The plan asks for the user's own phone, with a purpose text, and the user phone is only
    // partly typed.
    cardPanel(context, QStringLiteral("chat-card-own-phone"), [](PlanItem &c) {
        OutboundPlan::ValidationStrategy validation;
        validation.needsUserPhone = true;
        validation.userPhonePurpose = QStringLiteral("诊所会把预约确认短信发到您的手机");
        c.plan.validationStrategy = validation;
        c.userPhone = QStringLiteral("+86 138001");
    });
    cardPanel(context, QStringLiteral("chat-card-error"), [](PlanItem &c) {
        c.errorText = QStringLiteral("拨号失败：呼叫后端拒绝了这通电话。");
    });
    cardPanel(context, QStringLiteral("chat-card-submitting"), [](PlanItem &c) { c.isSubmitting = true; });
    cardPanel(context, QStringLiteral("chat-card-confirmed"), [](PlanItem &c) { c.confirmed = true; });
    // Only the phone number differs from the valid card: it uses a +358 prefix instead of the +66
    // one.
    cardPanel(context, QStringLiteral("chat-card-held"), [](PlanItem &c) { c.phoneNumber = QStringLiteral("+358 40 1234567"); });
    // Two task rows: the first with no date (std::nullopt) and the second at(3, 15, 45). Assistant
    // replies follow each, so rows of both kinds sit together in the list.
    panel(context, QStringLiteral("chat-task-rows"), [](OutboundChatPanelModel &m) {
        OutboundChatPanelPreview::append(m, user(QStringLiteral("好的，就这样")));
        OutboundChatPanelPreview::append(m, TaskCreatedItem{QUuid::createUuid(), QUuid::createUuid(),
                                                            QStringLiteral("Bangkok Smile Dental Clinic"),
                                                            QStringLiteral("+6621234567"), std::nullopt});
        OutboundChatPanelPreview::append(m, assistant(QStringLiteral("好的，正在拨打。")));
        OutboundChatPanelPreview::append(m, TaskCreatedItem{QUuid::createUuid(), QUuid::createUuid(),
                                                            QStringLiteral("Landlord"), QStringLiteral("+6621234567"),
                                                            at(3, 15, 45)});
        OutboundChatPanelPreview::append(m, assistant(QStringLiteral("已安排，届时会自动拨打。")));
    });

    // Passing empty functions removes the test overrides set at the start of the group.
    PhoneNumberInput::setRegionSourceForTesting({});
    WhenToCallPicker::setClockForTesting({});
    UiAnimation::setFrozen(false);
}

} // namespace

// Ties renderChat to the group name "chat".
TALWEN_SNAPSHOT_GROUP("chat", renderChat);
