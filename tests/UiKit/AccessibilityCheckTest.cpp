// The accessibility check finds what a screen reader or the keyboard could not use, and the kit's
// painted buttons pass it: their actions run the click's path and their roles say what they do.
#include "UI/Common/CircleSymbolButton.h"
#include "UI/Common/HoverRow.h"
#include "UI/Common/InlineAlert.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/ToggleSwitch.h"

#include "support/AccessibilityCheck.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// One scenario for expectFinding: `what` labels its failures, `add` builds widgets under the given
// window, and `fault` is text that the single expected finding must contain.
struct Case {
    const char *what;
    std::function<void(QWidget *)> add; // puts the element in the window
    QString fault;                      // a part of the expected finding; empty: none
};

// Puts the case's elements in a shown window (windows of their own stay windows) and runs the check.
void expectFinding(const Case &c)
{
    // All cases run inside one test, so each failure carries the case's label.
    SCOPED_TRACE(c.what);
    QWidget window;
    new QVBoxLayout(&window);
    c.add(&window);
    // Direct children that are not windows go into the layout so they get a size and a place;
    // popups and dialogs stay separate windows.
    for (QWidget *child : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            window.layout()->addWidget(child);
    // The main window is shown first. Its child windows do not appear with it, so they are shown
    // one by one afterwards.
    window.show();
    for (QWidget *child : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isWindow())
            child->show();
    // The check returns one text per finding; an empty list means nothing was found.
    const QStringList faults = AccessibilityCheck::run(&window);
    if (c.fault.isEmpty()) {
        EXPECT_EQ(faults, QStringList{});
    } else {
        // Exactly one finding is expected, so a case that trips a second rule fails too; the whole
        // list is printed to show which.
        ASSERT_EQ(faults.size(), 1) << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(faults.first().contains(c.fault)) << faults.first().toStdString();
    }
}

TEST(AccessibilityCheck, FindsWhatAssistiveTechnologyCannotUse)
{
    // Each case adds one kind of element. Those with an empty fault must pass; the others must
    // give one finding containing that text.
    const Case cases[] = {
        {"a named kit button", [](QWidget *w) { new KitButton(KitButton::Style::filled, QStringLiteral("Save"), w); }, {}},
        {"a symbol button without a name",
         [](QWidget *w) { new CircleSymbolButton(QStringLiteral("play.fill"), 11, Qt::black, Qt::white, 22, w); },
         QStringLiteral("push button without a name")},
        {"two previews under one name",
         [](QWidget *w) {
             // Two buttons with the same name, "Preview", cannot be told apart, so the pair gives
             // one finding.
             for (int i = 0; i < 2; ++i) {
                 auto *preview = new CircleSymbolButton(QStringLiteral("play.fill"), 11, Qt::black, Qt::white, 22, w);
                 preview->setAccessibleName(QStringLiteral("Preview"));
             }
         },
         QStringLiteral("push button \"Preview\" is not told apart")},
        {"two previews naming their subject",
         [](QWidget *w) {
             // The names "Preview Chime" and "Preview Click" differ, so this pair passes.
             for (const char *style : {"Chime", "Click"}) {
                 auto *preview = new CircleSymbolButton(QStringLiteral("play.fill"), 11, Qt::black, Qt::white, 22, w);
                 preview->setAccessibleName(QStringLiteral("Preview %1").arg(QLatin1String(style)));
             }
         },
         {}},
        {"a painted widget that takes clicks but is no button",
         [](QWidget *w) {
             // A plain widget with a pointing-hand cursor looks clickable, and it is reported as
             // saying nothing it does.
             auto *painted = new QWidget(w);
             painted->setFixedSize(20, 20);
             painted->setCursor(Qt::PointingHandCursor);
         },
         QStringLiteral("says nothing it does")},
        {"a text field without a name", [](QWidget *w) { new QLineEdit(w); }, QStringLiteral("text field without a name")},
        {"a text field named by its placeholder",
         [](QWidget *w) { (new QLineEdit(w))->setAccessibleName(QStringLiteral("Message")); }, {}},
        {"a button Tab skips",
         [](QWidget *w) { (new KitButton(KitButton::Style::filled, QStringLiteral("Go"), w))->setFocusPolicy(Qt::ClickFocus); },
         QStringLiteral("Tab cannot reach it")},
        {"a disabled button: nothing to press, still named",
         [](QWidget *w) { (new KitButton(KitButton::Style::filled, QStringLiteral("Send"), w))->setEnabled(false); }, {}},
        {"a disabled button without a name",
         [](QWidget *w) { (new CircleSymbolButton(QStringLiteral("xmark"), 11, Qt::black, Qt::white, 22, w))->setEnabled(false); },
         QStringLiteral("push button without a name")},
        {"a button Tab skips on a surface that never takes the focus",
         [](QWidget *w) {
             // Here the window itself refuses focus, so a button that Tab cannot reach is not
             // reported, unlike the ClickFocus button above.
             w->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
             (new KitButton(KitButton::Style::filled, QStringLiteral("Stop"), w))->setFocusPolicy(Qt::NoFocus);
         },
         {}},
        {"a named switch", [](QWidget *w) { (new ToggleSwitch(w))->setAccessibleName(QStringLiteral("Launch at login")); }, {}},
        {"a selected navigation row",
         [](QWidget *w) {
             // A named row that is selected passes, so the selection state it reports is accepted.
             auto *row = new HoverRow(w);
             row->setAccessibleName(QStringLiteral("Settings"));
             row->setSelected(true);
         },
         {}},
    };
    // Cases run one after another, each in its own window, which is destroyed when expectFinding
    // returns.
    for (const Case &c : cases)
        expectFinding(c);
}

// A painted meter of levels, as a page would draw one.
class PaintedLevelMeter final : public QWidget {
    Q_OBJECT
public:
    // Fixed at 60 × 12 and given no name, role or value; the case below expects it reported as a
    // level lacking all three.
    explicit PaintedLevelMeter(QWidget *parent) : QWidget(parent) { setFixedSize(60, 12); }
};

// A row that folds a list of choices away, telling assistive technology whether it is open.
class DisclosureRow final : public QAbstractButton {
    Q_OBJECT
public:
    // `open` is read by DisclosureInterface to report expanded or collapsed. It starts false, so
    // the row reads as collapsed.
    explicit DisclosureRow(QWidget *parent) : QAbstractButton(parent) { setFixedSize(120, 24); }
    bool open = false;

protected:
    // QAbstractButton's paintEvent is pure virtual, so an empty body is needed before the row can
    // be created.
    void paintEvent(QPaintEvent *) override {}
};

// Gives DisclosureRow the Button role, an expandable state taken from `open`, and a press action
// that runs the row's click.
class DisclosureInterface final : public QAccessibleWidget {
public:
    explicit DisclosureInterface(DisclosureRow *row) : QAccessibleWidget(row, QAccessible::Button) {}
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Expanded and collapsed are set as opposites, so exactly one of them is true.
        state.expandable = true;
        state.expanded = static_cast<DisclosureRow *>(widget())->open;
        state.collapsed = !state.expanded;
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // Any action name clicks the row, since press is the only one listed.
    void doAction(const QString &) override { static_cast<DisclosureRow *>(widget())->click(); }
};

// Answers only for objects whose meta-object class name is DisclosureRow, which relies on that
// class's Q_OBJECT. Returning nullptr leaves other objects to other factories and the default
// interfaces.
QAccessibleInterface *disclosureFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("DisclosureRow"))
        return new DisclosureInterface(static_cast<DisclosureRow *>(object));
    return nullptr;
}

