/*
 * Checks the phone-number helpers behind the chat card: the dial-code table and region defaults,
 * counting numeric characters, splitting a stored number into code and digits, recognising pasted
 * international numbers, the card's confirm rule, ASCII digits for dialling, and joining a picked
 * day with a picked time. Most tests are tables of input and expected output run in a loop, with
 * the input streamed into each failure message. setRegionSourceForTesting replaces the locale's
 * region, and the test that replaces it resets the source before returning.
 */
#include "UI/Main/Pages/Chat/PhoneNumberInput.h"
#include "UI/Main/Pages/Chat/PhoneText.h"
#include "UI/Main/Pages/Chat/WhenToCallPicker.h"

#include "Calls/QtPrinters.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

namespace PhoneText {
// gtest finds PrintTo by argument-dependent lookup in Split's namespace, so a failed Split
// comparison prints the code, or "none", and the digits.
inline void PrintTo(const Split &split, std::ostream *out)
{
    *out << "{code=" << (split.code ? split.code->toStdString() : std::string("none"))
         << " digits=" << split.digits.toStdString() << "}";
}
} // namespace PhoneText

namespace {

using PhoneText::Split;

// Fixes the region the phone input reads for as long as the object lives, and clears the source
// when it goes out of scope.
class RegionScope {
public:
    explicit RegionScope(QString region)
    {
        PhoneNumberInput::setRegionSourceForTesting([region] { return region; });
    }
    ~RegionScope() { PhoneNumberInput::setRegionSourceForTesting({}); }
};

TEST(DialCodes, TableOrderAndRegions)
{
    // Each row is printed as code, flag and name, so the check pins both the table's order and
    // every row's contents.
    QStringList order;
    for (const auto &row : PhoneNumberInput::codes())
        order << row.code + QLatin1Char(' ') + row.flag + QLatin1Char(' ') + row.name;
    EXPECT_EQ(order, (QStringList{"+66 🇹🇭 Thailand", "+62 🇮🇩 Indonesia", "+84 🇻🇳 Vietnam", "+60 🇲🇾 Malaysia",
                                  "+63 🇵🇭 Philippines", "+1 🇺🇸 USA / Canada", "+86 🇨🇳 China", "+44 🇬🇧 UK",
                                  "+81 🇯🇵 Japan", "+82 🇰🇷 Korea"}));
    // Eleven regions map onto ten table rows, and the loop below requires every region's code to
    // be in the table, so at least two regions share a code.
    EXPECT_EQ(PhoneNumberInput::regionDialCodes().size(), 11u);
    for (const auto &[region, code] : PhoneNumberInput::regionDialCodes()) {
        const bool inTable = std::any_of(PhoneNumberInput::codes().begin(), PhoneNumberInput::codes().end(),
                                         [&, code = code](const auto &row) { return row.code == code; });
        EXPECT_TRUE(inTable) << region.toStdString();
    }
    // No code is a prefix of another, so the first match is the only one.
    for (const auto &a : PhoneNumberInput::codes())
        for (const auto &b : PhoneNumberInput::codes())
            EXPECT_TRUE(a.code == b.code || !b.code.startsWith(a.code)) << a.code.toStdString();
}

TEST(DialCodes, LocaleDefaultCodeReadsTheRegionAtEveryCall)
{
    // Regions with no entry of their own, and an empty region, fall back to +1; for example, DE
    // and FR give +1, while GB gives +44.
    const QList<std::pair<QString, QString>> cases{
        {"TH", "+66"}, {"CA", "+1"}, {"GB", "+44"}, {"JP", "+81"}, {"US", "+1"},
        {"DE", "+1"},  {"FR", "+1"}, {"", "+1"},
    };
    QString region;
    // The lambda reads `region` by reference, so each assignment below changes what the next call
    // sees; a new code per row shows the region is not cached.
    PhoneNumberInput::setRegionSourceForTesting([&region] { return region; });
    for (const auto &[r, code] : cases) {
        region = r;
        EXPECT_EQ(PhoneNumberInput::localeDefaultCode(), code) << r.toStdString();
    }
    PhoneNumberInput::setRegionSourceForTesting({});
}

TEST(PhoneTextNumeric, NumericMeansTheUnicodeProperty)
{
    // Numeric means the Unicode property, not ASCII 0-9; "+66 8-12" (the two literals just
    // concatenate) keeps 6,6,8,1,2 and drops the plus, the space and the dash.
    const QList<std::pair<QString, QString>> cases{
        {"12a", "12"},
        {"(08) 1", "081"},
        {"+66 8-12", "6681"
                     "2"},
        {"０８１", "０８１"},           // full-width digits
        {"٣٤", "٣٤"},                   // Arabic-Indic digits
        {"½²Ⅻ", "½²Ⅻ"},                 // numeric symbols count too
        {"一二三", ""},                  // CJK numerals are letters here
        {"𝟙𝟚", "𝟙𝟚"},                   // outside the basic plane
    };
    for (const auto &[text, numeric] : cases) {
        EXPECT_EQ(PhoneText::numericCharacters(text), numeric) << text.toStdString();
        // numericCount counts code points, so the last row's two characters, each two UTF-16
        // units, count as 2, not 4; toUcs4 gives the same code-point count.
        EXPECT_EQ(PhoneText::numericCount(text), numeric.toUcs4().size()) << text.toStdString();
    }
}

TEST(PhoneTextSplit, StoredNumbersSplitByTheTable)
{
    // A stored number, the fallback code split uses when the number has none, the expected split,
    // and the text compose rebuilds from that split.
    struct Case {
        QString fullPhone;
        QString fallback; // the locale's code
        Split split;
        QString composed;
    };
    // "08 1" with +66 has no leading code, so the fallback is taken and its digits are joined as
    // "+66 081"; "+49 3" has a plus with no table code, so there is no code and compose writes
    // "+493".
    const QList<Case> cases{
        {"+1 ", "+1", {"+1", ""}, "+1 "},
        {"", "+66", {"+66", ""}, "+66 "},
        {"08 1", "+66", {"+66", "081"}, "+66 081"},
        {"+66 8-12", "+1", {"+66", "812"}, "+66 812"},
        {"+66123", "+1", {"+66", "123"}, "+66 123"},
        {"\t +86 138 0013 8000 ", "+1", {"+86", "13800138000"}, "+86 13800138000"},
        // A "+" with a code outside the table is never given another country's code.
        {"+49 3", "+44", {std::nullopt, "493"}, "+493"},
        {"+7 495 123", "+44", {std::nullopt, "7495123"}, "+7495123"},
        {"+65 9123", "+1", {std::nullopt, "659123"}, "+659123"},
        {"+", "+1", {std::nullopt, ""}, "+"},
        // Line breaks are not blanks: the number does not begin with its code then.
        {"\n+66 1", "+1", {"+1", "661"}, "+1 661"},
    };
    for (const Case &c : cases) {
        const Split split = PhoneText::split(c.fullPhone, c.fallback);
        EXPECT_EQ(split, c.split) << c.fullPhone.toStdString();
        EXPECT_EQ(PhoneText::compose(split.code, split.digits), c.composed) << c.fullPhone.toStdString();
        // An unsupported code is exactly the case where split finds no code; this holds for every
        // row.
        EXPECT_EQ(PhoneText::hasUnsupportedCode(c.fullPhone), !split.code.has_value()) << c.fullPhone.toStdString();
    }
}

TEST(PhoneTextSplit, PastedInternationalNumbersSelectTheirCode)
{
    // A leading plus, or 00 after blanks (a non-breaking space counts as one), marks a number as
    // international. "  0066-812" gives +66 and 812, and an unknown code still splits with no
    // code, as "0049 30 1234" gives 49301234. nullopt means not international, as with "x+66 1",
    // where text comes before the plus.
    const QList<std::pair<QString, std::optional<Split>>> cases{
        {"+66 812 345", Split{"+66", "812345"}},
        {"  0066-812", Split{"+66", "812"}},
        {"+1 (555) 010-0199", Split{"+1", "5550100199"}},
        {"+44 7700 900123", Split{"+44", "7700900123"}},
        {"\u00A0+81 90", Split{"+81", "90"}},
        {"+7 495 123 4567", Split{std::nullopt, "74951234567"}},
        {"0049 30 1234", Split{std::nullopt, "49301234"}},
        // Not international: the selected code stays.
        {"(08) 1", std::nullopt},
        {"081 234", std::nullopt},
        {"0 66", std::nullopt},
        {"+", std::nullopt},
        {"00", std::nullopt},
        {"x+66 1", std::nullopt},
    };
    for (const auto &[text, split] : cases)
        EXPECT_EQ(PhoneText::parsePasted(text), split) << text.toStdString();
}

TEST(PhoneTextCard, LocalDigitsAndTheConfirmRule)
{
    struct Case {
        QString phone;
        int localDigits;
        QString userPhone;
        bool needsUserPhone;
        bool canConfirm;
    };
    // Three local digits confirm and two do not: "+66 81" is held, and "+86 1½" counts ½ and so
    // also has 2. For the user's own number, "+86 1" has 3 numeric characters and "+86 12" has 4.
    // "+4 912" has 4 but is refused: +4 is not in the table. The last row ignores the user's
    // number because none is needed.
    const QList<Case> cases{
        {"+1 ", 0, "", false, false},
        {"+66 812", 3, "", false, true},
        {"+66812", 3, "", false, true},
        {"+66 81", 2, "", false, false},
        {" +86 ８１٣ ", 3, "", false, true},
        {"+86 1½", 2, "", false, false},
        {"812", 3, "", false, true},
        // An unknown code: every digit counts, but the card is held until a code is chosen.
        {"+49 301", 5, "", false, false},
        {"+7 495 123", 7, "", false, false},
        // The user's own number when the plan needs it: four numeric characters, its code included.
        {"+66 812", 3, "+86 1", true, false},
        {"+66 812", 3, "+86 12", true, true},
        {"+66 812", 3, "+4 912", true, false},
        {"+66 812", 3, "", true, false},
        {"+66 812", 3, "+86 1", false, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PhoneText::localDigitCount(c.phone), c.localDigits) << c.phone.toStdString();
        EXPECT_EQ(PhoneText::canConfirm(c.phone, c.userPhone, c.needsUserPhone), c.canConfirm)
            << c.phone.toStdString() << " / " << c.userPhone.toStdString();
    }
}

TEST(PhoneTextDialling, NumbersAreDialledInAsciiDigits)
{
    // Numeric characters with a digit value become ASCII, and ½, ² and Ⅻ are dropped; spaces and
    // dashes go, but parentheses stay. Text with no code passes through, and a code outside the
    // table gives nullopt.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {"+66 812-345", QStringLiteral("+66812345")},
        {"+66 ０８１", QStringLiteral("+66081")},
        {"+86 ١٣٨", QStringLiteral("+86138")},
        {"+1 55½5²Ⅻ", QStringLiteral("+1555")},
        {"+1 (555)", QStringLiteral("+1(555)")},
        {"", QStringLiteral("")},
        {"0812", QStringLiteral("0812")},
        {"+49 301234", std::nullopt},
        {"+7 495", std::nullopt},
    };
    for (const auto &[text, dialled] : cases)
        EXPECT_EQ(PhoneText::forDialling(text), dialled) << text.toStdString();
}

TEST(WhenToCall, CombineTakesDayAndMinuteWithoutSeconds)
{
    // TZ is set to the same zone that `local` builds its times in.
    testing_support::ScopedEnv zone("TZ", "Europe/Berlin");
    const auto local = [](int y, int mo, int d, int h, int mi, int s) {
        return ReferenceDate::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone("Europe/Berlin")));
    };
    // The day comes from the first argument and the hour and minute from the second; 14:35:42 on
    // the other day becomes 14:35:00 on the first day.
    EXPECT_EQ(WhenToCallPicker::combine(local(2026, 3, 1, 9, 0, 0), local(2026, 1, 5, 14, 35, 42)),
              std::optional<ReferenceDate>(local(2026, 3, 1, 14, 35, 0)));
    // 02:30 does not exist on the day clocks go forward.
    EXPECT_EQ(WhenToCallPicker::combine(local(2026, 3, 29, 12, 0, 0), local(2026, 3, 28, 2, 30, 0)), std::nullopt);
}

} // namespace
