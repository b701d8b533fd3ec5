// The painted controls of the tray panel, the pill and the recording overlay, as assistive
// technology and the keyboard see them: buttons with names, press actions and checked states, and
// a panel that Tab, the arrows, Return, Space and Escape can drive.
#include "App/AppState.h"
#include "support/WiredAppState.h"
#include "Utilities/DebugLog.h"
#include "Models/Language.h"
#include "Platform/UserDefaults.h"
#include "UI/Common/ChipButton.h"
#include "UI/FloatingPill/FloatingPillController.h"
#include "UI/FloatingPill/PillContentView.h"
#include "UI/MenuBar/FooterButton.h"
#include "UI/MenuBar/MenuBarController.h"
#include "UI/MenuBar/MenuBarView.h"
#include "UI/MenuBar/ModeCard.h"
#include "UI/MenuBar/TranslateCard.h"
#include "UI/RecordingPanel/RecordingOverlayView.h"
#include "Utilities/L10n.h"
#include "support/DebugLogCapture.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;
using testing_support::waitUntil;

namespace {

// Builds a fresh UserDefaults file in a temporary directory and a WiredAppState over it for each
// test; `dir` is declared before `defaults`, so the directory exists when the defaults path is
// built from it.
class AccessibilityTest : public ::testing::Test {
protected:
    AccessibilityTest()
        : defaults(dir.path() + QStringLiteral("/defaults.json"))
        , state(defaults)
    {
    }

    // Every interface under `root`, depth first.
    static QList<QAccessibleInterface *> tree(QAccessibleInterface *root)
    {
        QList<QAccessibleInterface *> all;
        // A null root adds nothing, including a child that has no interface, so the list never
        // holds null entries.
        if (!root)
            return all;
        all << root;
        // Pre-order: each node comes before all of its descendants.
        for (int i = 0; i < root->childCount(); ++i)
            all << tree(root->child(i));
        return all;
    }
    // An object without an accessible interface yields an empty list.
    static QList<QAccessibleInterface *> tree(QObject *root) { return tree(QAccessible::queryAccessibleInterface(root)); }

    // Returns the first node in depth-first order whose Name matches exactly, or nullptr when none
    // does.
    static QAccessibleInterface *named(const QList<QAccessibleInterface *> &all, const QString &name)
    {
        for (QAccessibleInterface *node : all)
            if (node->text(QAccessible::Name) == name)
                return node;
        return nullptr;
    }
    static bool offers(QAccessibleInterface *node, const QString &action)
    {
        // False for a null node or one without an action interface, so callers may pass the result
        // of named() unchecked.
        return node && node->actionInterface() && node->actionInterface()->actionNames().contains(action);
    }

