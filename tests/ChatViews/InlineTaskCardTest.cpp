// The proposed-call card and its input controls, driven through their widgets, with a spy on the
// card's callbacks.
#include "UI/Common/ElidingComboBox.h"
#include "UI/Main/Pages/Chat/EditableField.h"
#include "UI/Main/Pages/Chat/GrowingTextEdit.h"
#include "UI/Main/Pages/Chat/InlineTaskCard.h"
#include "UI/Main/Pages/Chat/PhoneNumberInput.h"
#include "UI/Main/Pages/Chat/WhenToCallPicker.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>
#include <QTimeZone>
#include <QToolButton>

namespace {

using Row = InlineTaskCard::Row;

// The warning the card shows when a number's dial code is not in its list; it is read through L so
// the expectation follows the active translation, not a fixed string.
QString hold() { return L("chat.phone.unsupportedCode"); }
// Builds the expected short-number warning by putting the count into the localized pattern; the
// state cases pass 0 for a bare "+66 " and 3 for the own number "+86 1", the counts the card is
// expected to report.
QString digitWarning(int count)
{
    return fillFormat(L("Need at least 3 phone digits — currently %lld."), {QString::number(count)});
}

// An If-stuck entry with only tryFirst set, so a list can mix entries that have a first thing to
// try with entries that have none and are left out of the row.
OutboundPlan::Contingency contingency(std::optional<QString> tryFirst)
{
    OutboundPlan::Contingency c;
    c.tryFirst = std::move(tryFirst);
    return c;
}

// Every plan field gets its own distinct value, so differences() can tell exactly which one an
// edit changed; each call makes a new id, so two calls are separate items.
PlanItem baseItem()
{
    PlanItem item;
    item.id = QUuid::createUuid();
    item.plan.target = QStringLiteral("Dr. Weber");
    item.plan.objective = QStringLiteral("Book a check-up");
    item.plan.goal = QStringLiteral("A check-up");
    item.plan.context = QStringLiteral("Mornings only");
    // "th" is a code the language menu knows, so the card starts with a checked language.
    item.plan.language = QStringLiteral("th");
    item.plan.bowOutPhrase = QStringLiteral("Thanks, bye");
    // With the TH region, this reads as code +66 and digits "812", which the "valid" state case
    // accepts for confirmation.
    item.phoneNumber = QStringLiteral("+66 812");
    item.scheduledAt = ReferenceDate::fromSecondsSinceReferenceDate(800000000.0);
    return item;
}

// Everything the card reports, in order.
struct Spy {
    // Each list gets one entry per callback, in the order the card calls them; nothing here merges
    // or drops repeats.
    QList<OutboundPlan> plans;
    QStringList phones;
    QStringList userPhones;
    QList<std::optional<ReferenceDate>> schedules;
    int confirms = 0;

    // The lambdas capture this, so the Spy must outlive any card built from them; tests reset it
    // with spy = Spy(), which assigns into the same object, so callbacks of cards made later still
    // land here.
    InlineTaskCard::Callbacks callbacks()
    {
        InlineTaskCard::Callbacks c;
        c.onPlanEdit = [this](const OutboundPlan &plan) { plans.append(plan); };
        c.onPhoneEdit = [this](const QString &phone) { phones.append(phone); };
        c.onUserPhoneEdit = [this](const QString &phone) { userPhones.append(phone); };
        c.onScheduleEdit = [this](const std::optional<ReferenceDate> &at) { schedules.append(at); };
        c.onConfirm = [this] { ++confirms; };
        return c;
    }
};

// Pins the phone input's region and the picker's clock through their test hooks, so numbers
// without a code and "now" come out the same on every run.
class CardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A number stored with no code takes the TH code +66; the cases that need another region
        // set their own source.
        PhoneNumberInput::setRegionSourceForTesting([] { return QStringLiteral("TH"); });
        // The clock returns the member now, read when called, so a test that assigns now before
        // showing a picker moves that picker's "now".
        WhenToCallPicker::setClockForTesting([this] { return now; });
    }
    void TearDown() override
    {
        // The card goes first, while its spy and the test hooks still exist, and only then are the
        // hooks emptied so later tests do not see this fixture's region or clock.
        card.reset();
        PhoneNumberInput::setRegionSourceForTesting({});
        WhenToCallPicker::setClockForTesting({});
    }

    // Each call replaces the previous card, so loops over cases can call it again without cleanup.
    InlineTaskCard &show(const PlanItem &item)
    {
        card = std::make_unique<InlineTaskCard>(item, spy.callbacks());
        // Uses the card's own height for a 560-wide layout when it gives one, and 700 otherwise.
        card->resize(560, card->heightForWidth(560) > 0 ? card->heightForWidth(560) : 700);
        card->show();
        // Focus moves (and so commits) only inside the active window.
        QApplication::setActiveWindow(card.get());
        // Lets the show and the activation take effect before the focus is read below.
        QCoreApplication::processEvents();
        // Activation puts the focus in the first field; that field's later commit is not the test's.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        // Only plan reports are dropped here; phone and own-phone writes made while showing stay,
        // and TheOwnNumberBlockShowsThePurpose relies on that.
        spy.plans.clear();
        return *card;
    }

    // Types into a plan row as the user would and leaves it with Return.
    static void editRow(EditableField *field, const QString &text)
    {
        // Select-all makes typed text replace the whole value; with no text, Delete on that
        // selection leaves the field empty, which is how the clearing cases are typed.
        field->editor()->setFocus();
        field->editor()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field->editor(), Qt::Key_Delete);
        else
            QTest::keyClicks(field->editor(), text);
        // Return ends the edit, and that commit is what reaches onPlanEdit.
        QTest::keyClick(field->editor(), Qt::Key_Return);
    }

    // A UTC moment with seconds set (10:30:42), so tests can tell an exact time from one cut to
    // the minute.
    ReferenceDate now = ReferenceDate::fromDateTime(QDateTime(QDate(2026, 3, 7), QTime(10, 30, 42), Qt::UTC));
    Spy spy;
    std::unique_ptr<InlineTaskCard> card;
};

