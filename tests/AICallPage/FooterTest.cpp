// The task detail's footer as the user sees it: the buttons of each status, their looks, the row
// following the live task, and the decision option card.
#include "AICallPage/AICallPageSupport.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/DecisionOptionCard.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFooter.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFullScreen.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailWindow.h"
#include "Utilities/L10n.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>

namespace ai_call_page {
namespace {

using Footer = TaskDetailFooter;
using Look = TaskDetailFooter::BtnStyle;
using Action = TaskDetailFooter::Action;

// The eight statuses every table test walks; ButtonsOfEveryStatus checks its table has the same
// count, so a status added here without a table row fails there.
const QList<Status> kAllStatuses{Status::pending, Status::calling,       Status::done,   Status::uncertain,
                                 Status::partial, Status::needsDecision, Status::failed, Status::cancelled};

// Each row is the whole expected footer row for one status, compared as a list, so a wrong order,
// key, symbol, look or action all fail.
TEST(TaskDetailFooterTable, ButtonsOfEveryStatus)
{
    const QString redial = QStringLiteral("phone.arrow.up.right.fill");
    // The plain primary close is shared by done, needsDecision, failed and cancelled, which
    // therefore draw the same closing button.
    const Footer::Button close{QStringLiteral("关闭"), QString(), Look::primary, Action::close};
    const QList<std::pair<Status, QList<Footer::Button>>> table{
        {Status::pending,
         {{QStringLiteral("取消任务"), QString(), Look::secondary, Action::removeTask},
          {QStringLiteral("立即拨打"), QStringLiteral("phone.fill"), Look::primary, Action::dialNow}}},
        {Status::calling,
         {{QStringLiteral("强制结束"), QStringLiteral("phone.down.fill"), Look::destructive, Action::forceEnd}}},
        {Status::done, {{QStringLiteral("重拨"), redial, Look::secondary, Action::redial}, close}},
        {Status::uncertain,
         {{QStringLiteral("标记完成"), QStringLiteral("checkmark.circle.fill"), Look::secondary, Action::markDone},
          {QStringLiteral("重新拨打"), redial, Look::primary, Action::redial}}},
        // The one status whose close steps back behind the redial.
        {Status::partial,
         {{QStringLiteral("重新拨打"), redial, Look::primary, Action::redial},
          {QStringLiteral("关闭"), QString(), Look::secondary, Action::close}}},
        {Status::needsDecision, {close}},
        {Status::failed, {{QStringLiteral("重拨"), redial, Look::secondary, Action::redial}, close}},
        {Status::cancelled, {close}},
    };
    // Without this, a status left out of the table would never be compared at all.
    ASSERT_EQ(table.size(), kAllStatuses.size());
    for (const auto &[status, expected] : table)
        EXPECT_EQ(Footer::buttons(status), expected) << OutboundTask::statusText(status).toStdString();
}

TEST(TaskDetailFooterTable, EveryKeyIsInBothTablesAndEverySymbolIsDrawn)
{
    // Both languages must hold every key, or one of them would show a raw key on a button.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        QSet<QString> keys;
        const QDir dir(QStringLiteral(":/l10n/") + language + QStringLiteral(".lproj"));
        for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Keys from all files of a language are merged, so a key counts wherever it sits in
            // that language's folder.
            for (const QString &key : QJsonDocument::fromJson(file.readAll()).object().keys())
                keys.insert(key);
        }
        for (Status status : kAllStatuses) {
            for (const Footer::Button &button : Footer::buttons(status))
                EXPECT_TRUE(keys.contains(button.key)) << language.toStdString() << ": " << button.key.toStdString();
        }
    }
    // Besides the footer symbols, the symbols the decision option cards use, as listed in
    // SymbolsByExactId below.
    QStringList symbols{QStringLiteral("arrow.clockwise"), QStringLiteral("circle.fill"),
                        QStringLiteral("calendar"), QStringLiteral("xmark.circle.fill"),
                        QStringLiteral("phone.arrow.down.left.fill"), QStringLiteral("phone.connection.fill")};
    for (Status status : kAllStatuses) {
        for (const Footer::Button &button : Footer::buttons(status)) {
            // Buttons without a symbol, such as close or the task cancel, have nothing to look up.
            if (!button.symbol.isEmpty())
                symbols << button.symbol;
        }
    }
    for (const QString &symbol : symbols) {
        // A symbol must be both known by name and backed by an existing resource file, or it would
        // draw nothing.
        EXPECT_TRUE(SymbolIcon::isKnown(symbol)) << symbol.toStdString();
        EXPECT_TRUE(QFile::exists(SymbolIcon::resourcePath(symbol))) << symbol.toStdString();
    }
}