    QTemporaryDir dir;
    UserDefaults defaults;
    testing_support::WiredAppState state;
};

TEST_F(AccessibilityTest, TheModeCardsAreNamedChoicesWithAPressActionAndOneChecked)
{
    MenuBarView view(state, MenuBarActions{});
    view.show();
    const QList<QAccessibleInterface *> all = tree(&view);

    struct Card {
        TranscriptionMode mode;
        QAccessibleInterface *node = nullptr;
    };
    // The three cards by mode; each node is filled in by name below.
    std::vector<Card> cards{{TranscriptionMode::polish}, {TranscriptionMode::direct}, {TranscriptionMode::translate}};
    for (Card &card : cards) {
        const QString name = TranscriptionModes::displayName(card.mode);
        card.node = named(all, name);
        ASSERT_NE(card.node, nullptr) << name.toStdString();
        EXPECT_EQ(card.node->role(), QAccessible::RadioButton) << name.toStdString();
        // Checkable with a press action but no toggle action: pressing only selects, as with a
        // radio button.
        EXPECT_TRUE(card.node->state().checkable);
        EXPECT_TRUE(offers(card.node, QAccessibleActionInterface::pressAction())) << name.toStdString();
        EXPECT_FALSE(offers(card.node, QAccessibleActionInterface::toggleAction()))
            << "a toggle could switch the current mode off";
        EXPECT_EQ(card.node->text(QAccessible::Description), TranscriptionModes::description(card.mode));
    }
    // Collects the modes whose accessible node reports checked; exactly one is expected at each
    // step.
    const auto checked = [&] {
        QList<TranscriptionMode> modes;
        for (const Card &card : cards)
            if (card.node->state().checked)
                modes << card.mode;
        return modes;
    };
    // A fresh state starts in polish mode.
    EXPECT_EQ(checked(), QList<TranscriptionMode>{TranscriptionMode::polish});

    // Pressing through the action chooses the mode, as a click does; pressing the chosen one again
    // changes nothing.
    for (const Card &card : {cards[2], cards[1], cards[1]}) {
        // The sequence is translate, direct, direct: the repeated press on the chosen card must
        // leave it chosen and still the only one checked.
        card.node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Waits up to 2 s rather than checking at once, so the press may take effect later through
        // the event loop.
        ASSERT_TRUE(waitUntil([&] { return state.currentMode() == card.mode; }, 2s));
        EXPECT_EQ(checked(), QList<TranscriptionMode>{card.mode});
    }
    // The state decides: a mode chosen elsewhere moves the check.
    state.setCurrentMode(TranscriptionMode::polish);
    // Checked without waiting: a change made on the state shows in the nodes at once.
    EXPECT_EQ(checked(), QList<TranscriptionMode>{TranscriptionMode::polish});
}

TEST_F(AccessibilityTest, TheLanguageMenuOpensFromItsButtonAndChecksTheCurrentLanguage)
{
    // Set before the view is built, so the button's name must reflect a language chosen
    // beforehand.
    state.setTranslateTargetLanguage(QStringLiteral("ja"));
    MenuBarView view(state, MenuBarActions{});
    view.show();
    QToolButton *button = view.translateCard()->languageButton();
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(node, nullptr);
    // The name joins the translate-target label and the current language's name with a comma and
    // space.
    EXPECT_EQ(node->text(QAccessible::Name), L("menu.translate_target") + QStringLiteral(", 日本語"));
    ASSERT_FALSE(node->actionInterface()->actionNames().isEmpty());

    // Its action opens the menu.
    QMenu *menu = view.translateCard()->languageMenu();
    // Uses whatever action the button offers first, without assuming its name.
    node->actionInterface()->doAction(node->actionInterface()->actionNames().first());
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }, 2s));

    QStringList checkedItems;
    for (QAction *action : menu->actions()) {
        // Every item is checkable; exactly one, the current language, is checked on the QAction
        // and in its accessible state.
        EXPECT_TRUE(action->isCheckable());
        if (action->isChecked())
            checkedItems << action->text();
    }
    EXPECT_EQ(checkedItems, QStringList{QStringLiteral("日本語")});
    const QList<QAccessibleInterface *> items = tree(menu);
    QAccessibleInterface *japanese = named(items, QStringLiteral("日本語"));
    QAccessibleInterface *english = named(items, QStringLiteral("English"));
    ASSERT_TRUE(japanese && english);
    EXPECT_TRUE(japanese->state().checked);
    EXPECT_FALSE(english->state().checked);

    // Choosing an item changes the target language, not the mode.
    menu->actions().first()->trigger();
    menu->hide();
    // The first menu item is the first supported target, so triggering it moves the target there
    // while the mode stays polish, and the button's name follows.
    EXPECT_EQ(state.translateTargetLanguage(), Language::supportedTargets().front().code);
    EXPECT_EQ(state.currentMode(), TranscriptionMode::polish);
    EXPECT_EQ(node->text(QAccessible::Name), L("menu.translate_target") + QStringLiteral(", ") + Language::supportedTargets().front().name);
}

TEST_F(AccessibilityTest, TheNoiseRowIsAToggleUnderOneName)
{
    MenuBarView view(state, MenuBarActions{});
    view.show();
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(view.noiseRow());
    ASSERT_NE(row, nullptr);
    // Three rounds from the current value; each round toggles once, so the checks read the live
    // state and `on` only labels the trace.
    for (const bool on : {state.noiseCancellation(), !state.noiseCancellation(), state.noiseCancellation()}) {
        SCOPED_TRACE(on);
        EXPECT_EQ(row->text(QAccessible::Name), L("menu.noise")) << "the name stays; the state is the toggle's";
        EXPECT_EQ(row->role(), QAccessible::CheckBox);
        EXPECT_EQ(row->state().checked, state.noiseCancellation());
        ASSERT_TRUE(offers(row, QAccessibleActionInterface::toggleAction()));
        const bool before = state.noiseCancellation();
        // The toggle action flips the state, the node's checked flag and the visible title, but
        // not the accessible name.
        row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(state.noiseCancellation(), !before);
        EXPECT_EQ(row->state().checked, !before);
        EXPECT_EQ(view.noiseRow()->title(), L(!before ? "menu.noise_on" : "menu.noise_off"));
    }
    // A click still flips it once.
    const bool before = state.noiseCancellation();
    // After three toggles the state differs from the start; a mouse click must flip it exactly
    // once more.
    QTest::mouseClick(view.noiseRow(), Qt::LeftButton);
    EXPECT_EQ(state.noiseCancellation(), !before);
}

