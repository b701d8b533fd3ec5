// The top-up window on its own: the catalog, one window at a time, what purchase and the two
// closes leave behind, and the pack rows.
#include "UI/Common/KitButton.h"
#include "UI/Common/ScreenPlacement.h"
#include "UI/Main/Pages/Settings/TopUpCatalog.h"
#include "UI/Main/Pages/Settings/TopUpPackRow.h"
#include "UI/Main/Pages/Settings/TopUpPickerView.h"
#include "UI/Main/Pages/Settings/TopUpWindowController.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"
#include "support/AccessibilityCheck.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// The two pack ids from the catalog. The fixture and the tables below compare against them.
const QString lite = QStringLiteral("com.talwen.topup.meeting.450min");
const QString large = QStringLiteral("com.talwen.topup.meeting.1200min");

// Delivers pending DeferredDelete events, so windows released with deleteLater are destroyed and
// the QPointers watching them turn null.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Finds a row by the object name "topUpPack:" plus its id. The window must exist, since it is
// dereferenced.
TopUpPackRow *rowOf(TopUpWindowController &controller, const QString &productId)
{
    return controller.window()->findChild<TopUpPackRow *>(QStringLiteral("topUpPack:") + productId);
}

class TopUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any show, because the callback that a purchase uses is taken when a window is
        // built.
        controller.onPurchase = [this](const QString &productId) { purchases << productId; };
    }
    TopUpWindowController controller;
    QStringList purchases;
};

TEST(TopUpCatalog, PacksAndTheInitialSelection)
{
    const QList<TopUpPack> &packs = TopUpCatalog::packs();
    ASSERT_EQ(packs.size(), 2);
    EXPECT_EQ(packs[0], (TopUpPack{lite, "topup.pack.lite.name", 450, "$4.99", false}));
    EXPECT_EQ(packs[1], (TopUpPack{large, "topup.pack.large.name", 1200, "$9.99", true}));

    const TopUpPack a{"a", "k", 1, "$1", false};
    const TopUpPack b{"b", "k", 2, "$2", true};
    const TopUpPack c{"c", "k", 3, "$3", true};
    const struct {
        QList<TopUpPack> packs;
        QString selection;
    } cases[] = {
        {packs, large},
        {{a, b, c}, "b"},       // the first recommended one
        {{a}, lite},             // none recommended: the literal smallest pack
        {{}, lite},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TopUpCatalog::initialSelection(c.packs), c.selection);
}

TEST_F(TopUp, ShowTwiceKeepsOneWindowAtItsFixedSizeInTheMiddle)
{
    EXPECT_EQ(controller.window(), nullptr);
    // A second show reuses the existing window rather than building another.
    controller.show();
    QPointer<QWidget> window = controller.window();
    ASSERT_TRUE(window);
    controller.show();
    EXPECT_EQ(controller.window(), window.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowTitle(), QString());
    // A fixed 420 x 460 size: minimum equals maximum, so the window cannot be resized.
    EXPECT_EQ(window->size(), QSize(420, 460));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    const QRect area = ScreenPlacement::mainScreen()->availableGeometry();
    // Centered on the main screen's available area to within 2 pixels of Manhattan distance,
    // allowing for rounding.
    EXPECT_LE((window->geometry().center() - area.center()).manhattanLength(), 2);
    EXPECT_EQ(controller.selectedProductId(), large);
    // Only one instance of the window appears among the top-level widgets after both calls to
    // show.
    EXPECT_EQ(QApplication::topLevelWidgets().count(window.data()), 1);
}

TEST_F(TopUp, PurchaseHandsOverTheSelectionThenForgetsTheWindow)
{
    controller.show();
    QPointer<QWidget> first = controller.window();
    controller.onPurchase = nullptr; // too late for the window already built
    controller.picker()->purchaseButton()->click();
    // The first window still buys through the callback it was built with, even though onPurchase
    // is now null.
    EXPECT_EQ(purchases, QStringList{large});
    EXPECT_EQ(controller.window(), nullptr);
    // A purchase schedules the window's deletion; after flushing deferred deletes the old window
    // is gone.
    flushDeletes();
    EXPECT_TRUE(first.isNull());

    // Built again from the start, now without a callback: the purchase still closes it.
    controller.show();
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_EQ(controller.selectedProductId(), large);
    // Lite is chosen and bought, but purchases stays at its single entry, because this window was
    // built with no callback.
    rowOf(controller, lite)->click();
    controller.picker()->purchaseButton()->click();
    EXPECT_EQ(purchases, QStringList{large});
    EXPECT_EQ(controller.window(), nullptr);
}

TEST_F(TopUp, TheTwoClosesDifferInWhatTheyKeep)
{
    // The window's own close (as the window manager asks for it): hidden, kept, selection and all.
    controller.show();
    QPointer<QWidget> window = controller.window();
    rowOf(controller, lite)->click();
    EXPECT_EQ(controller.selectedProductId(), lite);
    // The window-manager close returns true but only hides the window. Even after flushing deletes
    // it still exists, and the controller still holds it.
    EXPECT_TRUE(window->close());
    flushDeletes();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(controller.window(), window.data());
    controller.show();
    EXPECT_EQ(controller.window(), window.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller.selectedProductId(), lite);
    // The same window comes back showing the row chosen before the close.
    EXPECT_TRUE(rowOf(controller, lite)->isChecked());

    // The header's close: no purchase, and the next window starts over.
    controller.picker()->closeButton()->click();
    // The header close releases the window at once, and flushing deletes destroys it. The next
    // show builds a new one at the catalog's initial selection.
    EXPECT_EQ(controller.window(), nullptr);
    flushDeletes();
    EXPECT_TRUE(window.isNull());
    controller.show();
    EXPECT_EQ(controller.selectedProductId(), large);
    EXPECT_TRUE(purchases.isEmpty());
}

