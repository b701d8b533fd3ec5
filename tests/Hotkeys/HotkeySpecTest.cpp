/*
 * Tests HotkeySpec storage through AppState and UserDefaults, plus its pure functions: display
 * name, key count, validation by role, matching against flag words, capture and JSON conversion.
 * Each store test gets its own defaults file in a temporary directory, so nothing stored leaks
 * between tests. The record chord loads from JSON data under "hotkeySpec", then from numeric
 * legacy flags under "hotkeyModifiers", then falls back to the default; the mode chord has only
 * its own JSON key. The remaining tests are table-driven, checking each row's expected value.
 */
#include "App/AppState.h"
#include "Models/HotkeySpec.h"
#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// Arguments go control, option, shift, command, fn, which is the order the case tables read in.
HotkeySpec chord(HotkeySide control, HotkeySide option, HotkeySide shift, HotkeySide command, bool fn)
{
    HotkeySpec s;
    s.control = control;
    s.option = option;
    s.shift = shift;
    s.command = command;
    s.fn = fn;
    return s;
}

// Short aliases keep the case tables aligned: none, left, right and any.
constexpr auto N = HotkeySide::none;
constexpr auto L = HotkeySide::left;
constexpr auto R = HotkeySide::right;
constexpr auto A = HotkeySide::any;

class HotkeySpecStore : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // defaults is declared after dir, so the directory exists before the file path is built from
    // it.
    UserDefaults defaults{dir.path() + QStringLiteral("/defaults.json")};
};

TEST_F(HotkeySpecStore, RecordChordLoadsFromJsonThenLegacyFlagsThenDefault)
{
    const QString json = QStringLiteral("hotkeySpec");
    const QString legacy = QStringLiteral("hotkeyModifiers");
    struct Case {
        const char *what;
        std::optional<QByteArray> stored;
        std::optional<QJsonValue> legacyValue; // number, or text stored as a string
        HotkeySpec expected;
    };
    // Raw sides map 0 to none, 1 to left, 2 to right and 3 to any; for example, control 2 and
    // shift 1 give chord(R, N, L, N). Any bad JSON — a side outside 0..3, a missing fn, a string
    // or fractional side, a numeric fn, or text that isn't JSON — drops to legacy, and then to the
    // default. Legacy flags can only give "any" sides; 0 gives the empty chord, not the default,
    // and text or a negative number gives the default.
    const Case cases[] = {
        {"nothing stored", {}, {}, HotkeySpec::defaultRecord()},
        {"valid json", QByteArray(R"({"control":2,"option":0,"shift":1,"command":0,"fn":false})"), {},
         chord(R, N, L, N, false)},
        {"valid json wins over legacy", QByteArray(R"({"control":0,"option":0,"shift":0,"command":2,"fn":false})"),
         QJsonValue(double(0x40000)), chord(N, N, N, R, false)},
        {"side 4 falls to legacy", QByteArray(R"({"control":4,"option":0,"shift":0,"command":0,"fn":false})"),
         QJsonValue(double(0x40000 | 0x800000)), chord(A, N, N, N, true)},
        {"missing fn falls to default", QByteArray(R"({"control":1,"option":0,"shift":0,"command":0})"), {},
         HotkeySpec::defaultRecord()},
        {"string side falls to default", QByteArray(R"({"control":"1","option":0,"shift":0,"command":0,"fn":true})"),
         {}, HotkeySpec::defaultRecord()},
        {"fractional side falls to default",
         QByteArray(R"({"control":1.5,"option":0,"shift":0,"command":0,"fn":true})"), {}, HotkeySpec::defaultRecord()},
        {"fn as number falls to default", QByteArray(R"({"control":1,"option":0,"shift":0,"command":0,"fn":1})"), {},
         HotkeySpec::defaultRecord()},
        {"not json at all", QByteArray("garbage"), {}, HotkeySpec::defaultRecord()},
        {"legacy zero is the empty chord", {}, QJsonValue(0.0), HotkeySpec()},
        {"legacy all four plus fn", {}, QJsonValue(double(0x40000 | 0x80000 | 0x20000 | 0x100000 | 0x800000)),
         chord(A, A, A, A, true)},
        {"legacy ignores device bits", {}, QJsonValue(double(0x1 | 0x2000 | 0x20000)), chord(N, N, A, N, false)},
        {"legacy text gives default", {}, QJsonValue(QStringLiteral("262144")), HotkeySpec::defaultRecord()},
        {"legacy negative gives default", {}, QJsonValue(-1.0), HotkeySpec::defaultRecord()},
    };
    for (const Case &c : cases) {
        // Both keys are cleared each time, so a case sees only what it stores itself.
        defaults.remove(json);
        defaults.remove(legacy);
        if (c.stored)
            defaults.setData(json, *c.stored);
        if (c.legacyValue) {
            // Text goes in through setString, so the loader sees a string and not a number.
            if (c.legacyValue->isString())
                defaults.setString(legacy, c.legacyValue->toString());
            else
                defaults.setNumber(legacy, c.legacyValue->toDouble());
        }
        EXPECT_EQ(AppState::loadRecordHotkey(defaults), c.expected) << c.what;
        // Loading never writes anything back.
        EXPECT_EQ(defaults.contains(json), c.stored.has_value()) << c.what;
    }
}