// The fields in which two plans differ, by name.
QStringList differences(const OutboundPlan &a, const OutboundPlan &b)
{
    // Names each of the five compared fields that differs, then copies those five from b into a
    // copy of a, so operator== on the copies reports any other change as "other"; a language-only
    // edit gives {"language"}.
    QStringList names;
    if (a.target != b.target) names << "target";
    if (a.objective != b.objective) names << "objective";
    if (a.goal != b.goal) names << "goal";
    if (a.context != b.context) names << "context";
    if (a.language != b.language) names << "language";
    OutboundPlan x = a, y = b;
    x.target = y.target; x.objective = y.objective; x.goal = y.goal; x.context = y.context; x.language = y.language;
    if (!(x == y)) names << "other";
    return names;
}

// Each case starts from a fresh spy and card, edits one row as a user would, and requires exactly
// one reported plan that differs from the shown one in just the expected field.
TEST_F(CardTest, EachRowCommitsAWholePlanCopyWithOneFieldChanged)
{
    // With no objective, the To do row shows and edits the goal instead, which the third To do
    // case checks.
    PlanItem goalOnly = baseItem();
    goalOnly.plan.objective.reset();
    struct Case {
        const char *name;
        PlanItem item;
        Row row;
        QString typed;
        QString field;
        std::optional<QString> value;
    };
    // Clearing a row stores no value at all rather than an empty string, and notes are trimmed, so
    // "   " counts as cleared.
    const QList<Case> cases{
        {"calling", baseItem(), Row::calling, QStringLiteral("Dr. Roth"), "target", QStringLiteral("Dr. Roth")},
        {"calling cleared", baseItem(), Row::calling, QString(), "target", std::nullopt},
        {"to do edits the objective", baseItem(), Row::toDo, QStringLiteral("Move the appointment"), "objective", QStringLiteral("Move the appointment")},
        {"to do cleared removes the objective", baseItem(), Row::toDo, QString(), "objective", std::nullopt},
        {"to do edits the goal without objective", goalOnly, Row::toDo, QStringLiteral("Ask for prices"), "goal", QStringLiteral("Ask for prices")},
        {"notes trimmed", baseItem(), Row::notes, QStringLiteral("  After 3 pm  "), "context", QStringLiteral("After 3 pm")},
        {"notes of blanks removed", baseItem(), Row::notes, QStringLiteral("   "), "context", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The old card's reports must not carry over into this case's count.
        spy = Spy();
        InlineTaskCard &view = show(c.item);
        // The case's row picks which of the three editable fields is typed into.
        EditableField *field = c.row == Row::calling ? view.callingField() : c.row == Row::toDo ? view.toDoField() : view.notesField();
        editRow(field, c.typed);
        ASSERT_EQ(spy.plans.size(), 1);
        const OutboundPlan &sent = spy.plans.first();
        EXPECT_EQ(differences(c.item.plan, sent), QStringList{c.field});
        const QString field_ = c.field;
        // Reads back the one field the case names, so the expected value is checked as well as
        // which field changed.
        const std::optional<QString> got = field_ == "target" ? sent.target : field_ == "objective" ? sent.objective
                                         : field_ == "goal" ? sent.goal : sent.context;
        EXPECT_EQ(got, c.value);
        // After Return the field has left edit mode.
        EXPECT_FALSE(field->isEditing());
    }
    // With the objective cleared, "To do" shows the goal.
    EXPECT_EQ(InlineTaskCard::rowText(InlineTaskCard::commitRow(baseItem().plan, Row::toDo, QString()), Row::toDo),
              QStringLiteral("A check-up"));
}

// A focused field keeps the user's draft when the owner sends a new item, and leaving it reports
// that draft even though the user typed nothing.
TEST_F(CardTest, LeavingAFieldCommitsEvenUnchangedAndOutsideChangesWaitForTheUser)
{
    InlineTaskCard &view = show(baseItem());
    EditableField *notes = view.notesField();
    notes->editor()->setFocus();
    // Focus alone puts the field into editing.
    EXPECT_TRUE(notes->isEditing());
    // The owner's value changes meanwhile: the user's text wins when editing ends.
    PlanItem changed = baseItem();
    changed.plan.context = QStringLiteral("From outside");
    // The owner's change arrives while the field is being edited.
    view.setItem(changed);
    EXPECT_EQ(notes->draft(), QStringLiteral("Mornings only"));
    // Moving the focus out commits, which is why the fixture activates the window.
    view.callingField()->editor()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(spy.plans.size(), 1);
    EXPECT_EQ(spy.plans.first().context, std::optional<QString>(QStringLiteral("Mornings only")));
    // Unfocused, the field follows the owner.
    view.setItem(changed);
    EXPECT_EQ(notes->draft(), QStringLiteral("From outside"));
}

// Destroying the card with unsaved typing in a field must not send a plan from the destructor.
TEST_F(CardTest, ACardTakenDownWhileAFieldIsEditedReportsNothing)
{
    InlineTaskCard &view = show(baseItem());
    view.notesField()->editor()->setFocus();
    QTest::keyClicks(view.notesField()->editor(), QStringLiteral(" more"));
    ASSERT_TRUE(view.notesField()->isEditing());
    card.reset();
    EXPECT_TRUE(spy.plans.isEmpty());
}

// The menu matches the plan's code without regard to case ("JA" checks "ja"), checks nothing for a
// code it lacks ("fr"), and checks "en" when the plan has no language; the button shows the
// checked entry's text, or none.
TEST_F(CardTest, TheLanguageMenuSelectsByCodeAndReportsAPick)
{
    struct Case {
        std::optional<QString> language;
        QString checked; // the code checked, empty for none
    };
    const QList<Case> cases{
        {QStringLiteral("th"), QStringLiteral("th")},
        {QStringLiteral("JA"), QStringLiteral("ja")},
        {QStringLiteral("fr"), QString()},
        {std::nullopt, QStringLiteral("en")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language.value_or("none").toStdString());
        spy = Spy();
        PlanItem item = baseItem();
        item.plan.language = c.language;
        InlineTaskCard &view = show(item);
        // The checked action's data holds the language code compared below.
        QAction *checked = view.languageActions()->checkedAction();
        EXPECT_EQ(checked ? checked->data().toString() : QString(), c.checked);
        EXPECT_EQ(view.languageButton()->text(), checked ? checked->text() : QString());
        // Entry 6 of the menu is the one the test expects to report "ko".
        QAction *korean = view.languageActions()->actions().at(6);
        korean->trigger();
        ASSERT_EQ(spy.plans.size(), 1);
        EXPECT_EQ(spy.plans.first().language, std::optional<QString>(QStringLiteral("ko")));
        // Picking a language reports the whole plan with only its language changed.
        EXPECT_EQ(differences(item.plan, spy.plans.first()), QStringList{"language"});
    }
}

// The If-stuck line joins each contingency's tryFirst with " / ", skipping entries without one: A,
// none, B gives "A / B"; with nothing left, the row is hidden.
TEST_F(CardTest, TheIfStuckRowAndTheDividers)
{
    struct Case {
        const char *name;
        std::optional<QList<OutboundPlan::Contingency>> contingencies;
        std::optional<QString> line;
    };
    const QList<Case> cases{
        {"two", QList<OutboundPlan::Contingency>{contingency(QStringLiteral("A")), contingency(std::nullopt), contingency(QStringLiteral("B"))}, QStringLiteral("A / B")},
        {"none with tryFirst", QList<OutboundPlan::Contingency>{contingency(std::nullopt)}, std::nullopt},
        {"empty list", QList<OutboundPlan::Contingency>{}, std::nullopt},
        {"no strategy", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlanItem item = baseItem();
        // The strategy is created only when the case supplies a list, so "no strategy" leaves it
        // absent instead of holding an empty list.
        if (c.contingencies) {
            item.plan.strategy.emplace();
            item.plan.strategy->contingencies = c.contingencies;
        }
        InlineTaskCard &view = show(item);
        EXPECT_EQ(view.contingencyRow()->isVisible(), c.line.has_value());
        if (c.line) {
            EXPECT_EQ(view.contingencyLabel()->text(), *c.line);
        }
        // "Calling", "To do" and "In" always have a row below; "Notes" only when "If stuck" follows.
        const QList<QWidget *> dividers = view.rowDividers();
        // One divider follows each of the first four rows, whether shown or not.
        ASSERT_EQ(dividers.size(), 4);
        EXPECT_TRUE(dividers[0]->isVisible() && dividers[1]->isVisible() && dividers[2]->isVisible());
        EXPECT_EQ(dividers[3]->isVisible(), c.line.has_value());
    }
}

// Checks, for each kind of item, which parts of the card show, whether Confirm is enabled, whether
// it is drawn as ready, which warning shows, and whether a click counts as a confirmation.
TEST_F(CardTest, StatesOfTheCard)
{
    struct Case {
        const char *name;
        std::function<void(PlanItem &)> change;
        bool inputs;
        bool buttonEnabled;
        bool fullColour;
        std::optional<QString> warning;
        bool userBlock;
        bool errorLine;
    };
    const QList<Case> cases{
        {"new, code only", [](PlanItem &i) { i.phoneNumber = QStringLiteral("+66 "); }, true, false, false, digitWarning(0), false, false},
        {"valid", [](PlanItem &) {}, true, true, true, std::nullopt, false, false},
        {"needs own number, too short", [](PlanItem &i) {
             i.plan.validationStrategy.emplace();
             i.plan.validationStrategy->needsUserPhone = true;
             i.userPhone = QStringLiteral("+86 1");
         }, true, false, false, digitWarning(3), true, false},
        {"needs own number, enough", [](PlanItem &i) {
             i.plan.validationStrategy.emplace();
             i.plan.validationStrategy->needsUserPhone = true;
             i.userPhone = QStringLiteral("+86 12");
         }, true, true, true, std::nullopt, true, false},
        {"held for its code", [](PlanItem &i) { i.phoneNumber = QStringLiteral("+358 40 123"); }, true, false, false, hold(), false, false},
        {"error line", [](PlanItem &i) { i.errorText = QStringLiteral("Dial failed"); }, true, true, true, std::nullopt, false, true},
        {"submitting", [](PlanItem &i) { i.isSubmitting = true; }, true, false, true, std::nullopt, false, false},
        {"confirmed", [](PlanItem &i) { i.confirmed = true; }, false, false, true, std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        spy = Spy();
        PlanItem item = baseItem();
        c.change(item);
        InlineTaskCard &view = show(item);
        // A confirmed card swaps the inputs, action row and header hint for the footer and the
        // scheduled badge.
        EXPECT_EQ(view.inputsSection()->isVisible(), c.inputs);
        EXPECT_EQ(view.actionRow()->isVisible(), c.inputs);
        EXPECT_EQ(view.confirmedFooter()->isVisible(), !c.inputs);
        EXPECT_EQ(view.scheduledBadge()->isVisible(), !c.inputs);
        EXPECT_EQ(view.headerHint()->isVisible(), c.inputs);
        if (c.inputs) {
            EXPECT_EQ(view.confirmButton()->isEnabled(), c.buttonEnabled);
            EXPECT_EQ(view.confirmButton()->canConfirm(), c.fullColour);
            EXPECT_EQ(view.warningLabel()->isVisible(), c.warning.has_value());
            EXPECT_EQ(view.warningLabel()->text(), c.warning.value_or(QString()));
            EXPECT_EQ(view.userPhoneBlock()->isVisible(), c.userBlock);
            EXPECT_EQ(view.errorLine()->isVisible(), c.errorLine);
            // A click on a disabled button never reaches onConfirm, so the count is 1 only for
            // enabled states.
            QTest::mouseClick(view.confirmButton(), Qt::LeftButton);
            EXPECT_EQ(spy.confirms, c.buttonEnabled ? 1 : 0);
        }
        // The submitting button carries its own localized label.
        if (item.isSubmitting) {
            EXPECT_EQ(view.confirmButton()->text(), L("Scheduling…"));
        }
    }
}

// A confirmed card still reports plan edits, and each later edit starts from the plan the card
// last reported.
TEST_F(CardTest, PlanRowsStillReportAfterConfirmation)
{
    PlanItem item = baseItem();
    item.confirmed = true;
    InlineTaskCard &view = show(item);
    editRow(view.callingField(), QStringLiteral("Front desk"));
    ASSERT_EQ(spy.plans.size(), 1);
    EXPECT_EQ(spy.plans.first().target, std::optional<QString>(QStringLiteral("Front desk")));
    // The first language entry is the one that reports "zh".
    view.languageActions()->actions().first()->trigger();
    ASSERT_EQ(spy.plans.size(), 2);
    // The second edit builds on the first, not on the item the card was made with.
    EXPECT_EQ(spy.plans.last().target, std::optional<QString>(QStringLiteral("Front desk")));
    EXPECT_EQ(spy.plans.last().language, std::optional<QString>(QStringLiteral("zh")));
    // A confirmed card has no phone input, so nothing could write a phone.
    EXPECT_TRUE(spy.phones.isEmpty()) << "no phone input is shown once confirmed";
}

// The own-number purpose is shown trimmed of blanks and line breaks at both ends.
TEST_F(CardTest, TheOwnNumberBlockShowsThePurpose)
{
    PlanItem item = baseItem();
    item.plan.validationStrategy.emplace();
    item.plan.validationStrategy->needsUserPhone = true;
    item.plan.validationStrategy->userPhonePurpose = QStringLiteral("  to receive the booking SMS \n");
    // Stored without a blank after its code; on show the input writes back "+66 812345678", which
    // reaches onUserPhoneEdit.
    item.userPhone = QStringLiteral("+66812345678");
    InlineTaskCard &view = show(item);
    EXPECT_EQ(view.purposeLabel()->text(), QStringLiteral("to receive the booking SMS"));
    // The stored own number has no blank after its code; the input writes it back in its form.
    EXPECT_EQ(spy.userPhones, QStringList{QStringLiteral("+66 812345678")});
}

// ---- The phone input ----

struct PhoneRig {
    // Plays the store: the input reads stored, and each write is logged and becomes the new stored
    // value, so later reads see it. Declared before input, so both exist when its lambdas first
    // run.
    QString stored;
    QStringList writes;
    PhoneNumberInput input{[this] { return stored; }, [this](const QString &s) {
                               writes.append(s);
                               stored = s;
                           }};
};

// The input reads the store only on its first show and writes back only when its form differs from
// what was stored.
TEST_F(CardTest, ThePhoneInputReadsTheStoredNumberOnceWhenShown)
{
    struct Case {
        QString region;
        QString stored;
        int menuIndex; // -1: no code selected
        QString digits;
        QStringList writes;
    };
    // "+1 " with US is already in form, so no write; an empty store takes the region code; "08 1"
    // keeps its leading zero as "+66 081"; "+66 8-12" loses its dash; "+49 3" and "+358 40 123"
    // hold their codes with no menu pick and no write.
    const QList<Case> cases{
        {"US", "+1 ", 5, "", {}},
        {"TH", "", 0, "", {"+66 "}},
        {"TH", "08 1", 0, "081", {"+66 081"}},
        {"TH", "+66 8-12", 0, "812", {"+66 812"}},
        {"TH", "+66123", 0, "123", {"+66 123"}},
        {"GB", "+49 3", -1, "3", {}},
        {"TH", "+358 40 123", -1, "40123", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        const QString region = c.region;
        PhoneNumberInput::setRegionSourceForTesting([region] { return region; });
        PhoneRig rig;
        rig.stored = c.stored;
        // Nothing is read before the first show.
        EXPECT_FALSE(rig.input.isInitialized());
        rig.input.show();
        EXPECT_EQ(rig.input.codeMenu()->currentIndex(), c.menuIndex);
        // A screen reader hears what the menu picks and the code it shows.
        const QString name = QAccessible::queryAccessibleInterface(rig.input.codeMenu())->text(QAccessible::Name);
        EXPECT_EQ(name, c.menuIndex < 0 ? QStringLiteral("Country code")
                                        : QStringLiteral("Country code, ") + rig.input.codeMenu()->currentText());
        EXPECT_EQ(rig.input.digitsField()->text(), c.digits);
        EXPECT_EQ(rig.writes, c.writes);
        // A later outside change is not read again.
        rig.input.hide();
        rig.stored = QStringLiteral("+44 999");
        rig.input.show();
        EXPECT_EQ(rig.input.digitsField()->text(), c.digits);
    }
}

// Typed text keeps only digits; a pasted number in international form (+ or 00 prefix) picks its
// code in the menu, or holds an unknown one, and writes the result.
TEST_F(CardTest, TheDigitsFieldKeepsOnlyDigitsAndReadsPastedInternationalNumbers)
{
    struct Case {
        const char *name;
        QString stored;
        std::function<void(QLineEdit *)> act;
        QString digits;
        int menuIndex;
        QString lastWrite;
    };
    // Sends each character as its own key press.
    const auto type = [](const QString &text) { return [text](QLineEdit *f) { QTest::keyClicks(f, text); }; };
    // Goes through the clipboard and Ctrl+V so the paste path runs, not keystrokes.
    const auto paste = [](const QString &text) {
        return [text](QLineEdit *f) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
        };
    };
    // "0044" typed key by key stays digits under +66, while the same prefix pasted switches the
    // code to +44 at index 7; pasted "+358 40 1234" holds +358 and writes "+358 401234".
    const QList<Case> cases{
        {"typing 12a", "+66 ", type("12a"), "12", 0, "+66 12"},
        {"pasting (08) 1", "+66 ", paste("(08) 1"), "081", 0, "+66 081"},
        {"pasting 0044", "+66 ", paste("0044 20 7946 0000"), "2079460000", 7, "+44 2079460000"},
        {"pasting +1", "+66 5", paste("  +1 (555) 010-0199"), "5550100199", 5, "+1 5550100199"},
        {"pasting an unknown code holds it", "+66 ", paste("+358 40 1234"), "401234", -1, "+358 401234"},
        {"typing 00 one by one", "+66 ", type("0044"), "0044", 0, "+66 0044"},
        {"typing in a held number", "+358 40", type("1"), "401", -1, "+358 401"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PhoneRig rig;
        rig.stored = c.stored;
        rig.input.show();
        QLineEdit *field = rig.input.digitsField();
        field->setFocus();
        // The cursor goes to the end so typed text appends to the stored digits.
        field->end(false);
        c.act(field);
        EXPECT_EQ(field->text(), c.digits);
        EXPECT_EQ(rig.input.codeMenu()->currentIndex(), c.menuIndex);
        // Every case must end with a write, and only the last one is checked.
        ASSERT_FALSE(rig.writes.isEmpty());
        EXPECT_EQ(rig.writes.last(), c.lastWrite);
    }
}

// A rejected character leaves text and cursor as they were; a digit then goes in at the cursor:
// "8123" at 2 plus "9" gives "81923", cursor 3.
TEST_F(CardTest, ATypedNonDigitVanishesAndTheCursorStaysPut)
{
    PhoneRig rig;
    rig.stored = QStringLiteral("+66 8123");
    rig.input.show();
    QLineEdit *field = rig.input.digitsField();
    field->setFocus();
    field->setCursorPosition(2);
    QTest::keyClicks(field, QStringLiteral("-"));
    EXPECT_EQ(field->text(), QStringLiteral("8123"));
    EXPECT_EQ(field->cursorPosition(), 2);
    QTest::keyClicks(field, QStringLiteral("9"));
    EXPECT_EQ(field->text(), QStringLiteral("81923"));
    EXPECT_EQ(field->cursorPosition(), 3);
    EXPECT_EQ(rig.writes.last(), QStringLiteral("+66 81923"));
}

// Picking a code writes it with the digits kept; on a held number the code it was given is
// dropped.
TEST_F(CardTest, ChoosingACodeWritesItAndLeavesAHold)
{
    PhoneRig empty;
    empty.stored = QStringLiteral("+66 ");
    empty.input.show();
    // The empty number gets "+86 " from entry 6.
    Q_EMIT empty.input.codeMenu()->activated(6);
    EXPECT_EQ(empty.writes, QStringList{QStringLiteral("+86 ")});

    PhoneRig held;
    held.stored = QStringLiteral("+358 40 123");
    held.input.show();
    EXPECT_TRUE(held.writes.isEmpty());
    // The index is set first, as a real pick changes it before activated is emitted.
    held.input.codeMenu()->setCurrentIndex(7);
    Q_EMIT held.input.codeMenu()->activated(7);
    EXPECT_EQ(held.writes, QStringList{QStringLiteral("+44 40123")}); // the code given is replaced
}

// On the card, a held number is shown but not written, blocks Confirm, and shows the hold warning
// until a code is picked.
TEST_F(CardTest, AHeldNumberOnTheCardBlocksConfirmation)
{
    PlanItem item = baseItem();
    item.phoneNumber = QStringLiteral("+358 40 123");
    InlineTaskCard &view = show(item);
    EXPECT_EQ(view.phoneInput()->codeMenu()->currentIndex(), -1);
    EXPECT_EQ(view.phoneInput()->digitsField()->text(), QStringLiteral("40123"));
    EXPECT_FALSE(view.confirmButton()->isEnabled());
    EXPECT_EQ(view.warningLabel()->text(), hold());
    EXPECT_TRUE(spy.phones.isEmpty());
    // Picking a code turns it into a number the card can confirm.
    view.phoneInput()->codeMenu()->setCurrentIndex(7);
    Q_EMIT view.phoneInput()->codeMenu()->activated(7);
    EXPECT_EQ(spy.phones, QStringList{QStringLiteral("+44 40123")});
    EXPECT_TRUE(view.confirmButton()->isEnabled());
    EXPECT_FALSE(view.warningLabel()->isVisible());
}

// ---- The when-to-call picker ----

TEST_F(CardTest, ThePickerReportsItsStartingTimeWhenFirstShown)
{
    // The picker shows local time, so the zone is pinned; Shanghai is UTC+8 all year.
    testing_support::ScopedEnv zone("TZ", "Asia/Shanghai");
    QList<std::optional<ReferenceDate>> reports;
    // Created without a time, the picker must not report before it is shown.
    WhenToCallPicker picker(std::nullopt, [&](const std::optional<ReferenceDate> &at) { reports.append(at); });
    EXPECT_TRUE(reports.isEmpty()) << "nothing before it is shown";
    picker.show();
    // The first show reports now plus 300 s exactly (10:35:42), then the pickers' minute reading
    // (10:35:00).
    const ReferenceDate exact = now.addingSeconds(300);
    const ReferenceDate truncated = ReferenceDate::fromDateTime(QDateTime(QDate(2026, 3, 7), QTime(10, 35, 0), Qt::UTC));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0], std::optional<ReferenceDate>(exact));
    EXPECT_EQ(reports[1], std::optional<ReferenceDate>(truncated));
    // Yesterday can be picked, the day before cannot.
    EXPECT_EQ(picker.dateEdit()->minimumDate(), QDate(2026, 3, 6));
    // A second show does not read or report again.
    picker.hide();
    picker.show();
    EXPECT_EQ(reports.size(), 2) << "a later showing reads nothing again";

    // With a time, no immediate report of the exact value; the pickers' reading to the minute.
    QList<std::optional<ReferenceDate>> given;
    const ReferenceDate at = ReferenceDate::fromDateTime(QDateTime(QDate(2026, 3, 9), QTime(8, 15, 20), Qt::UTC));
    // With a time given, only the minute reading is reported: 08:15:20 UTC becomes 08:15:00, and
    // the time edit shows 16:15 in UTC+8.
    WhenToCallPicker withTime(at, [&](const std::optional<ReferenceDate> &a) { given.append(a); });
    withTime.show();
    ASSERT_EQ(given.size(), 1);
    EXPECT_EQ(given[0], std::optional<ReferenceDate>(at.addingSeconds(-20)));
    EXPECT_EQ(withTime.timeEdit()->time().hour(), 16);
    EXPECT_EQ(withTime.timeEdit()->time().minute(), 15);
}

TEST_F(CardTest, ATimeInTheSpringForwardGapReportsNothing)
{
    // Berlin's clocks jump from 2:00 to 3:00 on the day used here, so a local time in between does
    // not exist.
    testing_support::ScopedEnv zone("TZ", "Europe/Berlin");
    QList<std::optional<ReferenceDate>> reports;
    const ReferenceDate noon = ReferenceDate::fromDateTime(QDateTime(QDate(2026, 3, 29), QTime(12, 0), QTimeZone("Europe/Berlin")));
    // The fixture's clock is moved to the same day so the picker starts there.
    now = noon;
    WhenToCallPicker picker(noon, [&](const std::optional<ReferenceDate> &at) { reports.append(at); });
    picker.show();
    // The reports from showing are not the subject here.
    reports.clear();
    // 2:30 falls in the gap, so nothing is reported.
    picker.timeEdit()->setTime(QTime(2, 30));
    EXPECT_TRUE(reports.isEmpty());
    // 3:30 exists and is reported once.
    picker.timeEdit()->setTime(QTime(3, 30));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], std::optional<ReferenceDate>(ReferenceDate::fromDateTime(
                              QDateTime(QDate(2026, 3, 29), QTime(3, 30), QTimeZone("Europe/Berlin")))));
    // A day in the past is reported like any other.
    picker.dateEdit()->setDate(QDate(2026, 3, 28));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_LT(*reports[1], noon);
}