TEST_F(AccessibilityTest, EveryOtherPanelRowAndTheHeaderButtonAreNamedButtons)
{
    MenuBarView view(state, MenuBarActions{});
    view.show();
    // Each widget paired with its expected accessible name, taken from localisation keys.
    const std::vector<std::pair<QWidget *, QString>> buttons{
        {view.upgradeButton(), L("action.upgrade")},  {view.meetingRow(), L("meeting.page.title")},
        {view.privacyRow(), L("menu.privacy")},        {view.settingsRow(), L("menu.settings")},
    };
    for (const auto &[widget, name] : buttons) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(node, nullptr);
        // Plain Button role with a press action, unlike the radio-like mode cards and the noise
        // checkbox.
        EXPECT_EQ(node->role(), QAccessible::Button) << name.toStdString();
        EXPECT_EQ(node->text(QAccessible::Name), name);
        EXPECT_TRUE(offers(node, QAccessibleActionInterface::pressAction())) << name.toStdString();
    }
}

TEST_F(AccessibilityTest, ThePillAndTheOverlayButtonsArePressableByName)
{
    FloatingPillController pill;
    int taps = 0;
    // The callback counts taps, so the test can tell exactly how often each input reached it.
    pill.show(&state, [&taps] { ++taps; });
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(pill.pillView());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    // The name is compared with fixed text, while the description comes from a localisation key.
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Talwen"));
    EXPECT_EQ(face->text(QAccessible::Description), L("pill.description"));
    ASSERT_TRUE(offers(face, QAccessibleActionInterface::pressAction()));
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitUntil([&] { return taps == 1; }, 2s));
    // The pointer still acts on the press alone, once.
    QTest::mousePress(pill.pillView(), Qt::LeftButton);
    EXPECT_EQ(taps, 2);
    QTest::mouseRelease(pill.pillView(), Qt::LeftButton);
    QTest::qWait(10);
    EXPECT_EQ(taps, 2);

    // The overlay is built while recording with a fair-use warning pending; in that state the test
    // expects both the stop and the dismiss-notice buttons.
    state.setIsRecording(true);
    state.setFairUseWarningPending(true);
    int stops = 0;
    RecordingOverlayView overlay(state, [&stops] { ++stops; }, QColor(Qt::green));
    overlay.show();
    // The tree is taken once, and both buttons are looked up in it, the dismiss button after the
    // stop press.
    const QList<QAccessibleInterface *> all = tree(&overlay);
    QAccessibleInterface *stop = named(all, L("overlay.stop"));
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->role(), QAccessible::Button);
    stop->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitUntil([&] { return stops == 1; }, 2s));
    QAccessibleInterface *dismiss = named(all, L("overlay.dismiss_notice"));
    ASSERT_NE(dismiss, nullptr);
    dismiss->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Pressing dismiss clears the pending warning on the shared state.
    EXPECT_TRUE(waitUntil([&] { return !state.fairUseWarningPending(); }, 2s));
}

// The panel by keyboard alone: Tab reaches every control in order, Return and Space press the one
// with the focus, arrows move between them, Escape closes the panel.
class PanelKeyboardTest : public AccessibilityTest {
protected:
    // The control with the keyboard focus; none while the panel itself holds it.
    QWidget *focused()
    {
        // The panel's focus widget; when that is the panel itself, no control has focus.
        QWidget *widget = controller->panel()->focusWidget();
        return widget == controller->panel() ? nullptr : widget;
    }
    void key(Qt::Key k)
    {
        // Keys go to the focused control, or to the panel when none has focus.
        QWidget *target = focused() ? focused() : controller->panel();
        QTest::keyClick(target, k);
    }

    // Counts calls of the first MenuBarActions callback, which the upgrade button triggers below.
    int paymentPages = 0;
    // The base fixture is constructed first, so `state` exists when this controller is made from
    // it.
    std::unique_ptr<MenuBarController> controller = std::make_unique<MenuBarController>(
        state, MenuBarActions{[this] { ++paymentPages; }, {}, {}, {}});
};