TEST_F(HotkeySpecStore, ModeChordHasNoLegacyKey)
{
    // With nothing stored, the default mode chord is Fn plus control on either side.
    EXPECT_EQ(AppState::loadModeHotkey(defaults), chord(A, N, N, N, true));
    // Even a legacy value is ignored for the mode chord.
    defaults.setNumber(QStringLiteral("hotkeyModifiers"), 0x20000);
    EXPECT_EQ(AppState::loadModeHotkey(defaults), HotkeySpec::defaultMode());
    defaults.setData(QStringLiteral("modeHotkeySpec"), QByteArray(R"({"control":1})"));
    EXPECT_EQ(AppState::loadModeHotkey(defaults), HotkeySpec::defaultMode());
    // A JSON object stored as a plain value (not data) is not the stored form.
    defaults.setObject(QStringLiteral("modeHotkeySpec"), chord(N, R, N, N, true).toJson());
    EXPECT_EQ(AppState::loadModeHotkey(defaults), HotkeySpec::defaultMode());
}

TEST_F(HotkeySpecStore, SavedChordsSurviveARestartUnderTheirOwnKeys)
{
    const HotkeySpec record = chord(N, L, N, R, false);
    const HotkeySpec mode = chord(R, N, A, N, true);
    AppState::saveRecordHotkey(defaults, record);
    AppState::saveModeHotkey(defaults, mode);

    const QJsonObject stored = QJsonDocument::fromJson(*defaults.dataValue(QStringLiteral("modeHotkeySpec"))).object();
    // Sides are stored as integers (right 2, any 3), and fn is stored as a JSON bool, which the
    // next check insists on.
    EXPECT_EQ(stored, (QJsonObject{{"control", 2}, {"option", 0}, {"shift", 3}, {"command", 0}, {"fn", true}}));
    EXPECT_TRUE(stored.value(QStringLiteral("fn")).isBool());

    // Opening a new UserDefaults on the same file shows that the chords reached the file, not just
    // memory.
    UserDefaults reopened(defaults.filePath());
    EXPECT_EQ(AppState::loadRecordHotkey(reopened), record);
    EXPECT_EQ(AppState::loadModeHotkey(reopened), mode);
    // The empty chord is stored and read back as itself, not replaced by the default.
    AppState::saveRecordHotkey(reopened, HotkeySpec());
    EXPECT_EQ(AppState::loadRecordHotkey(reopened), HotkeySpec());
}

