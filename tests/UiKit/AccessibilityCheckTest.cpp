// The accessibility check finds what a screen reader or the keyboard could not use, and the kit's
// painted buttons pass it: their actions run the click's path and their roles say what they do.
#include "UI/Common/CircleSymbolButton.h"
#include "UI/Common/HoverRow.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/ToggleSwitch.h"

#include "support/AccessibilityCheck.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

struct Case {
    const char *what;
    std::function<void(QWidget *)> add; // puts the element in the window
    QString fault;                      // a part of the expected finding; empty: none
};

TEST(AccessibilityCheck, FindsWhatAssistiveTechnologyCannotUse)
{
    const Case cases[] = {
        {"a named kit button", [](QWidget *w) { new KitButton(KitButton::Style::filled, QStringLiteral("Save"), w); }, {}},
        {"a symbol button without a name",
         [](QWidget *w) { new CircleSymbolButton(QStringLiteral("play.fill"), 11, Qt::black, Qt::white, 22, w); },
         QStringLiteral("push button without a name")},
        {"two previews under one name",
         [](QWidget *w) {
             for (int i = 0; i < 2; ++i) {
                 auto *preview = new CircleSymbolButton(QStringLiteral("play.fill"), 11, Qt::black, Qt::white, 22, w);
                 preview->setAccessibleName(QStringLiteral("Preview"));
             }
         },
         QStringLiteral("push button \"Preview\" is not told apart")},
        {"two previews naming their subject",
         [](QWidget *w) {
             for (const char *style : {"Chime", "Click"}) {
                 auto *preview = new CircleSymbolButton(QStringLiteral("play.fill"), 11, Qt::black, Qt::white, 22, w);
                 preview->setAccessibleName(QStringLiteral("Preview %1").arg(QLatin1String(style)));
             }
         },
         {}},
        {"a painted widget that takes clicks but is no button",
         [](QWidget *w) {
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
             w->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
             (new KitButton(KitButton::Style::filled, QStringLiteral("Stop"), w))->setFocusPolicy(Qt::NoFocus);
         },
         {}},
        {"a named switch", [](QWidget *w) { (new ToggleSwitch(w))->setAccessibleName(QStringLiteral("Launch at login")); }, {}},
        {"a selected navigation row",
         [](QWidget *w) {
             auto *row = new HoverRow(w);
             row->setAccessibleName(QStringLiteral("Settings"));
             row->setSelected(true);
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        new QVBoxLayout(&window);
        c.add(&window);
        for (QWidget *child : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            window.layout()->addWidget(child);
        window.show();
        const QStringList faults = AccessibilityCheck::run(&window);
        if (c.fault.isEmpty()) {
            EXPECT_EQ(faults, QStringList{});
        } else {
            ASSERT_EQ(faults.size(), 1) << faults.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(faults.first().contains(c.fault)) << faults.first().toStdString();
        }
    }
}

// Roles and states of the kit's buttons, and their actions through the click.
TEST(KitAccessible, RolesStatesAndActionsFollowWhatTheButtonDoes)
{
    QWidget window;
    auto *row = new HoverRow(&window);
    row->setAccessibleName(QStringLiteral("Meetings"));
    auto *toggle = new ToggleSwitch(&window);
    auto *choice = new HoverRow(&window);
    KitAccessible::setRole(choice, QAccessible::RadioButton);
    int rowClicks = 0;
    QObject::connect(row, &QAbstractButton::clicked, [&] { ++rowClicks; });

    QAccessibleInterface *rowFace = QAccessible::queryAccessibleInterface(row);
    EXPECT_EQ(rowFace->role(), QAccessible::Button);
    EXPECT_FALSE(rowFace->state().checkable);
    EXPECT_TRUE(rowFace->state().selectable);
    row->setSelected(true);
    EXPECT_TRUE(rowFace->state().selected);
    EXPECT_EQ(rowFace->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
    rowFace->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rowClicks, 1);

    QAccessibleInterface *toggleFace = QAccessible::queryAccessibleInterface(toggle);
    EXPECT_EQ(toggleFace->role(), QAccessible::CheckBox);
    EXPECT_TRUE(toggleFace->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));

    QAccessibleInterface *choiceFace = QAccessible::queryAccessibleInterface(choice);
    EXPECT_EQ(choiceFace->role(), QAccessible::RadioButton);
    choice->setSelected(true);
    EXPECT_TRUE(choiceFace->state().checkable);
    EXPECT_TRUE(choiceFace->state().checked);

    // A disabled button offers no press.
    row->setEnabled(false);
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
    void paintEvent(QPaintEvent *) override {}
};

TEST(KitAccessible, AButtonClassWithoutItsOwnMetaObjectReadsItsRoleAndPressesThroughItsClick)
{
    QWidget window;
    auto *choice = new PlainPaintedButton(&window);
    choice->setCheckable(true);
    // As a page does: the role first (a name set first would already ask for the interface).
    KitAccessible::setRole(choice, QAccessible::RadioButton);
    choice->setAccessibleName(QStringLiteral("Chime"));
    int clicks = 0;
    QObject::connect(choice, &QAbstractButton::clicked, [&] { ++clicks; });

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(choice);
    EXPECT_EQ(face->role(), QAccessible::RadioButton);
    const QStringList actions = face->actionInterface()->actionNames();
    ASSERT_FALSE(actions.isEmpty());
    face->actionInterface()->doAction(actions.first());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(face->state().checked);
}

// A switch whose work hangs on `clicked`: the platform's check box toggles through its action
// without a click, the kit's switch runs the click. The check tells them apart.
TEST(AccessibilityCheck, PressesThatSkipTheClickAreFound)
{
    for (const bool kit : {false, true}) {
        SCOPED_TRACE(kit ? "kit switch" : "platform check box");
        std::unique_ptr<QWidget> window;
        bool written = false;
        const auto build = [&]() -> QWidget * {
            written = false;
            window = std::make_unique<QWidget>();
            QAbstractButton *button = kit ? static_cast<QAbstractButton *>(new ToggleSwitch(window.get()))
                                          : new QCheckBox(QStringLiteral("Launch at login"), window.get());
            button->setObjectName(QStringLiteral("launch"));
            button->setAccessibleName(QStringLiteral("Launch at login"));
            QObject::connect(button, &QAbstractButton::clicked, [&written](bool on) { written = on; });
            window->resize(200, 60);
            window->show();
            return window.get();
        };
        const QStringList faults = AccessibilityCheck::pressesMatchClicks(build, [&] {
            return written ? QStringLiteral("file written") : QStringLiteral("no file");
        });
        if (kit) {
            EXPECT_EQ(faults, QStringList{});
        } else {
            ASSERT_EQ(faults.size(), 1);
            EXPECT_TRUE(faults.first().contains(QStringLiteral("leaves \"no file\" where a click leaves \"file written\"")))
                << faults.first().toStdString();
        }
    }
}

} // namespace
