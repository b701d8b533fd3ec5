// What the voice input page derives from the state: the minute figures, the usage entry, the
// plan line, the mode badges and the hotkey rows.
#include "UI/Main/Pages/VoiceInput/VoiceInputPresentation.h"
#include "Utilities/L10n.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace VoiceInputPresentation;
using Figures = VoiceInputPresentation::Figures;

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// Used is trunc(total/60) and saved is trunc(total*5/60), with the multiplication done before the
// division. 59.9 s gives 0, and 299.5/60 = 4.99 → 4. 119.999 s gives 1 and 9.99 → 9. -90 s gives
// -1.5 → -1 and -7.5 → -7. -0.5 s gives 0 and -0.04 → 0, so both figures move toward zero on
// either side.
TEST(VoiceInputFigures, UsedAndSavedMinutesTruncateTowardZeroWithTheFactorFirst)
{
    struct Row {
        double total;
        std::int64_t used;
        std::int64_t saved;
    };
    const Row rows[] = {
        {0, 0, 0},        {59.9, 0, 4},       {90.5, 1, 7},  {3600, 60, 300}, {-30, 0, -2},
        {-90, -1, -7},    {119.999, 1, 9},    {-0.5, 0, 0},  {60, 1, 5},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(figures(row.total), (Figures{row.used, row.saved})) << row.total;
    }
}

// NaN reads as zero. Infinities and totals past the int64 range clamp to its maximum or minimum
// before the division by 60. 4e18 s fits, so used is 4e18/60. But 4e18 * 5 = 2e19 exceeds the
// int64 maximum, so saved clamps first and becomes the maximum over 60.
TEST(VoiceInputFigures, TotalsBeyondRangeSaturate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double total;
        Figures expected;
    };
    const Row rows[] = {
        {nan, {0, 0}},
        {inf, {int64Max / 60, int64Max / 60}},
        {-inf, {int64Min / 60, int64Min / 60}},
        {1e300, {int64Max / 60, int64Max / 60}},
        {-1e300, {int64Min / 60, int64Min / 60}},
        // Within range itself, but not once multiplied by five.
        {4e18, {4000000000000000000 / 60, int64Max / 60}},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(figures(row.total), row.expected) << row.total;
    }
}

// An absent quota and a quota with no total both give zero figures. A total of 90.5 gives the same
// 1 and 7 as the plain-double form.
TEST(VoiceInputFigures, ComeFromTheQuotaTotalOrZero)
{
    EXPECT_EQ(figures(std::optional<UserQuota>()), (Figures{0, 0}));
    UserQuota quota;
    EXPECT_EQ(figures(quota), (Figures{0, 0})); // a snapshot without a total
    quota.totalSeconds = 90.5;
    EXPECT_EQ(figures(quota), (Figures{1, 7}));
}

// Integers print without grouping separators, including the saturated negative figure.
TEST(VoiceInputFigures, PrintAsPlainDigits)
{
    EXPECT_EQ(figureText(0), QStringLiteral("0"));
    EXPECT_EQ(figureText(-2), QStringLiteral("-2"));
    EXPECT_EQ(figureText(1234567), QStringLiteral("1234567"));
    EXPECT_EQ(figureText(int64Min / 60), QStringLiteral("-153722867280912930"));
}

// Only the registered flag decides: a total without it hides the card, and the flag without a
// total shows it.
TEST(VoiceInputUsageCard, ShowsOnlyForARegisteredQuota)
{
    UserQuota anonymous;
    anonymous.totalSeconds = 120;
    UserQuota registered;
    registered.registered = true;
    EXPECT_FALSE(showsUsageCard(std::nullopt));
    EXPECT_FALSE(showsUsageCard(anonymous));
    EXPECT_TRUE(showsUsageCard(registered)); // even without a total
}

// The plus plan maps to the plan.basic key, not to a plan.plus one.
TEST(VoiceInputUsageCard, PlanLineKeys)
{
    EXPECT_EQ(planKey(UserPlan::free), QStringLiteral("plan.free"));
    EXPECT_EQ(planKey(UserPlan::plus), QStringLiteral("plan.basic"));
    EXPECT_EQ(planKey(UserPlan::pro), QStringLiteral("plan.pro"));
}

