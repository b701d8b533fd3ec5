/*
 * Checks the hotkey capture sheet and its model, which turn the held modifier keys into a chord,
 * show a message for chords the role does not accept, and hand a chosen chord to a save callback.
 * The model tests feed modifier bit sets straight into handleFlags and read the shown chord, the
 * message and the save state after each change. The sheet tests send key press and release events
 * with native codes and read labels, buttons and lit key caps. In automatic mode releasing all
 * keys commits the peak chord; in manual mode it waits for save. The cluster test checks which
 * keys each side lights.
 */
#include "UI/Common/HotkeyCaptureSheet.h"
#include "UI/Common/HotkeyCaptureSheetModel.h"
#include "UI/Common/KeyCap.h"
#include "UI/Common/KeyboardCluster.h"

#include "Platform/InAppModifierSource.h"
#include "Platform/ModifierFlags.h"

#include "support/AccessibilityCheck.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace {

using Mode = HotkeyCaptureSheetModel::CommitMode;
// Bits for each modifier and side, combined with | to describe what is held.
constexpr std::uint64_t fn = 0x800000, lCtrl = 0x1, rCtrl = 0x2000, lShift = 0x2, rShift = 0x4, lCmd = 0x8,
                        rCmd = 0x10;
// The message expected whenever a record chord is a single left-side modifier.
const QString leftSingle =
    QStringLiteral("左侧单 modifier 容易和系统快捷键冲突。建议改用 Fn / 右侧的 ⌘ ⌥ ⌃ ⇧ 单键，或加第二个键。");
// The message expected whenever a cycle chord has only one key.
const QString cycleSingle = QStringLiteral("切换模式键必须是 2 键以上的组合");

// After a change of keys, what the sheet shows: the chord's name ("" while waiting), the message
// under it, and whether save is disabled.
struct Step {
    // The bits held after this change; 0 means all keys are up.
    std::uint64_t flags;
    QString shown;
    QString message = {};
    // Defaults fit a waiting step: no message of its own and save off.
    bool saveDisabled = true;
};

// The peak is the chord with the most keys held so far: once all keys are up it is shown again and
// automatic mode commits it, while a later chord of equal size, like 左⇧ 右⌘ after Fn 左⇧, leaves it
// in place; both Control bits together read as ⌃ with no side.
TEST(HotkeyCaptureSheetModel, CapturesPeaksAndCommitsByMode)
{
    const struct {
        const char *what;
        HotkeyRole role;
        Mode mode;
        std::vector<Step> steps;
        QStringList saved;
    } cases[] = {
        {"auto: right command alone commits on release",
         HotkeyRole::record,
         Mode::automatic,
         {{rCmd, "右⌘", {}, false}, {0, "右⌘", {}, false}},
         {"右⌘"}},
        {"auto: left single modifier is refused and cleared",
         HotkeyRole::record,
         Mode::automatic,
         {{lCmd, "左⌘", leftSingle}, {0, ""}},
         {}},
        {"auto: Fn, +Ctrl, -Ctrl, -Fn commits the peak",
         HotkeyRole::record,
         Mode::automatic,
         {{fn, "Fn", {}, false}, {fn | lCtrl | rCtrl, "Fn ⌃", {}, false}, {fn, "Fn", {}, false}, {0, "Fn ⌃", {}, false}},
         {"Fn ⌃"}},
        {"auto: a left Control peak keeps its side",
         HotkeyRole::record,
         Mode::automatic,
         {{fn, "Fn", {}, false}, {fn | lCtrl, "Fn 左⌃", {}, false}, {fn, "Fn", {}, false}, {0, "Fn 左⌃", {}, false}},
         {"Fn 左⌃"}},
        {"auto: a chord of as many keys does not replace the peak",
         HotkeyRole::record,
         Mode::automatic,
         {{fn | lShift, "Fn 左⇧", {}, false}, {lShift, "左⇧", leftSingle}, {lShift | rCmd, "左⇧ 右⌘", {}, false},
          {0, "Fn 左⇧", {}, false}},
         {"Fn 左⇧"}},
        {"auto cycle: Fn alone is refused",
         HotkeyRole::cycle,
         Mode::automatic,
         {{fn, "Fn", cycleSingle}, {0, ""}},
         {}},
        {"auto cycle: right command alone is refused, then Fn + Shift commits",
         HotkeyRole::cycle,
         Mode::automatic,
         {{rCmd, "右⌘", cycleSingle}, {0, ""}, {fn, "Fn", cycleSingle}, {fn | rShift, "Fn 右⇧", {}, false},
          {0, "Fn 右⇧", {}, false}},
         {"Fn 右⇧"}},
        {"auto: nothing more is committed after the first commit",
         HotkeyRole::record,
         Mode::automatic,
         {{rCmd, "右⌘", {}, false}, {0, "右⌘", {}, false}, {fn | rShift, "Fn 右⇧", {}, false},
          {0, "Fn 右⇧", {}, false}},
         {"右⌘"}},
        {"manual: left shift keeps save disabled, the peak stays after release",
         HotkeyRole::record,
         Mode::manual,
         {{lShift, "左⇧", leftSingle}, {0, "左⇧", leftSingle}, {fn | lShift, "Fn 左⇧", {}, false},
          {0, "Fn 左⇧", {}, false}},
         {}},
        {"manual: both shift keys read as either side",
         HotkeyRole::cycle,
         Mode::manual,
         {{lShift | rShift, "⇧", cycleSingle}, {lShift | rShift | rCtrl, "右⌃ ⇧", {}, false}},
         {}},
    };
    for (const auto &c : cases) {
        QStringList saved;
        HotkeyCaptureSheetModel model(
            c.role, c.mode, [&](const HotkeySpec &s) { saved << s.displayName(); }, {});
        EXPECT_TRUE(model.isWaiting()) << c.what;
        int i = 0;
        for (const Step &s : c.steps) {
            // Every step also sets bit 0x100, and the expected names show no key for it.
            model.handleFlags(s.flags | 0x100);
            const std::string where = std::string(c.what) + " step " + std::to_string(i++);
            EXPECT_EQ(model.isWaiting() ? QString() : model.shownChord().displayName(), s.shown) << where;
            // While waiting, the message is the prompt, whatever the step lists.
            EXPECT_EQ(model.validationMessage().value_or(QString()), model.isWaiting() ? QStringLiteral("请按下你想用的快捷键") : s.message) << where;
            EXPECT_EQ(model.saveDisabled(), s.saveDisabled) << where;
        }
        // Manual cases commit nothing here, since none of them calls save.
        EXPECT_EQ(saved, c.saved) << c.what;
    }
}