TEST(TaskDetailFooterTable, TheThreeLooks)
{
    // One look's expected drawing: the KitButton shape, its tint and its text colour.
    struct Case {
        Look look;
        KitButton::Style shape;
        QColor fill;
        QColor text;
    };
    const QList<Case> cases{
        {Look::primary, KitButton::Style::filled, Theme::secondaryContainer(), Qt::white},
        {Look::secondary, KitButton::Style::outlined, Theme::withAlpha(Theme::outlineVariant(), 0.6), Theme::onSurface()},
        {Look::destructive, KitButton::Style::filled, Theme::error(), Qt::white},
    };
    for (const Case &c : cases) {
        int clicks = 0;
        // The unique_ptr owns the returned parentless button; the callback counts clicks so the
        // wiring is checked too.
        std::unique_ptr<KitButton> button(Footer::btn(QStringLiteral("Go"), c.look, QStringLiteral("phone.fill"), [&] { ++clicks; }));
        EXPECT_EQ(button->style(), c.shape);
        // Outlined: the tint is the border; the fill behind it is the card white.
        EXPECT_EQ(button->tint(), c.fill);
        EXPECT_EQ(button->textColor(), c.text);
        EXPECT_EQ(button->text(), QStringLiteral("Go"));
        // The 34 matches the middle of the snapshot bar's 12 + 34 + 12 height.
        EXPECT_EQ(button->height(), 34);
        EXPECT_EQ(button->font().pixelSize(), 12);
        // One click must reach the callback exactly once, not zero or twice.
        button->click();
        EXPECT_EQ(clicks, 1);
    }
    // The width follows the content.
    std::unique_ptr<KitButton> shortOne(Footer::btn(QStringLiteral("Go"), Look::primary, QString(), [] {}));
    // Both buttons have the same look and no symbol, so only the text differs between them.
    std::unique_ptr<KitButton> longOne(Footer::btn(QStringLiteral("Go somewhere far"), Look::primary, QString(), [] {}));
    EXPECT_LT(shortOne->sizeHint().width(), longOne->sizeHint().width());
}

TEST_F(PageTest, TheFooterShowsTheStatusButtonsAtTheTrailingEnd)
{
    AIOutboundPage &p = build();
    for (Status status : kAllStatuses) {
        SCOPED_TRACE(OutboundTask::statusText(status).toStdString());
        const OutboundTask task = makeTask(QStringLiteral("t"), status);
        // Settling after each step lets the page take in the new task before its detail is opened,
        // and the detail build before it is read.
        store->add(task);
        settle();
        p.openDetail(task.id);
        settle();
        TaskDetailFullScreen *detail = p.detailWindow()->detail();
        const QList<KitButton *> shown = detail->actions()->buttonWidgets();
        const QList<Footer::Button> expected = Footer::buttons(status);
        ASSERT_EQ(shown.size(), expected.size());
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown.at(i)->text(), L(expected.at(i).key));
            EXPECT_TRUE(shown.at(i)->isVisible());
            // Secondary is the only look drawn outlined; primary and destructive are both filled.
            EXPECT_EQ(shown.at(i)->style(), expected.at(i).style == Look::secondary ? KitButton::Style::outlined
                                                                                    : KitButton::Style::filled);
            if (i > 0) {
                // geometry().right() is x + width - 1, so the gap is 8: a button at x 100 and 80
                // wide ends at 179, and the next starts at 188.
                EXPECT_EQ(shown.at(i)->x(), shown.at(i - 1)->geometry().right() + 1 + 8);
            }
        }
        // Flush right inside the bar's 12-point padding.
        QWidget *bar = detail->footer();
        // The last button's trailing edge, mapped into the bar's coordinates.
        const QPoint end = shown.last()->mapTo(bar, QPoint(shown.last()->width(), 0));
        // For a bar 1100 wide the row must end at 1088, right against the padding.
        EXPECT_EQ(end.x(), bar->width() - 12);
        // Closing before the next status means each pass opens a fresh detail for its own task.
        p.closeDetail(task.id);
        settle();
    }
}

TEST_F(PageTest, TheFooterFollowsTheLiveTaskAndKeepsItsButtonsWhileTheStatusStays)
{
    AIOutboundPage &p = build();
    OutboundTask task = makeTask(QStringLiteral("t"), Status::calling);
    task.callId = QStringLiteral("out_1");
    store->add(task);
    settle();
    p.openDetail(task.id);
    settle();
    Footer *footer = p.detailWindow()->detail()->actions();
    // A QPointer lets the test see later whether the button was deleted.
    QPointer<KitButton> forceEnd = footer->buttonWidgets().value(0);
    ASSERT_TRUE(forceEnd);

    // A new turn of the running call: the same button, a press in progress survives.
    task.transcript << turn(OutboundTask::Speaker::callee, QStringLiteral("Hallo"));
    // Only the transcript changes; the status stays calling.
    store->update(task);
    settle();
    // The same single pointer proves the row was not rebuilt, so a press held on the button is not
    // lost.
    EXPECT_EQ(footer->buttonWidgets(), QList<KitButton *>{forceEnd.data()});

    // The call ends: the row is rebuilt, the old button goes after the event loop's turn.
    task.status = Status::done;
    store->update(task);
    // The refresh runs now, before any event loop turn, so the old button can be caught before its
    // deletion.
    p.refreshNow();
    EXPECT_TRUE(forceEnd);
    // Right after the rebuild the old button still exists but is hidden; it is deleted later, not
    // at once.
    EXPECT_FALSE(forceEnd->isVisible());
    flushDeletes();
    // Once the deferred deletes run, the QPointer has gone null.
    EXPECT_FALSE(forceEnd);
    QStringList texts;
    for (KitButton *button : footer->buttonWidgets())
        texts << button->text();
    // The rebuilt row holds the translated texts of done's two buttons, in the table's order.
    EXPECT_EQ(texts, (QStringList{L("重拨"), L("关闭")}));
}