// A "Recording sound" row with its choices folded away below it.
void addFoldedChoices(QWidget *w, QAbstractButton *header)
{
    // Builds a picker with the header on top and a hidden box holding one radio choice below it,
    // the shape the check reads as content opened in place.
    auto *picker = new QWidget(w);
    auto *stack = new QVBoxLayout(picker);
    // The header moves from the caller's parent into the picker, so it sits directly above the
    // choices.
    header->setParent(picker);
    header->setAccessibleName(QStringLiteral("Recording sound"));
    stack->addWidget(header);
    auto *choices = new QWidget(picker);
    (new QVBoxLayout(choices))->addWidget(new QRadioButton(QStringLiteral("Chime"), choices));
    stack->addWidget(choices);
    // The hidden choices are what the header is taken to fold away, so the check then wants the
    // header to say whether it is expanded.
    choices->hide();
}

// A question with two answers, in `panel`.
void addQuestion(QWidget *panel, const QString &question)
{
    // The layout is installed on `panel`, with the label first and the two buttons after it, all
    // parented to the panel.
    auto *column = new QVBoxLayout(panel);
    column->addWidget(new QLabel(question, panel));
    column->addWidget(new KitButton(KitButton::Style::outlined, QStringLiteral("Cancel"), panel));
    column->addWidget(new KitButton(KitButton::Style::filled, QStringLiteral("Sign out"), panel));
}

