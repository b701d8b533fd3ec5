// The planning chat by keyboard alone: the composer's field and send button are reached by Tab and
// Space on the button sends; on the proposed-call card Tab reaches every field in reading order,
// a field typed in and left with Tab commits as leaving it with the pointer does, the arrows step
// the time of the call, and Return on the confirm button confirms.
#include "ChatViews/ChatViewSupport.h"

#include "UI/Main/Pages/Chat/ChatComposer.h"
#include "UI/Main/Pages/Chat/EditableField.h"
#include "UI/Main/Pages/Chat/GrowingTextEdit.h"
#include "UI/Main/Pages/Chat/InlineTaskCard.h"
#include "UI/Main/Pages/Chat/PhoneNumberInput.h"
#include "UI/Main/Pages/Chat/WhenToCallPicker.h"
#include "Calls/QtPrinters.h"
#include "support/AccessibilityCheck.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

namespace {

using namespace chat_test;

// The panel must report no keyboard faults. Focus then has to reach the text field by Tab,
// starting from the panel's first control. After typing, one Tab must land on the send button, and
// Space on it must append a MessageItem that carries the typed text.
TEST_F(ChatPanelTest, KeyboardOnlyTheComposerSendsWithItsButton)
{
    showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    ChatComposer *composer = panel->composer();
    EXPECT_EQ(AccessibilityCheck::keyboardFaults(panel), QStringList{});
    ASSERT_TRUE(AccessibilityCheck::tabTo(composer->textField(), AccessibilityCheck::firstControl(panel)));
    QTest::keyClicks(composer->textField(), QStringLiteral("Call my dentist"));
    settle();
    // A disabled button is skipped by Tab, so the focus check that follows depends on typing
    // having enabled it.
    ASSERT_TRUE(composer->sendButton()->isEnabled());
    QTest::keyClick(composer->textField(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), composer->sendButton());
    // The count before sending is also the index of the first item added after it, which is where
    // the sent message is looked up.
    const qsizetype before = model->items().size();
    QTest::keyClick(composer->sendButton(), Qt::Key_Space);
    settle();
    ASSERT_GT(model->items().size(), before);
    // get_if yields null when the item at that index is some other alternative of the variant, so
    // the next assertion fails if anything but a message was appended first.
    const auto *sent = std::get_if<MessageItem>(&model->items().at(before));
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->text, QStringLiteral("Call my dentist"));
}

// The card fixture replaces the phone region source and the picker's clock before each test and
// clears both afterwards. TearDown destroys the card first, while the hooks still point at this
// fixture's lambdas.
class CardKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PhoneNumberInput::setRegionSourceForTesting([] { return QStringLiteral("TH"); });
        // The lambda captures this, so the picker reads the fixed moment held in `now` and not the
        // real clock.
        WhenToCallPicker::setClockForTesting([this] { return now; });
    }
    void TearDown() override
    {
        card.reset();
        PhoneNumberInput::setRegionSourceForTesting({});
        WhenToCallPicker::setClockForTesting({});
    }

    // Plan edits are collected in `plans`, schedule edits in `schedules` and confirms are counted,
    // while both phone callbacks do nothing.
    InlineTaskCard::Callbacks callbacks()
    {
        InlineTaskCard::Callbacks c;
        c.onPlanEdit = [this](const OutboundPlan &plan) { plans.append(plan); };
        c.onPhoneEdit = [](const QString &) {};
        c.onUserPhoneEdit = [](const QString &) {};
        c.onScheduleEdit = [this](const std::optional<ReferenceDate> &at) { schedules.append(at); };
        c.onConfirm = [this] { ++confirms; };
        return c;
    }

    ReferenceDate now = ReferenceDate::fromDateTime(QDateTime(QDate(2026, 3, 7), QTime(10, 30, 42), Qt::UTC));
    QList<OutboundPlan> plans;
    QList<std::optional<ReferenceDate>> schedules;
    int confirms = 0;
    std::unique_ptr<InlineTaskCard> card;
};