TEST(DecisionOptionCardTest, SymbolsByExactId)
{
    // Ids match exactly: a different case, a trailing space, an unknown id or an empty id all fall
    // back to circle.fill.
    const QList<std::pair<QString, QString>> table{
        {QStringLiteral("provide_callback"), QStringLiteral("phone.arrow.down.left.fill")},
        {QStringLiteral("reschedule"), QStringLiteral("calendar")},
        {QStringLiteral("cancel"), QStringLiteral("xmark.circle.fill")},
        {QStringLiteral("use_inbound"), QStringLiteral("phone.connection.fill")},
        {QStringLiteral("retry"), QStringLiteral("arrow.clockwise")},
        {QStringLiteral("Retry"), QStringLiteral("circle.fill")},
        {QStringLiteral("retry "), QStringLiteral("circle.fill")},
        {QStringLiteral("CANCEL"), QStringLiteral("circle.fill")},
        {QStringLiteral("ask_a_friend"), QStringLiteral("circle.fill")},
        {QString(), QStringLiteral("circle.fill")},
    };
    for (const auto &[id, symbol] : table) {
        EXPECT_EQ(DecisionOptionCard::iconName(id), symbol) << id.toStdString();
        // A card built from the id alone must pick the same symbol as the static lookup.
        DecisionOptionCard card({id, QStringLiteral("t"), std::nullopt});
        EXPECT_EQ(card.iconName(), symbol) << id.toStdString();
    }
}

TEST(DecisionOptionCardTest, TextsChooseButtonAndWrapping)
{
    // Markup in the title checks it is shown as literal text, never as rich text.
    DecisionOptionCard bare({QStringLiteral("retry"), QStringLiteral("<b>Try</b> again"), std::nullopt});
    EXPECT_EQ(bare.titleLabel()->text(), QStringLiteral("<b>Try</b> again"));
    EXPECT_EQ(bare.titleLabel()->textFormat(), Qt::PlainText);
    // An option without a detail builds no detail label at all.
    EXPECT_EQ(bare.detailLabel(), nullptr);
    // A literal for the platform's translation: no string table turns it into anything else.
    EXPECT_EQ(bare.chooseButton()->text(), QStringLiteral("Choose"));
    EXPECT_EQ(DecisionOptionCard::chooseTitle(), QStringLiteral("Choose"));

    int chosen = 0;
    // The chosen signal carries the card's own option, here with id retry.
    QObject::connect(&bare, &DecisionOptionCard::chosen, [&](const OutboundTask::DecisionOption &option) {
        EXPECT_EQ(option.id, QStringLiteral("retry"));
        ++chosen;
    });
    bare.chooseButton()->click();
    EXPECT_EQ(chosen, 1);

    const QString sentence = QStringLiteral("Ask the front desk to hold the room until nine, and mention the booking number. ");
    DecisionOptionCard shortDetail({QStringLiteral("retry"), QStringLiteral("Try"), QStringLiteral("<i>Soon</i>")});
    // Six repeats of a long sentence force several wrapped lines at 480 wide.
    DecisionOptionCard longDetail({QStringLiteral("retry"), QStringLiteral("Try"), sentence.repeated(6)});
    EXPECT_EQ(shortDetail.detailLabel()->text(), QStringLiteral("<i>Soon</i>"));
    EXPECT_EQ(shortDetail.detailLabel()->textFormat(), Qt::PlainText);
    ASSERT_TRUE(longDetail.hasHeightForWidth());
    // The long detail wraps: the card grows taller at the same width, never wider.
    EXPECT_GT(longDetail.heightForWidth(480), shortDetail.heightForWidth(480) + 40);
    // The card's minimum width stays within 480, so a long detail wraps rather than widening the
    // card.
    EXPECT_LE(longDetail.minimumSizeHint().width(), 480);
    // Even a card with no detail label reports a positive height for a given width.
    EXPECT_GT(bare.heightForWidth(480), 0);
}

} // namespace
} // namespace ai_call_page
