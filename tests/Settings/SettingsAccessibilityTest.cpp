// The settings page to a screen reader and the keyboard: every control has its role, name and
// state; each one's accessibility action does what its click does; Tab reaches every control and
// Space flips the launch-at-login switch, writing the autostart file.
#include "SettingsTestSupport.h"

#include "Utilities/L10n.h"
#include "Utilities/SoundEffectStyle.h"
#include "support/AccessibilityCheck.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

using namespace settings_testing;

// One whole fixture per build: the presses are compared on states that start alike.
struct World final : SettingsFixture {
    void TestBody() override {}
    using SettingsFixture::build;
    using SettingsFixture::dir;
    using SettingsFixture::offScreen;
    using SettingsFixture::host;
    using SettingsFixture::opener;
    using SettingsFixture::page;
    using SettingsFixture::players;
    using SettingsFixture::root;
    using SettingsFixture::signIn;
    using SettingsFixture::state;

    QWidget *shown(bool signedIn)
    {
        if (signedIn)
            signIn(UserPlan::pro);
        build();
        if (offScreen)
            return root.get();
        QApplication::setActiveWindow(root.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(root.get()));
        return root.get();
    }

    // What the page's model and the outside world show, to compare a click with an action.
    QString observed() const
    {
        QStringList seen;
        seen << QStringLiteral("sound=%1 noise=%2").arg(state->soundEnabled()).arg(state->noiseCancellation());
        seen << QStringLiteral("autostart=%1").arg(QFileInfo::exists(dir.filePath(QStringLiteral("config/autostart/talwen.desktop"))));
        seen << QStringLiteral("picker=%1 style=%2").arg(page->model().soundPickerExpanded()).arg(page->chosenStyleLabel()->text());
        seen << QStringLiteral("plays=%1 opened=%2").arg(players.plays().size()).arg(opener.opened.size());
        QWidget *top = host->topSheet();
        seen << QStringLiteral("sheet=%1").arg(top ? QAccessible::queryAccessibleInterface(host->cardOf(top))->text(QAccessible::Name)
                                                    : QStringLiteral("none"));
        return seen.join(QLatin1Char(' '));
    }
};

TEST(SettingsAccessibility, EveryControlPassesTheCheckSignedOutAndSignedIn)
{
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        auto world = std::make_unique<World>();
        QWidget *window = world->shown(signedIn);
        EXPECT_EQ(AccessibilityCheck::run(window), QStringList{});
        // The style list open: twelve choices of one and twelve previews, each named by its style.
        world->page->stylePickerHeader()->click();
        ASSERT_TRUE(world->page->styleList()->isVisible());
        EXPECT_EQ(AccessibilityCheck::run(window), QStringList{});
        for (const SoundEffectStyle style : allSoundEffectStyles()) {
            QAccessibleInterface *row = QAccessible::queryAccessibleInterface(world->page->styleRow(style));
            EXPECT_EQ(row->role(), QAccessible::RadioButton);
            EXPECT_EQ(row->state().checked, world->page->styleRow(style)->isChecked());
            EXPECT_EQ(QAccessible::queryAccessibleInterface(world->page->previewButton(style))->text(QAccessible::Name),
                      row->text(QAccessible::Name));
        }
    }
}

TEST(SettingsAccessibility, EachActionDoesWhatItsClickDoes)
{
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        std::unique_ptr<World> world;
        QStringList skip;
        const auto build = [&]() -> QWidget * {
            world.reset();
            world = std::make_unique<World>();
            // Each press and each click gets a page of its own: painting every one of them (the
            // cards' shadows are blurred anew) was most of this test's time, and the comparison
            // looks at state alone.
            world->offScreen = true;
            QWidget *window = world->shown(signedIn);
            // Quitting ends the test program.
            skip = QStringList{AccessibilityCheck::pathOf(world->page->quitButton())};
            world->page->stylePickerHeader()->click();
            return window;
        };
        build();
        const QStringList faults = AccessibilityCheck::pressesMatchClicks(build, [&] { return world->observed(); }, skip);
        EXPECT_EQ(faults, QStringList{}) << faults.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(SettingsAccessibility, TabReachesEveryControlAndSpaceSwitchesLaunchAtLogin)
{
    auto world = std::make_unique<World>();
    QWidget *window = world->shown(true);
    QWidget *first = nullptr;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            first = w;
            break;
        }
    }
    ASSERT_NE(first, nullptr);
    const QList<QWidget *> cycle = AccessibilityCheck::tabCycle(window, first);
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (AccessibilityCheck::isInteractive(w) && w->isEnabled()) {
            EXPECT_TRUE(cycle.contains(w)) << AccessibilityCheck::pathOf(w).toStdString();
        }
    }
    // Shift+Tab visits the same controls in the opposite order.
    QList<QWidget *> back = AccessibilityCheck::tabCycle(window, first, true);
    ASSERT_EQ(back.size(), cycle.size());
    std::reverse(back.begin() + 1, back.end());
    EXPECT_EQ(back, cycle);

    // Tab from the first control to the switch, then Space.
    first->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < cycle.size() && QApplication::focusWidget() != world->page->launchToggle(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), world->page->launchToggle());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(world->page->launchToggle()->isChecked());
    EXPECT_TRUE(QFileInfo::exists(world->dir.filePath(QStringLiteral("config/autostart/talwen.desktop"))));
}