TEST(HotkeyCaptureSheetModel, ManualSaveTakesTheShownChordOnlyWhenValid)
{
    QList<HotkeySpec> saved;
    int cancelled = 0;
    HotkeyCaptureSheetModel model(
        HotkeyRole::record, Mode::manual, [&](const HotkeySpec &s) { saved << s; }, [&] { ++cancelled; });
    // Nothing is captured yet, so save does nothing.
    model.save();
    model.handleFlags(lShift);
    // Left Shift alone is not accepted, so save is refused again.
    model.save();
    EXPECT_TRUE(saved.isEmpty());
    model.handleFlags(lShift | fn);
    // Releasing keeps Fn with left Shift shown as the peak, so save takes that chord.
    model.handleFlags(0);
    model.save();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.front(), HotkeySpec::capture(lShift | fn));
    EXPECT_TRUE(model.savedOnce());
    model.cancel();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(model.hints(), (QStringList{QStringLiteral("如果选择 1 个独立键作为快捷键，则只能选择右区的按键"),
                                          QStringLiteral("如果选择 2 键组合作为快捷键，则可以使用上方任意按键")}));
    // The cycle role gives a single hint.
    HotkeyCaptureSheetModel cycle(HotkeyRole::cycle, Mode::automatic, {}, {});
    EXPECT_EQ(cycle.hints(), QStringList{QStringLiteral("模式切换需要 2 键组合（防止误触）")});
}

TEST(KeyboardCluster, LightsTheKeysOfEachSide)
{
    using K = KeyboardCluster::Key;
    using Side = KeyboardCluster::Side;
    // Fn, left Shift and left Control, plus Shift and Command on the right.
    const HotkeySpec both = HotkeySpec::capture(fn | lShift | rShift | rCmd | lCtrl);
    // Each side lists its keys in a fixed order, unlit ones included.
    EXPECT_EQ(KeyboardCluster::keys(Side::left, both),
              (std::vector<K>{{"⇧", true}, {"Fn", true}, {"⌃", true}, {"⌥", false}, {"⌘", false}}));
    EXPECT_EQ(KeyboardCluster::keys(Side::right, both),
              (std::vector<K>{{"⌘", true}, {"⌥", false}, {"⌃", false}, {"⇧", true}, {"", false}}));
    // The right side's fifth key has no label; an empty spec lights nothing.
    EXPECT_EQ(KeyboardCluster::keys(Side::right, HotkeySpec()),
              (std::vector<K>{{"⌘", false}, {"⌥", false}, {"⌃", false}, {"⇧", false}, {"", false}}));
}

// Builds the event with the scan code and keysym as its native codes and sends it synchronously,
// so the sheet has handled it on return.
void sendKey(QWidget *to, QEvent::Type type, Qt::Key key, quint32 keycode, quint32 keysym)
{
    QKeyEvent event(type, key, Qt::NoModifier, keycode, keysym, 0);
    QApplication::sendEvent(to, &event);
}

// Empty when the label is missing or hidden, so a hidden label compares equal to an empty string.
QString labelText(QWidget *sheet, const char *name)
{
    auto *label = sheet->findChild<QLabel *>(QString::fromLatin1(name));
    return label && label->isVisible() ? label->text() : QString();
}