// The fixed order is Fn, ⌃, ⌥, ⇧, ⌘. Left and right get a 左 or 右 prefix, "any" gets none, and the
// empty chord gives an empty string.
TEST(HotkeySpec, DisplayNameListsKeysInFixedOrderWithSides)
{
    const struct {
        HotkeySpec spec;
        const char *name;
    } cases[] = {
        {HotkeySpec::defaultRecord(), "Fn"},
        {HotkeySpec::defaultMode(), "Fn ⌃"},
        {chord(N, L, R, N, false), "左⌥ 右⇧"},
        {chord(A, A, A, A, true), "Fn ⌃ ⌥ ⇧ ⌘"},
        {chord(R, N, N, L, false), "右⌃ 左⌘"},
        {HotkeySpec(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.spec.displayName(), QString::fromUtf8(c.name)) << c.name;
}

// keyCount is fn plus every modifier whose side isn't none. The empty chord fails both roles with
// the same prompt, and the cycle role needs at least two keys. The record role rejects a lone key
// on the left or either side, but accepts Fn alone or a lone right-side key. nullopt means valid.
TEST(HotkeySpec, KeyCountAndValidationByRole)
{
    const QString empty = QStringLiteral("请按下你想用的快捷键");
    const QString cycleSingle = QStringLiteral("切换模式键必须是 2 键以上的组合");
    const QString leftSingle =
        QStringLiteral("左侧单 modifier 容易和系统快捷键冲突。建议改用 Fn / 右侧的 ⌘ ⌥ ⌃ ⇧ 单键，或加第二个键。");
    const struct {
        const char *what;
        HotkeySpec spec;
        int keys;
        std::optional<QString> record;
        std::optional<QString> cycle;
    } cases[] = {
        {"empty", HotkeySpec(), 0, empty, empty},
        {"fn alone", HotkeySpec::defaultRecord(), 1, std::nullopt, cycleSingle},
        {"right option alone", chord(N, R, N, N, false), 1, std::nullopt, cycleSingle},
        {"left shift alone", chord(N, N, L, N, false), 1, leftSingle, cycleSingle},
        {"control either side alone", chord(A, N, N, N, false), 1, leftSingle, cycleSingle},
        {"left shift plus left control", chord(L, N, L, N, false), 2, std::nullopt, std::nullopt},
        {"fn plus shift", chord(N, N, A, N, true), 2, std::nullopt, std::nullopt},
        {"everything", chord(A, L, R, A, true), 5, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.spec.keyCount(), c.keys) << c.what;
        EXPECT_EQ(c.spec.validationError(HotkeyRole::record), c.record) << c.what;
        EXPECT_EQ(c.spec.validationError(HotkeyRole::cycle), c.cycle) << c.what;
    }
}

// A right or left side accepts only its own bit, so both commands (0x18) fail either side but pass
// "any". Bits outside the nine modifier bits are ignored, while any extra modifier bit breaks the
// match: default mode passes 0x800001 but not 0x800000.
TEST(HotkeySpec, MatchesRequiresEveryModifierExactly)
{
    const struct {
        const char *what;
        HotkeySpec spec;
        std::uint64_t flags;
        bool matches;
    } cases[] = {
        {"right cmd vs right", chord(N, N, N, R, false), 0x10, true},
        {"right cmd vs any", chord(N, N, N, A, false), 0x10, true},
        {"right cmd vs left", chord(N, N, N, L, false), 0x10, false},
        {"both cmds vs right", chord(N, N, N, R, false), 0x18, false},
        {"both cmds vs left", chord(N, N, N, L, false), 0x18, false},
        {"both cmds vs any", chord(N, N, N, A, false), 0x18, true},
        {"fn+left ctrl vs default mode", HotkeySpec::defaultMode(), 0x800001, true},
        {"fn+left ctrl vs default record", HotkeySpec::defaultRecord(), 0x800001, false},
        {"fn alone vs default mode", HotkeySpec::defaultMode(), 0x800000, false},
        {"right ctrl bit", chord(R, N, N, N, false), 0x2000, true},
        {"independent bits ignored", chord(R, N, N, N, false), 0x2000 | 0x40000 | 0x10000 | 0x100, true},
        {"empty chord vs nothing", HotkeySpec(), 0x40000, true},
        {"empty chord vs a key", HotkeySpec(), 0x4, false},
        {"left option", chord(N, L, N, N, false), 0x20, true},
        {"right option", chord(N, R, N, N, false), 0x40, true},
        {"left vs right shift", chord(N, N, L, N, false), 0x4, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.spec.matches(c.flags), c.matches) << c.what;
}

// One side bit captures that side and both bits capture "any", e.g. 0x18 gives command on either
// side; the second check confirms capture and matches agree.
TEST(HotkeySpec, CaptureBuildsTheChordThatMatchesItsFlags)
{
    const struct {
        std::uint64_t flags;
        HotkeySpec expected;
    } cases[] = {
        {0, HotkeySpec()},
        {0x10, chord(N, N, N, R, false)},
        {0x18, chord(N, N, N, A, false)},
        {0x800000 | 0x2000, chord(R, N, N, N, true)},
        {0x6 | 0x20, chord(N, L, A, N, false)},
        {0x1 | 0x2000 | 0x20 | 0x40 | 0x2 | 0x4 | 0x8 | 0x10 | 0x800000, chord(A, A, A, A, true)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HotkeySpec::capture(c.flags), c.expected) << c.flags;
        EXPECT_TRUE(HotkeySpec::capture(c.flags).matches(c.flags)) << c.flags;
    }
    // Every combination of the nine bits, plus unrelated bits, round-trips.
    const std::uint64_t bits[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x2000, 0x800000};
    // Bit i of combo adds bits[i], so the 512 combos cover every subset of the nine bits. 0x100 |
    // 0x40000 are added each time to show unrelated bits don't spoil the round trip, and ASSERT
    // stops at the first failing combo.
    for (unsigned combo = 0; combo < 512; ++combo) {
        std::uint64_t flags = 0x100 | 0x40000;
        for (int i = 0; i < 9; ++i)
            if (combo & (1u << i))
                flags |= bits[i];
        ASSERT_TRUE(HotkeySpec::capture(flags).matches(flags)) << flags;
    }
}

TEST(HotkeySpec, JsonRejectsBadShapesAndSidesOutsideTheRange)
{
    // Only raw values 0 to 3 are sides; 4 and -1 give nullopt.
    EXPECT_EQ(hotkeySideFromRaw(3), HotkeySide::any);
    EXPECT_EQ(hotkeySideFromRaw(4), std::nullopt);
    EXPECT_EQ(hotkeySideFromRaw(-1), std::nullopt);
    const HotkeySpec spec = chord(L, R, A, N, true);
    EXPECT_EQ(HotkeySpec::fromJson(spec.toJson()), spec);
    QJsonObject extra = spec.toJson();
    extra.insert(QStringLiteral("other"), 1);
    // Unknown keys are ignored, but a single out-of-range side rejects the whole object.
    EXPECT_EQ(HotkeySpec::fromJson(extra), spec);
    QJsonObject negative = spec.toJson();
    negative.insert(QStringLiteral("shift"), -1);
    EXPECT_EQ(HotkeySpec::fromJson(negative), std::nullopt);
}

} // namespace