// The sound styles by keyboard: Return on the picker's header opens the list (the header draws a
// focus ring), the arrows move the chosen style from row to row and play nothing.
TEST(SettingsAccessibility, ArrowsMoveTheChosenSoundStyle)
{
    auto world = std::make_unique<World>();
    QWidget *window = world->shown(false);
    QAbstractButton *header = world->page->stylePickerHeader();
    ASSERT_TRUE(AccessibilityCheck::tabTo(header, AccessibilityCheck::firstControl(window)));
    const QImage focused = header->grab().toImage();
    header->clearFocus();
    const QImage unfocused = header->grab().toImage();
    EXPECT_NE(focused, unfocused) << "no focus ring on the header";
    header->setFocus(Qt::TabFocusReason);
    QTest::keyClick(header, Qt::Key_Return);
    ASSERT_TRUE(world->page->styleList()->isVisible());

    const auto &styles = allSoundEffectStyles();
    const auto plays = world->players.plays().size();
    world->page->styleRow(styles[0])->click();
    world->page->styleRow(styles[0])->setFocus(Qt::TabFocusReason);
    const struct {
        Qt::Key key;
        std::size_t chosen;
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1},
                 {Qt::Key_End, styles.size() - 1}, {Qt::Key_Down, styles.size() - 1}, {Qt::Key_Home, 0}, {Qt::Key_Up, 0}};
    for (const auto &step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(world->page->model().soundStyle(), styles[step.chosen]) << step.key;
        EXPECT_EQ(QApplication::focusWidget(), world->page->styleRow(styles[step.chosen])) << step.key;
        EXPECT_TRUE(world->page->styleRow(styles[step.chosen])->isChecked());
    }
    EXPECT_EQ(world->players.plays().size(), plays);
}

// The microphone picker says what it picks: its label relation is the row's title, and it reads
// the microphone it shows as its value.
TEST(SettingsAccessibility, TheMicrophonePickerIsLabelledByItsTitle)
{
    auto world = std::make_unique<World>();
    world->shown(false);
    QAccessibleInterface *picker = QAccessible::queryAccessibleInterface(world->page->micPicker());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->role(), QAccessible::ComboBox);
    const auto labels = picker->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first().first->text(QAccessible::Name), L("settings.audio.input_device"));
    EXPECT_TRUE(labels.first().first->object()->property("visible").toBool()) << "the title shown on the row";
    EXPECT_EQ(picker->text(QAccessible::Value), world->page->micPicker()->currentText());
    EXPECT_EQ(picker->text(QAccessible::Value), L("settings.audio.input_default"));
}

// The sound style header opens twelve rows in place: it reads expandable, collapsed while they are
// hidden and expanded while they show, whether the mouse or its accessibility action opened them.
TEST(SettingsAccessibility, TheSoundStyleHeaderSaysWhetherItsRowsShow)
{
    auto world = std::make_unique<World>();
    world->shown(false);
    QAbstractButton *header = world->page->stylePickerHeader();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(header);
    ASSERT_NE(face, nullptr);
    const auto expect = [&](bool expanded) {
        EXPECT_EQ(world->page->styleList()->isVisible(), expanded);
        const QAccessible::State state = face->state();
        EXPECT_TRUE(state.expandable);
        EXPECT_EQ(state.expanded, expanded);
        EXPECT_EQ(state.collapsed, !expanded);
    };
    expect(false);
    header->click();
    expect(true);
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    expect(false);
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    expect(true);
    // Its name still says what it picks and the style chosen.
    EXPECT_TRUE(face->text(QAccessible::Name).startsWith(QStringLiteral("Recording sound, ")));
}

} // namespace