TEST_F(TopUp, RowsShowThePacksAndSelectOneAtATime)
{
    controller.show();
    TopUpPickerView *picker = controller.picker();
    ASSERT_EQ(picker->rows().size(), 2);
    const struct {
        QString productId;
        const char *price;
        int minutes;
        bool recommended;
    } cases[] = {{lite, "$4.99", 450, false}, {large, "$9.99", 1200, true}};
    for (const auto &c : cases) {
        TopUpPackRow *row = rowOf(controller, c.productId);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->priceLabel()->text(), c.price);
        // The minutes text comes from the localized format filled with the pack's minutes, for
        // example 450 for lite.
        EXPECT_EQ(row->minutesLabel()->text(), fillFormat(L("topup.pack.minutes"), {QString::number(c.minutes)}));
        EXPECT_EQ(row->recommendedMark() != nullptr, c.recommended);
        if (row->recommendedMark()) {
            EXPECT_EQ(row->recommendedMark()->text(), L("pricing.recommended"));
            // The recommended mark sits to the right of the price.
            EXPECT_GT(row->recommendedMark()->geometry().left(), row->priceLabel()->geometry().right());
        }
        // Only labels with text are checked, and each must be plain text.
        for (QLabel *label : row->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    // Across the whole picker there is exactly one recommended mark, the one on the large pack.
    EXPECT_EQ(picker->findChildren<QLabel *>(QStringLiteral("topUpRecommended")).size(), 1);

    QSignalSpy changed(picker, &TopUpPickerView::selectedChanged);
    rowOf(controller, lite)->click();
    rowOf(controller, lite)->click(); // a second press keeps it chosen
    // One signal for two clicks: clicking the row already chosen changes nothing and emits
    // nothing.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(rowOf(controller, lite)->isChecked());
    EXPECT_FALSE(rowOf(controller, large)->isChecked());
    EXPECT_EQ(picker->selected(), lite);
    EXPECT_TRUE(purchases.isEmpty()); // choosing is not buying
}

TEST(TopUpLifetime, TheWindowGoesWithItsController)
{
    // The window is watched from outside the controller's scope. It is destroyed with the
    // controller, with no deferred deletes flushed.
    QPointer<QWidget> window;
    {
        TopUpWindowController controller;
        controller.show();
        window = controller.window();
        ASSERT_TRUE(window);
    }
    EXPECT_TRUE(window.isNull());
}

// By keyboard alone: Tab reaches both packs and both buttons; the arrows move the choice from pack
// to pack, as in a group of radio buttons, and never buy; Space on purchase buys the pack chosen.
TEST_F(TopUp, KeyboardOnlyArrowsMoveTheChoiceAndSpaceBuys)
{
    controller.show();
    QWidget *window = controller.window();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    TopUpPickerView *picker = controller.picker();
    EXPECT_EQ(AccessibilityCheck::keyboardFaults(window), QStringList{});
    const QList<QWidget *> cycle = AccessibilityCheck::tabCycle(window);
    for (QWidget *w : {static_cast<QWidget *>(rowOf(controller, lite)), static_cast<QWidget *>(rowOf(controller, large)),
                       static_cast<QWidget *>(picker->purchaseButton()), static_cast<QWidget *>(picker->closeButton())})
        EXPECT_TRUE(cycle.contains(w)) << AccessibilityCheck::pathOf(w).toStdString();

    // The arrow walk starts from the initial large selection, with focus on its row.
    ASSERT_EQ(picker->selected(), large);
    rowOf(controller, large)->setFocus(Qt::TabFocusReason);
    // Up from large chooses lite; a second Up stays on lite, so there is no wrap. Right and Left
    // step between the two, End picks the last pack and Home the first. Each step moves the focus
    // and the check together.
    const struct {
        Qt::Key key;
        const QString &chosen;
    } steps[] = {{Qt::Key_Up, lite}, {Qt::Key_Up, lite}, {Qt::Key_Right, large}, {Qt::Key_Left, lite}, {Qt::Key_End, large},
                 {Qt::Key_Home, lite}};
    for (const auto &step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(picker->selected(), step.chosen) << step.key;
        EXPECT_EQ(QApplication::focusWidget(), rowOf(controller, step.chosen)) << step.key;
        EXPECT_TRUE(rowOf(controller, step.chosen)->isChecked());
    }
    EXPECT_TRUE(purchases.isEmpty());

    // Tab takes focus to the purchase button, and Space buys lite, the last choice the arrows
    // made.
    ASSERT_TRUE(AccessibilityCheck::tabTo(picker->purchaseButton()));
    QTest::keyClick(picker->purchaseButton(), Qt::Key_Space);
    EXPECT_EQ(purchases, QStringList{lite});
}

} // namespace