TEST_F(CardKeyboardTest, TabReachesEveryFieldTypingCommitsArrowsStepTheTimeAndReturnConfirms)
{
    PlanItem item;
    item.id = QUuid::createUuid();
    item.plan.target = QStringLiteral("Dr. Weber");
    item.plan.objective = QStringLiteral("Book a check-up");
    item.plan.context = QStringLiteral("Mornings only");
    item.plan.language = QStringLiteral("th");
    item.phoneNumber = QStringLiteral("+66 812");
    item.scheduledAt = ReferenceDate::fromSecondsSinceReferenceDate(800000000.0);
    card = std::make_unique<InlineTaskCard>(item, callbacks());
    // heightForWidth can return zero or less when the layout gives no such height, and 700 is the
    // fallback then.
    card->resize(560, card->heightForWidth(560) > 0 ? card->heightForWidth(560) : 700);
    card->show();
    // The window is activated and pending events are run so that focus and Tab work before the
    // cycle is read.
    QApplication::setActiveWindow(card.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(card.get()));
    QCoreApplication::processEvents();

    const QStringList faults = AccessibilityCheck::keyboardFaults(card.get());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    // The paths of the cycle's widgets are gathered only to print the whole order in a failure
    // message.
    const QList<QWidget *> cycle = AccessibilityCheck::tabCycle(card.get());
    QStringList order;
    for (QWidget *w : cycle)
        order << AccessibilityCheck::pathOf(w);
    const QList<QWidget *> fields{card->callingField()->editor(), card->toDoField()->editor(), card->languageButton(),
                                  card->notesField()->editor(), card->phoneInput()->digitsField(),
                                  card->whenToCallPicker()->dateEdit(), card->whenToCallPicker()->timeEdit(),
                                  card->confirmButton()};
    // The field indices must rise strictly through the cycle. indexOf gives -1 for a widget
    // outside it, and -1 is not greater than the starting -1, so an unreachable first field fails
    // as well.
    qsizetype last = -1;
    for (QWidget *field : fields) {
        // The check follows focus proxies to their end, because the cycle holds the widget that
        // actually takes focus.
        while (field->focusProxy())
            field = field->focusProxy();
        const qsizetype at = cycle.indexOf(field);
        EXPECT_GT(at, last) << "out of reach or out of order: " << AccessibilityCheck::pathOf(field).toStdString() << "\n"
                            << order.join(QLatin1Char('\n')).toStdString();
        // std::max keeps a failed field's -1 from lowering the bar, so later fields are still
        // compared with the furthest point reached.
        last = std::max(last, at);
    }

    // "Calling": typed and left with Tab, it commits once with the new target.
    plans.clear();
    ASSERT_TRUE(AccessibilityCheck::tabTo(card->callingField()->editor(), AccessibilityCheck::firstControl(card.get())));
    // Selecting all makes the typing replace "Dr. Weber" instead of adding to it.
    card->callingField()->editor()->selectAll();
    QTest::keyClicks(card->callingField()->editor(), QStringLiteral("Dr. Roth"));
    QTest::keyClick(card->callingField()->editor(), Qt::Key_Tab);
    // `plans` was emptied just before, so exactly one entry means Tab committed the edit once.
    ASSERT_EQ(plans.size(), 1);
    EXPECT_EQ(plans.first().target, std::optional<QString>(QStringLiteral("Dr. Roth")));
    EXPECT_EQ(QApplication::focusWidget(), card->toDoField()->editor());

    // The call's language: Return opens its menu (a menu of its own event loop), Down moves to
    // another language and Return chooses it.
    QToolButton *language = card->languageButton();
    ASSERT_TRUE(AccessibilityCheck::tabTo(language));
    plans.clear();
    bool opened = false;
    QString chosen;
    // Return on the button opens the menu in an event loop of its own, and keyClick does not
    // return until that loop ends. This zero-delay timer therefore runs inside the menu. It
    // presses Down at most once per action and stops on the first action whose data is not "th",
    // the card's current language.
    QTimer::singleShot(0, language, [&] {
        QMenu *menu = language->menu();
        opened = menu && menu->isVisible();
        if (!opened)
            return;
        for (int i = 0; i < menu->actions().size(); ++i) {
            QTest::keyClick(menu, Qt::Key_Down);
            if (menu->activeAction() && menu->activeAction()->data().toString() != QStringLiteral("th"))
                break;
        }
        chosen = menu->activeAction() ? menu->activeAction()->data().toString() : QString();
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(language, Qt::Key_Return);
    ASSERT_TRUE(opened);
    ASSERT_FALSE(chosen.isEmpty());
    ASSERT_FALSE(plans.isEmpty());
    EXPECT_EQ(plans.last().language, std::optional<QString>(chosen));
    // The desktop gives the activation back to the card's window once the menu is gone.
    QApplication::setActiveWindow(card.get());

    // The time of the call: Up steps it and reports the new moment.
    QTimeEdit *time = card->whenToCallPicker()->timeEdit();
    ASSERT_TRUE(AccessibilityCheck::tabTo(time));
    // Only growth is required: Up must add at least one report, and the last report must hold a
    // moment.
    const qsizetype reported = schedules.size();
    QTest::keyClick(time, Qt::Key_Up);
    ASSERT_GT(schedules.size(), reported);
    ASSERT_TRUE(schedules.last().has_value());

    ASSERT_TRUE(card->confirmButton()->isEnabled());
    ASSERT_TRUE(AccessibilityCheck::tabTo(card->confirmButton()));
    QTest::keyClick(card->confirmButton(), Qt::Key_Return);
    EXPECT_EQ(confirms, 1);
}

} // namespace