QWidget *scrolledButton(QWidget *w)
{
    // The scroll area keeps its default focus policy, which the first case below expects to make
    // it a Tab stop of its own.
    auto *scroll = new QScrollArea(w);
    auto *content = new QWidget;
    (new QVBoxLayout(content))->addWidget(new KitButton(KitButton::Style::filled, QStringLiteral("Save"), content));
    // setWidget hands the content to the scroll area, so the content needs no parent of its own.
    scroll->setWidget(content);
    return scroll;
}

TEST(AccessibilityCheck, FindsSilentStopsNamelessWindowsAndUnsaidStates)
{
    const Case cases[] = {
        // Tab stops that are no controls
        {"a scroll area that is a Tab stop of its own", [](QWidget *w) { scrolledButton(w); },
         QStringLiteral("a Tab stop that says nothing")},
        {"a scroll area that is no stop", [](QWidget *w) { scrolledButton(w)->setFocusPolicy(Qt::NoFocus); }, {}},
        {"a named canvas scrolled by keys",
         [](QWidget *w) {
             // A widget with StrongFocus and a name is a Tab stop that says what it is, so it
             // passes.
             auto *canvas = new QWidget(w);
             canvas->setFocusPolicy(Qt::StrongFocus);
             canvas->setAccessibleName(QStringLiteral("Transcript"));
         },
         {}},
        // Popups and dialogs
        {"a popup without a name",
         [](QWidget *w) { (new QWidget(w, Qt::Popup))->setFixedSize(80, 40); }, QStringLiteral("a popup without a name")},
        {"a popup named by its person",
         [](QWidget *w) {
             // A popup named after what it shows passes; the one above without a name does not.
             auto *popup = new QWidget(w, Qt::Popup);
             popup->setFixedSize(80, 40);
             popup->setAccessibleName(QStringLiteral("Ada Lovelace"));
         },
         {}},
        {"a dialog without a title", [](QWidget *w) { new QDialog(w); }, QStringLiteral("a dialog without a name")},
        {"a dialog named by its title", [](QWidget *w) { (new QDialog(w))->setWindowTitle(QStringLiteral("Record a hotkey")); }, {}},
        // Questions with buttons
        {"a question with its buttons in a plain panel",
         [](QWidget *w) { addQuestion(new QWidget(w), QStringLiteral("Sign out of Talwen?")); },
         QStringLiteral("asks \"Sign out of Talwen?\" with buttons beside it")},
        {"a question with full-width mark in a plain panel",
         [](QWidget *w) { addQuestion(new QWidget(w), QStringLiteral("确定退出 Talwen 吗？")); }, QStringLiteral("asks")},
        {"a question with its buttons in an alert",
         [](QWidget *w) { addQuestion(new InlineAlert(QStringLiteral("Sign out of Talwen?"), w), QStringLiteral("Sign out of Talwen?")); },
         {}},
        {"a statement with buttons", [](QWidget *w) { addQuestion(new QWidget(w), QStringLiteral("Signed in with Apple")); }, {}},
        {"a step that ends with a question among its own texts",
         [](QWidget *w) {
             // The question is followed by another text in the same step, and for this shape no
             // finding is expected.
             auto *step = new QWidget(w);
             addQuestion(step, QStringLiteral("Did the key light up?"));
             step->layout()->addWidget(new QLabel(QStringLiteral("Press the hotkey below"), step));
         },
         {}},
        // Pickers
        {"a combo box that reads only its value",
         [](QWidget *w) {
             // An accessible name does not help here: the expected finding still reports the combo
             // box by its value, "System default".
             auto *mic = new QComboBox(w);
             mic->addItems({QStringLiteral("System default"), QStringLiteral("USB microphone")});
             mic->setAccessibleName(QStringLiteral("Microphone"));
         },
         QStringLiteral("combo box \"System default\" says only its value")},
        {"a combo box with a label",
         [](QWidget *w) {
             // A label with the combo box as its buddy names it, and this case passes.
             auto *label = new QLabel(QStringLiteral("Microphone"), w);
             auto *mic = new QComboBox(w);
             mic->addItems({QStringLiteral("System default"), QStringLiteral("USB microphone")});
             label->setBuddy(mic);
         },
         {}},
        {"a menu button named by its value",
         [](QWidget *w) {
             // A menu button whose text is its current value, "English", is reported as saying
             // only its value; the next case passes by naming it "Call language".
             auto *button = new QPushButton(QStringLiteral("English"), w);
             button->setMenu(new QMenu(button));
         },
         QStringLiteral("says only its value")},
        {"a menu button named by what it picks",
         [](QWidget *w) {
             auto *button = new QPushButton(QStringLiteral("English"), w);
             button->setMenu(new QMenu(button));
             button->setAccessibleName(QStringLiteral("Call language"));
         },
         {}},
        // Levels
        {"a painted meter without role, name or value", [](QWidget *w) { new PaintedLevelMeter(w); },
         QStringLiteral("shows a level, without a name, a role that says so (client), a value")},
        {"a progress bar without a name", [](QWidget *w) { new QProgressBar(w); }, QStringLiteral("shows a level, without a name")},
        {"a named progress bar with its value",
         [](QWidget *w) {
             // A name plus a value of 40 lets a progress bar pass; the unnamed one above is
             // reported.
             auto *level = new QProgressBar(w);
             level->setAccessibleName(QStringLiteral("Microphone level"));
             level->setValue(40);
         },
         {}},
        // Content opened in place
        {"a row that folds choices away without saying whether they are open",
         [](QWidget *w) { addFoldedChoices(w, new KitButton(KitButton::Style::borderless, QStringLiteral("Recording sound"), w)); },
         QStringLiteral("in place, but has no expanded or collapsed state")},
        {"a row that folds choices away and says it is collapsed",
         [](QWidget *w) {
             // Removing before installing keeps the factory from being listed twice. It is
             // installed before the row is named and shown, so the row's interface comes from this
             // factory.
             auto *row = new DisclosureRow(w);
             QAccessible::removeFactory(disclosureFactory);
             QAccessible::installFactory(disclosureFactory);
             addFoldedChoices(w, row);
         },
         {}},
    };
    for (const Case &c : cases)
        expectFinding(c);
    // Removed again so later tests get the default interfaces.
    QAccessible::removeFactory(disclosureFactory);
}