// A screen reader announces the dialog by its title when it opens.
TEST(HotkeyCaptureSheet, IsADialogNamedByItsTitle)
{
    for (const HotkeyRole role : {HotkeyRole::record, HotkeyRole::cycle}) {
        HotkeyCaptureSheet sheet(role, Mode::automatic, [](const HotkeySpec &) {}, [] {});
        sheet.show();
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&sheet);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->role(), QAccessible::Dialog);
        // The accessible name is the visible title text.
        EXPECT_EQ(face->text(QAccessible::Name), labelText(&sheet, "title"));
        EXPECT_EQ(sheet.windowTitle(), HotkeyCaptureSheetModel::titleText());
        for (const QString &fault : AccessibilityCheck::run(&sheet))
            EXPECT_FALSE(fault.contains(QStringLiteral("without a name"))) << fault.toStdString();
        sheet.close();
    }
}

TEST(HotkeyCaptureSheet, ListensWhileShownAndShowsTheChord)
{
    QList<HotkeySpec> saved;
    int cancelled = 0;
    // The cancel callback closes the sheet through this pointer, set once the sheet exists.
    HotkeyCaptureSheet *sheetPtr = nullptr;
    HotkeyCaptureSheet sheet(
        HotkeyRole::record, Mode::manual, [&](const HotkeySpec &s) { saved << s; },
        [&] {
            ++cancelled;
            sheetPtr->close();
        });
    sheetPtr = &sheet;
    EXPECT_EQ(sheet.width(), 620);
    EXPECT_FALSE(sheet.isMonitoring());
    sendKey(&sheet, QEvent::KeyPress, Qt::Key_Control, 105, XK_Control_R);
    EXPECT_TRUE(sheet.model().isWaiting()) << "keys before the sheet shows are not watched";
    sendKey(&sheet, QEvent::KeyRelease, Qt::Key_Control, 105, XK_Control_R);

    sheet.show();
    ASSERT_TRUE(sheet.isMonitoring());
    EXPECT_EQ(labelText(&sheet, "title"), QStringLiteral("按下你想用的新快捷键"));
    EXPECT_EQ(labelText(&sheet, "waiting"), QStringLiteral("（等待按键…）"));
    auto *save = sheet.findChild<QPushButton *>(QStringLiteral("save"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("保存"));
    EXPECT_FALSE(save->isEnabled());

    // Left Shift alone shows the left-single message, keeps save off and hides the waiting label.
    sendKey(&sheet, QEvent::KeyPress, Qt::Key_Shift, 50, XK_Shift_L);
    EXPECT_EQ(labelText(&sheet, "chord"), QStringLiteral("左⇧"));
    EXPECT_EQ(labelText(&sheet, "message"), leftSingle);
    EXPECT_EQ(labelText(&sheet, "waiting"), QString());
    EXPECT_FALSE(save->isEnabled());

    // The WakeUp keysym counts as Fn, making a valid two-key chord.
    sendKey(&sheet, QEvent::KeyPress, Qt::Key_WakeUp, 151, XF86XK_WakeUp);
    EXPECT_EQ(labelText(&sheet, "chord"), QStringLiteral("Fn 左⇧"));
    EXPECT_EQ(labelText(&sheet, "message"), QString());
    EXPECT_TRUE(save->isEnabled());
    // The held keys are lit: Shift and Fn on the left, nothing on the right.
    const auto clusters = sheet.findChildren<KeyboardCluster *>();
    ASSERT_EQ(clusters.size(), 2);
    int lit = 0;
    for (KeyboardCluster *cluster : clusters)
        for (KeyCap *cap : cluster->caps())
            lit += cap && cap->isActive() ? 1 : 0;
    EXPECT_EQ(lit, 2);

    sendKey(&sheet, QEvent::KeyRelease, Qt::Key_WakeUp, 151, XF86XK_WakeUp);
    sendKey(&sheet, QEvent::KeyRelease, Qt::Key_Shift, 50, XK_Shift_L);
    // Both keys are up, yet save takes the peak chord still shown.
    save->click();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.front().displayName(), QStringLiteral("Fn 左⇧"));
    EXPECT_TRUE(sheet.isVisible()) << "the sheet never closes itself";

    // Escape is a cancel: the host's callback decides, and closing from there works.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape runs the cancel callback, which closes the sheet and so ends monitoring.
    QApplication::sendEvent(&sheet, &escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(sheet.isMonitoring());
}

TEST(HotkeyCaptureSheet, AutomaticSheetHasNoSaveButtonAndCommitsOnRelease)
{
    QList<HotkeySpec> saved;
    HotkeyCaptureSheet sheet(
        HotkeyRole::record, Mode::automatic, [&](const HotkeySpec &s) { saved << s; }, {});
    EXPECT_EQ(sheet.findChild<QPushButton *>(QStringLiteral("save")), nullptr);
    EXPECT_EQ(sheet.findChild<QPushButton *>(QStringLiteral("cancel"))->text(), QStringLiteral("取消"));
    sheet.show();
    sendKey(&sheet, QEvent::KeyPress, Qt::Key_Super_R, 134, XK_Super_R);
    sendKey(&sheet, QEvent::KeyRelease, Qt::Key_Super_R, 134, XK_Super_R);
    ASSERT_EQ(saved.size(), 1);
    // Right Super reads as right Command, and its release alone commits it.
    EXPECT_EQ(saved.front().command, HotkeySide::right);
    sheet.hide();
}

} // namespace