// The bounding box of the pixels where two pictures of the same size differ.
QRect differingArea(const QImage &a, const QImage &b)
{
    // Grows one rectangle around every differing pixel; equal pictures give an empty rectangle; b
    // must be at least as large as a.
    QRect area;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

QImage pictureOf(QWidget *widget, QSize size)
{
    // A white ground means pixels the widget leaves untouched stay white in both pictures being
    // compared.
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    widget->render(&picture, QPoint(), QRegion(QRect(QPoint(), size)), QWidget::DrawChildren);
    return picture;
}

// Renders the language button with and without its menu at the same size; the pixels the menu adds
// (the arrow) must not overlap the label's ink, for each of three languages.
TEST_F(CardTest, TheLanguagePickersArrowStandsClearOfItsLabel)
{
    for (const char *language : {"th", "en", "zh"}) {
        SCOPED_TRACE(language);
        PlanItem item = baseItem();
        item.plan.language = QString::fromLatin1(language);
        InlineTaskCard &view = show(item);
        QToolButton *picker = view.languageButton();
        ASSERT_FALSE(picker->text().isEmpty());
        // Runs pending layout so the button has its final size before it is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QSize size = picker->size();
        // The button must not be squeezed below its preferred width.
        ASSERT_GE(size.width(), picker->sizeHint().width());
        // The label alone, then the label with its menu arrow, at the same size: the arrow's
        // pixels must not fall where the label's are.
        QMenu *menu = picker->menu();
        // Changing the menu may change the button's size, so it is resized back after each change,
        // keeping both pictures the same size.
        picker->setMenu(nullptr);
        picker->resize(size);
        const QImage label = pictureOf(picker, size);
        picker->setMenu(menu);
        picker->resize(size);
        const QImage withArrow = pictureOf(picker, size);
        // Only the arrow differs between the two pictures.
        const QRect arrow = differingArea(label, withArrow);
        ASSERT_FALSE(arrow.isEmpty()) << "the arrow is drawn";
        QImage blank(size, QImage::Format_ARGB32);
        blank.fill(Qt::white);
        // The label's ink is whatever differs from a blank white picture.
        const QRect ink = differingArea(blank, label);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_FALSE(ink.intersects(arrow)) << "label " << ink.x() << "+" << ink.width() << ", arrow " << arrow.x() << "+"
                                            << arrow.width();
    }
}

TEST_F(CardTest, TheDialCodeMenuShowsFlagAndCodeWholeAndAHeldCodeAsGiven)
{
    const struct {
        QString stored;
        QString shown;  // the closed menu
        QString digits; // the field beside it
    } cases[] = {
        {QStringLiteral("+66 812"), QStringLiteral("🇹🇭 +66"), QStringLiteral("812")},
        {QStringLiteral("+1 "), QStringLiteral("🇺🇸 +1"), QString()},
        {QStringLiteral("+86 138"), QStringLiteral("🇨🇳 +86"), QStringLiteral("138")},
        {QStringLiteral("+63 9"), QStringLiteral("🇵🇭 +63"), QStringLiteral("9")},
        // Codes the list does not have: shown as the planner gave them, the rest in the field.
        {QStringLiteral("+49 301"), QStringLiteral("+49"), QStringLiteral("301")},
        {QStringLiteral("+358 40 123"), QStringLiteral("+358"), QStringLiteral("40123")},
        {QStringLiteral(" +7-495 1"), QStringLiteral("+7"), QStringLiteral("4951")},
        // Run together, nothing tells where the code ends: all digits stay in the field.
        {QStringLiteral("+4930"), QString(), QStringLiteral("4930")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        PhoneRig rig;
        rig.stored = c.stored;
        rig.input.show();
        // shownText is what the closed menu shows; currentText is the list entry.
        auto *menu = qobject_cast<ElidingComboBox *>(rig.input.codeMenu());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->shownText(), c.shown);
        EXPECT_EQ(rig.input.digitsField()->text(), c.digits);
        EXPECT_TRUE(rig.writes.isEmpty()) << "what was given is kept: " << rig.writes.join(QLatin1Char('|')).toStdString();
    }

    // Every code of the list shows whole in the closed menu, flag included; the list names the country.
    PhoneRig rig;
    rig.stored = QStringLiteral("+66 812");
    rig.input.show();
    auto *menu = qobject_cast<ElidingComboBox *>(rig.input.codeMenu());
    ASSERT_NE(menu, nullptr);
    // The menu is at least 110 wide and exactly 36 high.
    EXPECT_GE(menu->width(), 110);
    EXPECT_EQ(menu->height(), 36);
    // Asks the style for the text area of a closed, non-editable combo box, the space shownText
    // must fit in.
    QStyleOptionComboBox option;
    option.initFrom(menu);
    option.editable = false;
    option.subControls = QStyle::SC_All;
    const QRect field = menu->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, menu);
    for (int i = 0; i < menu->count(); ++i) {
        menu->setCurrentIndex(i);
        const PhoneNumberInput::DialCode &entry = PhoneNumberInput::codes().at(i);
        SCOPED_TRACE(entry.code.toStdString());
        // List entries read flag, space, code, two spaces, name; the closed menu keeps flag and
        // code.
        EXPECT_EQ(menu->currentText(), entry.flag + QLatin1Char(' ') + entry.code + QStringLiteral("  ") + entry.name);
        EXPECT_EQ(menu->shownText(), entry.flag + QLatin1Char(' ') + entry.code);
        // Each code must fit in the text area with 2 px to spare, so none is cut.
        EXPECT_LE(QFontMetricsF(menu->font()).horizontalAdvance(menu->shownText()), field.width() - 2);
    }
}