// Roles and states of the kit's buttons, and their actions through the click.
TEST(KitAccessible, RolesStatesAndActionsFollowWhatTheButtonDoes)
{
    QWidget window;
    auto *row = new HoverRow(&window);
    row->setAccessibleName(QStringLiteral("Meetings"));
    auto *toggle = new ToggleSwitch(&window);
    auto *choice = new HoverRow(&window);
    // The role is set before the interface is first queried.
    KitAccessible::setRole(choice, QAccessible::RadioButton);
    int rowClicks = 0;
    QObject::connect(row, &QAbstractButton::clicked, [&] { ++rowClicks; });

    // A HoverRow reports itself as a Button that is selectable but not checkable, and its press
    // action emits clicked once.
    QAccessibleInterface *rowFace = QAccessible::queryAccessibleInterface(row);
    EXPECT_EQ(rowFace->role(), QAccessible::Button);
    EXPECT_FALSE(rowFace->state().checkable);
    EXPECT_TRUE(rowFace->state().selectable);
    row->setSelected(true);
    EXPECT_TRUE(rowFace->state().selected);
    EXPECT_EQ(rowFace->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
    rowFace->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rowClicks, 1);

    // The switch reports itself as a check box with a toggle action.
    QAccessibleInterface *toggleFace = QAccessible::queryAccessibleInterface(toggle);
    EXPECT_EQ(toggleFace->role(), QAccessible::CheckBox);
    EXPECT_TRUE(toggleFace->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));

    QAccessibleInterface *choiceFace = QAccessible::queryAccessibleInterface(choice);
    EXPECT_EQ(choiceFace->role(), QAccessible::RadioButton);
    // With the RadioButton role, being selected shows up as checkable and checked.
    choice->setSelected(true);
    EXPECT_TRUE(choiceFace->state().checkable);
    EXPECT_TRUE(choiceFace->state().checked);

    // A disabled button offers no press.
    row->setEnabled(false);
    // Once the row is disabled, press is no longer listed, and calling it anyway leaves the click
    // count at 1.
    EXPECT_FALSE(rowFace->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    rowFace->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rowClicks, 1);
}