TEST_F(PanelKeyboardTest, TabReachesEveryControlAndReturnPressesIt)
{
    controller->showPanel();
    ASSERT_TRUE(waitUntil([&] { return controller->panel()->isVisible(); }, 2s));
    MenuBarView *view = controller->view();
    QTest::qWait(50); // the window's activation is handled
    EXPECT_EQ(focused(), nullptr) << "opened without a focused control, so the mouse sees no focus ring";

    // Expected Tab order of nine controls: the header button, the three mode cards, the language
    // button inside the translate card, then the four rows.
    const QList<QWidget *> order{view->upgradeButton(),  view->polishCard(),
                                 view->directCard(),     view->translateCard(),
                                 view->translateCard()->languageButton(),
                                 view->meetingRow(),     view->privacyRow(),
                                 view->noiseRow(),       view->settingsRow()};
    QList<QWidget *> reached;
    // One Tab per control; the first Tab from the unfocused panel lands on the first control.
    for (int i = 0; i < order.size(); ++i) {
        key(Qt::Key_Tab);
        reached << focused();
    }
    EXPECT_EQ(reached, order);
    // A tenth Tab wraps to the first control, and Backtab from there goes to the last, so focus
    // never leaves the panel.
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), order.first()) << "Tab wraps round inside the panel";
    key(Qt::Key_Backtab);
    EXPECT_EQ(focused(), order.last());

    // Arrows move between the controls too.
    view->polishCard()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), view->directCard());
    key(Qt::Key_Up);
    EXPECT_EQ(focused(), view->polishCard());

    // Return and Space press the focused card.
    view->directCard()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_EQ(state.currentMode(), TranscriptionMode::direct);
    view->translateCard()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    EXPECT_EQ(state.currentMode(), TranscriptionMode::translate);
    view->polishCard()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Enter);
    EXPECT_EQ(state.currentMode(), TranscriptionMode::polish);

    // Return on the noise row toggles it and, unlike the upgrade button, keeps the panel open.
    const bool noise = state.noiseCancellation();
    view->noiseRow()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_EQ(state.noiseCancellation(), !noise);
    EXPECT_TRUE(controller->panel()->isVisible());

    // The upgrade button opens the payment page, and the panel gives way to it.
    view->upgradeButton()->setFocus(Qt::TabFocusReason);
    // Upgrade calls the payment callback once and hides the panel.
    key(Qt::Key_Return);
    EXPECT_EQ(paymentPages, 1);
    EXPECT_FALSE(controller->panel()->isVisible());
}

TEST_F(PanelKeyboardTest, EscapeClosesThePanelAndTheNextOpeningShowsNoFocus)
{
    controller->showPanel();
    ASSERT_TRUE(waitUntil([&] { return controller->panel()->isVisible(); }, 2s));
    // Two Tabs from the unfocused panel reach the upgrade button, then the polish card.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), controller->view()->polishCard());
    // Escape closes the panel without pressing the focused card, so the mode stays polish.
    key(Qt::Key_Escape);
    EXPECT_FALSE(controller->panel()->isVisible());
    EXPECT_EQ(state.currentMode(), TranscriptionMode::polish);

    QTest::qWait(350); // past the guard against reopening from the same click
    controller->showPanel();
    ASSERT_TRUE(waitUntil([&] { return controller->panel()->isVisible(); }, 2s));
    QTest::qWait(50); // the window's activation is handled
    // Reopened, the panel again has no focused control, and the first Tab starts at the upgrade
    // button instead of the card focused before.
    EXPECT_EQ(focused(), nullptr);
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), controller->view()->upgradeButton());
}

// Without a tray host the panel cannot be reached: the log says so once, and once more when a tray
// appears.
TEST_F(AccessibilityTest, AMissingTrayIsLoggedAtSetUpAndWhenOneAppears)
{
    // Both messages are matched in full, so any change of wording fails the test.
    const QString missing = QStringLiteral("No system tray: the tray panel is unavailable until one appears");
    const QString found = QStringLiteral("System tray found: the tray panel is available");
    {
        // Scoped: this capture and controller are gone before the second part, so their messages
        // are not counted there.
        testing_support::DebugLogCapture log;
        MenuBarController controller(state, MenuBarActions{});
        // With a tray reported present, install() logs no missing-tray message.
        controller.trayAvailable = [] { return true; };
        controller.install();
        EXPECT_FALSE(log.contains(missing));
    }
    testing_support::DebugLogCapture log;
    bool available = false;
    MenuBarController controller(state, MenuBarActions{});
    controller.trayAvailable = [&available] { return available; };
    controller.install();
    // install() and a check both run while no tray exists, yet the missing message appears only
    // once.
    controller.checkTrayAvailability();
    EXPECT_EQ(log.messages(), QStringList{missing});
    available = true;
    // Two checks after a tray appears log the found message only once.
    controller.checkTrayAvailability();
    controller.checkTrayAvailability();
    EXPECT_EQ(log.messages(), (QStringList{missing, found}));
}

} // namespace