// The leftmost column of `picture` (from `from` on) holding a pixel darker than the background.
int firstInkColumn(const QImage &picture, const QRect &band, int from)
{
    // Scans columns left to right within the band's rows, clamped to the picture; a pixel with
    // gray below 150 counts as ink; -1 if no column has any.
    for (int x = from; x < picture.width(); ++x)
        for (int y = qMax(0, band.top()); y <= qMin(picture.height() - 1, band.bottom()); ++y)
            if (qGray(picture.pixel(x, y)) < 150)
                return x;
    return -1;
}

// Checks that the language value starts in the same column as the other row values and that its
// arrow sits on the text's line.
TEST_F(CardTest, TheLanguageValueStandsInTheColumnOfTheOtherValuesWithItsArrowOnItsLine)
{
    for (const char *language : {"th", "en", "zh"}) {
        SCOPED_TRACE(language);
        PlanItem item = baseItem();
        item.plan.language = QString::fromLatin1(language);
        InlineTaskCard &view = show(item);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        // Grabbed after layout and pending events, so positions match the shown card.
        const QImage picture = view.grab().toImage();
        QToolButton *picker = view.languageButton();
        const QRect pickerBox(picker->mapTo(&view, QPoint(0, 0)), picker->size());
        // Where each value's first letter stands, right of the 64-point label column.
        QList<int> valueStarts;
        // Only visible fields with text have ink to measure.
        for (EditableField *field : view.findChildren<EditableField *>()) {
            if (!field->isVisible() || field->draft().isEmpty())
                continue;
            const QRect box(field->mapTo(&view, QPoint(0, 0)), field->size());
            valueStarts << firstInkColumn(picture, box, box.left());
        }
        ASSERT_GE(valueStarts.size(), 2);
        const int languageStart = firstInkColumn(picture, pickerBox, pickerBox.left());
        // A 2 px tolerance allows for differences in the first glyph's side bearing.
        for (int start : valueStarts)
            EXPECT_LE(qAbs(languageStart - start), 2) << "language at " << languageStart << ", a value at " << start;

        // The arrow: the ink after the last blank columns of the picker; its middle on the text's.
        QImage face = picker->grab().toImage();
        // Marks each column of the button that has a pixel with gray below 170.
        QList<bool> inked;
        for (int x = 0; x < face.width(); ++x) {
            bool any = false;
            for (int y = 0; y < face.height(); ++y)
                any = any || qGray(face.pixel(x, y)) < 170;
            inked << any;
        }
        // The last inked column is the arrow's right edge; walking left while columns stay inked
        // finds its left edge, which needs a blank gap between text and arrow.
        int arrowEnd = int(inked.lastIndexOf(true));
        ASSERT_GE(arrowEnd, 0);
        int arrowStart = arrowEnd;
        while (arrowStart > 0 && inked.at(arrowStart - 1))
            --arrowStart;
        // Top and bottom inked rows across a column range; top stays at height and bottom at -1 if
        // none.
        const auto rowsOf = [&](int from, int to) {
            int top = face.height(), bottom = -1;
            for (int x = from; x <= to; ++x)
                for (int y = 0; y < face.height(); ++y)
                    if (qGray(face.pixel(x, y)) < 170) {
                        top = qMin(top, y);
                        bottom = qMax(bottom, y);
                    }
            return std::pair{top, bottom};
        };
        const auto [arrowTop, arrowBottom] = rowsOf(arrowStart, arrowEnd);
        const QFontMetrics metrics(picker->font());
        const int textStart = int(inked.indexOf(true));
        // At least two columns must lie between text start and arrow, so the text range below ends
        // before the gap.
        ASSERT_LT(textStart, arrowStart - 2) << "text and arrow apart";
        const auto [textTop, textBottom] = rowsOf(textStart, arrowStart - 3);
        const double arrowMiddle = (arrowTop + arrowBottom) / 2.0;
        EXPECT_GE(arrowMiddle, textTop) << "the arrow's middle within the letters";
        EXPECT_LE(arrowMiddle, textBottom);
        // The arrow's middle must sit within the letters' rows and its bottom no more than 3 px
        // below them.
        EXPECT_LE(arrowBottom, textBottom + 3) << "the arrow does not hang below the line";
    }
}

} // namespace
