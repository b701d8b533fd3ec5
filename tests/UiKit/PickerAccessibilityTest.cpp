// The kit's pickers and disclosure headers to a screen reader: a combo box that says what it picks
// and the value it shows, opening its list by its action; a header that reads expandable and
// expanded or collapsed as its content shows.
#include "UI/Common/ElidingComboBox.h"
#include "UI/Common/KitAccessible.h"

#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

using testing_support::waitUntil;

// A painted button of ours, as the pages build them.
class PaintedButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::gray); }
};

TEST(PickerAccessibility, AComboBoxSaysWhatItPicksAndTheValueItShows)
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *picker = new ElidingComboBox(&window);
    picker->addItem(QStringLiteral("+86 China"), QStringLiteral("+86"));
    picker->addItem(QStringLiteral("+66 Thailand"), QStringLiteral("+66"));
    picker->setCurrentIndex(-1);
    picker->setAccessibleName(QStringLiteral("Country code"));
    KitAccessible::setShowsValue(picker);
    row->addWidget(picker);
    auto *plain = new QComboBox(&window);
    plain->addItem(QStringLiteral("System default"));
    plain->setAccessibleName(QStringLiteral("Microphone"));
    row->addWidget(plain);
    window.show();

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(picker);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::ComboBox);
    const struct {
        int index;
        QString name;
        QString value;
    } cases[] = {
        {-1, QStringLiteral("Country code"), QString()}, // nothing chosen yet: the subject alone
        {0, QStringLiteral("Country code, +86 China"), QStringLiteral("+86 China")},
        {1, QStringLiteral("Country code, +66 Thailand"), QStringLiteral("+66 Thailand")},
    };
    for (const auto &c : cases) {
        picker->setCurrentIndex(c.index);
        EXPECT_EQ(face->text(QAccessible::Name), c.name);
        EXPECT_EQ(face->text(QAccessible::Value), c.value);
    }

    // Its press opens the list, which is then its child, and a second press closes it.
    ASSERT_NE(face->actionInterface(), nullptr);
    ASSERT_TRUE(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return picker->view()->isVisible(); }));
    ASSERT_EQ(face->childCount(), 1);
    EXPECT_EQ(face->child(0)->object(), picker->view());
    EXPECT_EQ(face->indexOfChild(face->child(0)), 0);
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return !picker->view()->isVisible(); }));

    // A combo box left to the platform is named by its value alone (what the kit's picker fixes).
    EXPECT_EQ(QAccessible::queryAccessibleInterface(plain)->text(QAccessible::Name), QStringLiteral("System default"));
}

TEST(PickerAccessibility, AComboBoxLabelledByASiblingHasTheLabelRelation)
{
    QWidget row;
    auto *line = new QHBoxLayout(&row);
    auto *title = new QLabel(QStringLiteral("Microphone"), &row);
    auto *picker = new QComboBox(&row);
    picker->addItem(QStringLiteral("System default"));
    title->setBuddy(picker);
    line->addWidget(title);
    line->addWidget(picker);
    row.show();
    const auto labels = QAccessible::queryAccessibleInterface(picker)->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first().first->text(QAccessible::Name), QStringLiteral("Microphone"));
}

TEST(PickerAccessibility, ADisclosureHeaderReadsExpandedOrCollapsed)
{
    KitAccessible::install(); // as the kit's own buttons do when they are built
    PaintedButton header;
    header.setText(QStringLiteral("Recording sound"));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&header);
    ASSERT_NE(face, nullptr);
    EXPECT_FALSE(face->state().expandable) << "a plain button opens nothing in place";
    for (const bool expanded : {false, true, false}) {
        KitAccessible::setExpanded(&header, expanded);
        const QAccessible::State state = face->state();
        EXPECT_TRUE(state.expandable);
        EXPECT_EQ(state.expanded, expanded);
        EXPECT_EQ(state.collapsed, !expanded);
    }
    EXPECT_EQ(face->role(), QAccessible::Button);
}

} // namespace
