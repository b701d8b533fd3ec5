// The account texts of the sidebar and the profile popover.
#include "UI/Common/AccountText.h"

#include <gtest/gtest.h>

namespace {

// Builds one linked identity for the cases below; without a third argument displayValue stays
// empty, so the code under test must fall back to the identifier.
LinkedIdentity identity(const QString &provider, const QString &identifier, std::optional<QString> displayValue = std::nullopt)
{
    LinkedIdentity result;
    result.provider = provider;
    result.identifier = identifier;
    result.displayValue = std::move(displayValue);
    return result;
}

// Each case expects the whole first character, upper-cased: "ß" maps to the two letters "SS", a
// base letter keeps its combining accent, and an emoji keeps its skin-tone modifier. An empty name
// gives an empty letter.
TEST(AccountText, AvatarLetterUpperCasesTheFirstCharacterWithFullCaseMapping)
{
    const struct {
        QString name;
        QString letter;
    } cases[] = {
        {QStringLiteral("émile"), QStringLiteral("É")},
        {QStringLiteral("e\u0301mile"), QStringLiteral("E\u0301")}, // decomposed é stays one character
        {QStringLiteral("ßeta"), QStringLiteral("SS")},
        {QStringLiteral("中文名"), QStringLiteral("中")},
        {QStringLiteral("👍🏽 fan"), QStringLiteral("👍🏽")},
        {QStringLiteral("ada"), QStringLiteral("A")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AccountText::avatarLetter(c.name), c.letter) << c.name.toStdString();
}

TEST(AccountText, PrimaryIdentifierPrefersTheEmailThenAMaskedPhone)
{
    // The apple identity comes first, so the phone has to be found by its provider and not by its
    // position in the list.
    const QList<LinkedIdentity> phone = {identity(QStringLiteral("apple"), QStringLiteral("a.1")),
                                         identity(QStringLiteral("phone"), QStringLiteral("+8613812345678"))};
    // Worked mask: "+8613812345678" has 14 characters, so it keeps the first three ("+86"), adds
    // four stars and ends with the last four ("5678"). Masking starts at 8 characters, so
    // "1234567" is shown as it is. A display value is masked in place of the identifier. "Phone"
    // with a capital letter is no match, and it falls back to the same dash as an empty list. The
    // emoji case counts characters: it has 8 characters but 11 UTF-16 code units, so the first
    // three kept are the three emoji.
    const struct {
        const char *what;
        std::optional<QString> email;
        QList<LinkedIdentity> identities;
        QString expected;
    } cases[] = {
        {"e-mail wins over a phone", QStringLiteral("ada@example.com"), phone, QStringLiteral("ada@example.com")},
        {"empty e-mail counts as none", QString(), phone, QStringLiteral("+86****5678")},
        {"no e-mail", std::nullopt, phone, QStringLiteral("+86****5678")},
        {"7 characters unmasked", std::nullopt, {identity(QStringLiteral("phone"), QStringLiteral("1234567"))}, QStringLiteral("1234567")},
        {"8 characters masked", std::nullopt, {identity(QStringLiteral("phone"), QStringLiteral("12345678"))}, QStringLiteral("123****5678")},
        {"displayValue wins", std::nullopt,
         {identity(QStringLiteral("phone"), QStringLiteral("+8613812345678"), QStringLiteral("+1 5550001111"))},
         QStringLiteral("+1 ****1111")},
        {"first phone in list order", std::nullopt,
         {identity(QStringLiteral("phone"), QStringLiteral("5551234")), identity(QStringLiteral("phone"), QStringLiteral("99999999"))},
         QStringLiteral("5551234")},
        {"provider matched exactly", std::nullopt, {identity(QStringLiteral("Phone"), QStringLiteral("12345678"))}, QStringLiteral("—")},
        {"characters, not code units", std::nullopt, {identity(QStringLiteral("phone"), QStringLiteral("👍👍👍12345"))},
         QStringLiteral("👍👍👍****2345")},
        {"nothing", std::nullopt, {}, QStringLiteral("—")},
    };
    // The case's what text labels any failure.
    for (const auto &c : cases)
        EXPECT_EQ(AccountText::primaryIdentifier(c.email, c.identities), c.expected) << c.what;
}

TEST(AccountText, ProvidersAreNamedInListOrder)
{
    const struct {
        QStringList providers;
        QString expected;
    } cases[] = {
        {{QStringLiteral("apple"), QStringLiteral("phone")}, QStringLiteral("Signed in with Apple, Phone")},
        {{QStringLiteral("github")}, QStringLiteral("Signed in with Github")},
        {{QStringLiteral("google"), QStringLiteral("google")}, QStringLiteral("Signed in with Google, Google")},
        {{QStringLiteral("wechat")}, QStringLiteral("Signed in with WeChat")},
        {{}, QStringLiteral("Signed in")},
    };
    // Builds one identity per provider, in the listed order; the identifier "x" plays no part in
    // the text. A provider that appears twice is named twice, and an empty list leaves only
    // "Signed in".
    for (const auto &c : cases) {
        QList<LinkedIdentity> identities;
        for (const QString &provider : c.providers)
            identities << identity(provider, QStringLiteral("x"));
        EXPECT_EQ(AccountText::signedInProvidersText(identities), c.expected) << c.expected.toStdString();
    }
}

TEST(AccountText, UnknownProvidersAreCapitalisedPerWord)
{
    const struct {
        QString raw;
        QString shown;
    } cases[] = {
        {QStringLiteral("github"), QStringLiteral("Github")},
        {QStringLiteral("MICROSOFT"), QStringLiteral("Microsoft")},
        {QStringLiteral("open id"), QStringLiteral("Open Id")},
        {QStringLiteral("Apple"), QStringLiteral("Apple")},   // not the table's "apple": capitalised
        {QStringLiteral("GOOGLE"), QStringLiteral("Google")},
        {QStringLiteral("x-corp"), QStringLiteral("X-Corp")},
        {QString(), QString()},
    };
    // Unknown names are lower-cased and each word is capitalised, so a new word starts after a
    // space or a hyphen ("x-corp" becomes "X-Corp"). An empty name stays empty.
    for (const auto &c : cases)
        EXPECT_EQ(AccountText::capitalisedProvider(c.raw), c.shown) << c.raw.toStdString();
}

TEST(AccountText, PlanNames)
{
    // One expected name for each of the three plans.
    EXPECT_EQ(AccountText::planName(UserPlan::free), QStringLiteral("Free"));
    EXPECT_EQ(AccountText::planName(UserPlan::plus), QStringLiteral("Plus"));
    EXPECT_EQ(AccountText::planName(UserPlan::pro), QStringLiteral("Pro"));
}

} // namespace
