/*
 * Checks how HotkeyVisual turns a HotkeySpec into key caps, and how KeyCapView sizes and
 * highlights them. caps lists one Cap per key in a fixed physical order, and keyComponents exposes
 * that order as numbers. HotkeyVisual owns its KeyCapView widgets, so size, active state and spec
 * changes are all checked through capViews.
 */
#include "UI/Common/HotkeyVisual.h"
#include "UI/Common/KeyCapView.h"

#include <gtest/gtest.h>

namespace {

// Same argument order as the chord helper in the spec tests: control, option, shift, command, fn.
HotkeySpec spec(HotkeySide control, HotkeySide option, HotkeySide shift, HotkeySide command, bool fn)
{
    HotkeySpec s;
    s.control = control;
    s.option = option;
    s.shift = shift;
    s.command = command;
    s.fn = fn;
    return s;
}
constexpr auto N = HotkeySide::none, L = HotkeySide::left, R = HotkeySide::right, A = HotkeySide::any;

// Each cap id ends in 1 for left, 2 for right and 3 for either side, and only the Fn cap has false
// as its last field. Fn comes first, then the left hand's keys before the right hand's; the
// right-side order is ⌘, ⌥, ⌃, ⇧. The empty chord gives a single dash cap with a blank label.
TEST(HotkeyVisual, CapsFollowTheKeyboardOrderWithSideNames)
{
    using Cap = HotkeyVisual::Cap;
    const struct {
        const char *what;
        HotkeySpec spec;
        std::vector<Cap> caps;
    } cases[] = {
        {"default mode chord", HotkeySpec::defaultMode(), {{"Fn-3", "Fn", "Fn", false}, {"⌃-3", "⌃", "Control", true}}},
        {"right command + left shift", spec(N, N, L, R, false),
         {{"⇧-1", "⇧", "Left Shift", true}, {"⌘-2", "⌘", "Right Command", true}}},
        {"every modifier on the right + Fn", spec(R, R, R, R, true),
         {{"Fn-3", "Fn", "Fn", false},
          {"⌘-2", "⌘", "Right Command", true},
          {"⌥-2", "⌥", "Right Option", true},
          {"⌃-2", "⌃", "Right Control", true},
          {"⇧-2", "⇧", "Right Shift", true}}},
        {"left hand before right hand", spec(R, L, A, L, false),
         {{"⇧-3", "⇧", "Shift", true},
          {"⌥-1", "⌥", "Left Option", true},
          {"⌘-1", "⌘", "Left Command", true},
          {"⌃-2", "⌃", "Right Control", true}}},
        {"empty chord", HotkeySpec(), {{"—", "—", " ", true}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HotkeyVisual::caps(c.spec), c.caps) << c.what;
}

TEST(HotkeyVisual, ComponentsSortByPhysicalOrder)
{
    // The five components of this chord come back sorted as 0, 1, 2, 5, 6; a side of none or an
    // unknown name gets 99 and sorts last.
    const auto parts = spec(A, R, L, R, true).keyComponents();
    std::vector<int> order;
    for (const auto &p : parts)
        order.push_back(p.physicalOrder());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 5, 6}));
    EXPECT_EQ((HotkeySpec::KeyComponent{"⌘", "Command", HotkeySide::none, false}).physicalOrder(), 99);
    EXPECT_EQ((HotkeySpec::KeyComponent{"?", "Other", HotkeySide::left, false}).physicalOrder(), 99);
}

TEST(HotkeyVisual, SizeChangesEveryMetricTogether)
{
    EXPECT_EQ(KeyCapView::metrics(KeyCapSize::small).minimumWidth, 44);
    EXPECT_EQ(KeyCapView::metrics(KeyCapSize::medium).symbolPixelSize, 20);
    EXPECT_EQ(KeyCapView::metrics(KeyCapSize::large).spacing, 12);

    // Three caps: left shift, right command and Fn.
    HotkeyVisual visual(spec(N, N, L, R, true), HotkeyVisual::Size::small, false);
    ASSERT_EQ(visual.capViews().size(), 3u);
    const int smallWidth = visual.capViews().front()->sizeHint().width();
    EXPECT_GE(smallWidth, 44);
    // setCapSize must resize caps that already exist, not only new ones, so each width grows to at
    // least 84.
    visual.setCapSize(HotkeyVisual::Size::large);
    for (KeyCapView *cap : visual.capViews()) {
        EXPECT_EQ(cap->capSize(), KeyCapSize::large);
        EXPECT_GE(cap->sizeHint().width(), 84);
    }
    EXPECT_GT(visual.capViews().front()->sizeHint().height(), 0);
}

TEST(HotkeyVisual, ActiveLightsEveryCapButTheEmptyChordsDash)
{
    // Active lights every cap; the Fn cap doesn't emphasize its symbol, while the last cap, ⌃,
    // does.
    HotkeyVisual visual(HotkeySpec::defaultMode(), HotkeyVisual::Size::medium, true);
    for (KeyCapView *cap : visual.capViews())
        EXPECT_TRUE(cap->isActive());
    EXPECT_FALSE(visual.capViews().front()->emphasizesSymbol()) << "Fn";
    EXPECT_TRUE(visual.capViews().back()->emphasizesSymbol());
    visual.setActive(false);
    for (KeyCapView *cap : visual.capViews())
        EXPECT_FALSE(cap->isActive());

    // After the spec becomes empty, its single dash cap stays inactive even though the visual is
    // set active.
    visual.setSpec(HotkeySpec());
    visual.setActive(true);
    ASSERT_EQ(visual.capViews().size(), 1u);
    EXPECT_EQ(visual.capViews().front()->symbol(), QStringLiteral("—"));
    EXPECT_FALSE(visual.capViews().front()->isActive());
}

} // namespace