// There are three blocks, in polish, direct, translate order. Translate has no icon symbol and
// shows letters instead, and direct has no demo output key. modeBlock returns a reference into
// this same table, which is checked by address.
TEST(VoiceInputModes, BlocksInOrderWithTheirFixedNamesAndIcons)
{
    const auto &blocks = modeBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].mode, TranscriptionMode::polish);
    EXPECT_EQ(blocks[1].mode, TranscriptionMode::direct);
    EXPECT_EQ(blocks[2].mode, TranscriptionMode::translate);
    EXPECT_EQ(blocks[0].name, QStringLiteral("Polish"));
    EXPECT_EQ(blocks[1].name, QStringLiteral("Direct"));
    EXPECT_EQ(blocks[2].name, QStringLiteral("Translate"));
    EXPECT_EQ(blocks[0].symbol, QStringLiteral("sparkles"));
    EXPECT_EQ(blocks[1].symbol, QStringLiteral("mic.fill"));
    EXPECT_TRUE(blocks[2].symbol.isEmpty());
    EXPECT_EQ(blocks[2].letters, QStringLiteral("EN"));
    EXPECT_TRUE(blocks[1].demoOutputKey.isEmpty()); // the typing demo stands there
    EXPECT_EQ(blocks[2].tint, QColor::fromRgbF(0.92f, 0.65f, 0.20f));
    for (const ModeBlock &block : blocks)
        EXPECT_EQ(&modeBlock(block.mode), &block);
}

// The active badge marks only the current mode's own block and never polish, even when polish is
// current. The default badge is on polish alone.
TEST(VoiceInputModes, BadgesForEachCurrentMode)
{
    using M = TranscriptionMode;
    struct Row {
        M current;
        bool activeOnPolish, activeOnDirect, activeOnTranslate;
    };
    const Row rows[] = {
        {M::polish, false, false, false},
        {M::direct, false, true, false},
        {M::translate, false, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(TranscriptionModes::rawValue(row.current).toStdString());
        EXPECT_EQ(showsActiveBadge(M::polish, row.current), row.activeOnPolish);
        EXPECT_EQ(showsActiveBadge(M::direct, row.current), row.activeOnDirect);
        EXPECT_EQ(showsActiveBadge(M::translate, row.current), row.activeOnTranslate);
    }
    EXPECT_TRUE(showsDefaultBadge(M::polish));
    EXPECT_FALSE(showsDefaultBadge(M::direct));
    EXPECT_FALSE(showsDefaultBadge(M::translate));
}

// An empty spec has no chord and shows the unset text, or the optional unset text when the row is
// optional, beside a set button. A chord shows its display name beside a change button.
TEST(VoiceInputHotkeyRows, ChordLineAndButton)
{
    HotkeySpec fn;
    fn.fn = true;
    HotkeySpec leftControlShift;
    leftControlShift.control = HotkeySide::left;
    leftControlShift.shift = HotkeySide::left;
    struct Row {
        HotkeySpec spec;
        bool optional;
        HotkeyRowTexts expected;
    };
    const Row rows[] = {
        {HotkeySpec{}, false, {false, L("voicetype.hotkey.unset"), L("voicetype.hotkey.set")}},
        {HotkeySpec{}, true, {false, L("voicetype.hotkey.unset_optional"), L("voicetype.hotkey.set")}},
        {fn, false, {true, QStringLiteral("Fn"), L("voicetype.hotkey.change")}},
        {leftControlShift, true, {true, QStringLiteral("左⌃ 左⇧"), L("voicetype.hotkey.change")}},
    };
    for (const Row &row : rows) {
        const HotkeyRowTexts texts = hotkeyRowTexts(row.spec, row.optional);
        EXPECT_EQ(texts.hasChord, row.expected.hasChord);
        EXPECT_EQ(texts.chordLine, row.expected.chordLine);
        EXPECT_EQ(texts.buttonText, row.expected.buttonText);
    }
    // The keys have texts of their own, not the keys themselves.
    EXPECT_NE(L("voicetype.hotkey.unset"), QStringLiteral("voicetype.hotkey.unset"));
}

} // namespace