// A painted button class of a page, declared without a meta-object of its own: the platform's
// interface would answer for it (a check box whose toggle skips the click); the kit's answers.
class PlainPaintedButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // Required, since QAbstractButton's paintEvent is pure virtual.
    void paintEvent(QPaintEvent *) override {}
};

TEST(KitAccessible, AButtonClassWithoutItsOwnMetaObjectReadsItsRoleAndPressesThroughItsClick)
{
    QWidget window;
    auto *choice = new PlainPaintedButton(&window);
    // The button is checkable, so the click from the action also sets checked, as the last
    // expectation requires.
    choice->setCheckable(true);
    // As a page does: the role first (a name set first would already ask for the interface).
    KitAccessible::setRole(choice, QAccessible::RadioButton);
    choice->setAccessibleName(QStringLiteral("Chime"));
    int clicks = 0;
    QObject::connect(choice, &QAbstractButton::clicked, [&] { ++clicks; });

    // Without Q_OBJECT the class name is QAbstractButton's, yet the interface still reports the
    // role set through KitAccessible.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(choice);
    EXPECT_EQ(face->role(), QAccessible::RadioButton);
    const QStringList actions = face->actionInterface()->actionNames();
    ASSERT_FALSE(actions.isEmpty());
    // The first listed action is used whatever its name, and it must lead to exactly one click.
    face->actionInterface()->doAction(actions.first());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(face->state().checked);
}

// A switch whose work hangs on `clicked`: the platform's check box toggles through its action
// without a click, the kit's switch runs the click. The check tells them apart.
TEST(AccessibilityCheck, PressesThatSkipTheClickAreFound)
{
    // Runs the same scenario for the platform check box and for the kit switch; only the switch
    // must pass.
    for (const bool kit : {false, true}) {
        SCOPED_TRACE(kit ? "kit switch" : "platform check box");
        std::unique_ptr<QWidget> window;
        bool written = false;
        // build resets `written` and replaces the window, which destroys the previous one, so each
        // call starts from an unchecked button and no file.
        const auto build = [&]() -> QWidget * {
            written = false;
            window = std::make_unique<QWidget>();
            QAbstractButton *button = kit ? static_cast<QAbstractButton *>(new ToggleSwitch(window.get()))
                                          : new QCheckBox(QStringLiteral("Launch at login"), window.get());
            button->setObjectName(QStringLiteral("launch"));
            button->setAccessibleName(QStringLiteral("Launch at login"));
            // `written` follows the checked value sent with clicked, so a click on an unchecked
            // button gives true.
            QObject::connect(button, &QAbstractButton::clicked, [&written](bool on) { written = on; });
            window->resize(200, 60);
            window->show();
            return window.get();
        };
        // The second function reports the outcome as text, and the check compares what a press
        // leaves with what a click leaves.
        const QStringList faults = AccessibilityCheck::pressesMatchClicks(build, [&] {
            return written ? QStringLiteral("file written") : QStringLiteral("no file");
        });
        if (kit) {
            EXPECT_EQ(faults, QStringList{});
        } else {
            // For the check box, one finding names both outcomes, since its press leaves `written`
            // false where a click sets it.
            ASSERT_EQ(faults.size(), 1);
            EXPECT_TRUE(faults.first().contains(QStringLiteral("leaves \"no file\" where a click leaves \"file written\"")))
                << faults.first().toStdString();
        }
    }
}

} // namespace

#include "AccessibilityCheckTest.moc"
