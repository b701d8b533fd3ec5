// Sheets to assistive technology and the keyboard: a dialog (or alert) named by its title that
// takes the focus when it opens, keeps Tab inside while it shows and gives the focus back after.
#include "UI/Common/ButtonKeys.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/SheetHost.h"

#include "support/AccessibilityCheck.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace {

struct Window {
    QWidget root;
    SheetHost *host;
    KitButton *opener;
    KitButton *other;
    Window()
    {
        root.resize(800, 600);
        auto *column = new QVBoxLayout(&root);
        opener = new KitButton(KitButton::Style::filled, QStringLiteral("Open"), &root);
        opener->setObjectName(QStringLiteral("opener"));
        other = new KitButton(KitButton::Style::outlined, QStringLiteral("Other"), &root);
        other->setObjectName(QStringLiteral("other"));
        column->addWidget(opener);
        column->addWidget(other);
        host = new SheetHost(&root);
        root.show();
        QApplication::setActiveWindow(&root);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&root));
        opener->setFocus(Qt::TabFocusReason);
    }
};

// A sheet with a title, a field and two buttons.
QWidget *formSheet(const QString &title)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(title);
    auto *column = new QVBoxLayout(sheet);
    column->addWidget(new QLabel(title, sheet));
    auto *field = new QLineEdit(sheet);
    field->setObjectName(QStringLiteral("field"));
    field->setAccessibleName(QStringLiteral("Number"));
    column->addWidget(field);
    auto *cancel = new KitButton(KitButton::Style::outlined, QStringLiteral("Cancel"), sheet);
    cancel->setObjectName(QStringLiteral("cancel"));
    column->addWidget(cancel);
    auto *ok = new KitButton(KitButton::Style::filled, QStringLiteral("OK"), sheet);
    ok->setObjectName(QStringLiteral("ok"));
    column->addWidget(ok);
    return sheet;
}

QString focusedName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(none)");
}

TEST(SheetFocus, ASheetIsADialogNamedByItsTitleAndAnAlertAnAlert)
{
    Window window;
    QWidget *sheet = formSheet(QStringLiteral("Verify your number"));
    window.host->present(sheet, QSize(320, 0));
    QAccessibleInterface *card = QAccessible::queryAccessibleInterface(window.host->cardOf(sheet));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->role(), QAccessible::Dialog);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Verify your number"));

    QWidget *alert = window.host->alert(QStringLiteral("Sign out?"), QStringLiteral("You can sign in again."),
                                        {{QStringLiteral("Cancel"), SheetHost::AlertButton::Role::cancel, {}},
                                         {QStringLiteral("Sign Out"), SheetHost::AlertButton::Role::destructive, {}}});
    QAccessibleInterface *alertCard = QAccessible::queryAccessibleInterface(window.host->cardOf(alert));
    EXPECT_EQ(alertCard->role(), QAccessible::AlertMessage);
    EXPECT_EQ(alertCard->text(QAccessible::Name), QStringLiteral("Sign out?"));
    EXPECT_EQ(AccessibilityCheck::run(&window.root), QStringList{});
}

TEST(SheetFocus, FocusMovesInTabStaysInsideAndComesBackOnClose)
{
    Window window;
    QWidget *sheet = formSheet(QStringLiteral("First"));
    // The user is on the keyboard: a key pressed on the control that opens the sheet.
    QTest::keyClick(window.opener, Qt::Key_Shift);
    window.host->present(sheet, QSize(320, 0));
    EXPECT_EQ(focusedName(), QStringLiteral("field"));

    const QStringList forward{QStringLiteral("field"), QStringLiteral("cancel"), QStringLiteral("ok")};
    const QStringList backward{QStringLiteral("field"), QStringLiteral("ok"), QStringLiteral("cancel")};
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "Shift+Tab" : "Tab");
        QStringList seen;
        // The cycle starts where the focus is and never reaches the page behind the scrim.
        for (QWidget *w : AccessibilityCheck::tabCycle(&window.root, nullptr, backwards))
            seen << w->objectName();
        EXPECT_EQ(seen, backwards ? backward : forward);
    }

    // A focus moved behind the scrim by code comes back into the sheet.
    window.other->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(forward.contains(focusedName())) << focusedName().toStdString();

    // A second sheet on top takes the focus; closing it gives it back to the first sheet.
    window.host->findChild<QWidget *>(QStringLiteral("ok"))->setFocus(Qt::TabFocusReason);
    QWidget *second = formSheet(QStringLiteral("Second"));
    window.host->present(second, QSize(300, 0));
    EXPECT_EQ(QApplication::focusWidget(), second->findChild<QWidget *>(QStringLiteral("field")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window.host->isPresenting(second));
    EXPECT_EQ(QApplication::focusWidget(), sheet->findChild<QWidget *>(QStringLiteral("ok")));

    // Escape closes the last one; the focus is back on the control that opened it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window.host->isPresenting(sheet));
    EXPECT_EQ(focusedName(), QStringLiteral("opener"));
}

// Opened by the pointer, the sheet itself holds the focus: no control of it looks chosen (the close
// button showed a ring), and Tab starts at its first control. Opened from the keyboard, its first
// control takes the focus and shows the ring.
TEST(SheetFocus, APointerOpenedSheetHoldsTheFocusItselfAKeyboardOpenedOneGivesItToItsFirstControl)
{
    Window window;
    QPointer<QWidget> sheet;
    QObject::connect(window.opener, &QAbstractButton::clicked, &window.root, [&] {
        sheet = formSheet(QStringLiteral("Upgrade"));
        window.host->present(sheet, QSize(320, 0));
    });

    QTest::mouseClick(window.opener, Qt::LeftButton);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(QApplication::focusWidget(), window.host->cardOf(sheet));
    for (QWidget *control : sheet->findChildren<QWidget *>()) {
        EXPECT_FALSE(control->hasFocus()) << control->objectName().toStdString();
        EXPECT_FALSE(ButtonKeys::showsFocusRing(control)) << control->objectName().toStdString();
    }
    // Focus on the card stays: it is inside the sheet's layer.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), window.host->cardOf(sheet));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focusedName(), QStringLiteral("field"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_FALSE(window.host->isPresenting(sheet));
    EXPECT_EQ(focusedName(), QStringLiteral("opener"));

    // From the keyboard: Return on the opener.
    QTest::keyClick(window.opener, Qt::Key_Return);
    ASSERT_TRUE(sheet && window.host->isPresenting(sheet));
    EXPECT_EQ(focusedName(), QStringLiteral("field"));
    EXPECT_TRUE(ButtonKeys::showsFocusRing(QApplication::focusWidget()));
}

} // namespace
