#include "Utilities/Graphemes.h"

#include <gtest/gtest.h>

namespace {

// Characters as the user sees them: a flag, a family joined by zero-width joiners, a skin tone and
// a combining accent each count as one.
const QString flag = QStringLiteral("🇨🇳");
const QString family = QStringLiteral("👨\u200D👩\u200D👧");
const QString thumb = QStringLiteral("👍🏽");
const QString eAccent = QStringLiteral("e\u0301");

TEST(Graphemes, CountsPrefixesAndSuffixesWholeCharacters)
{
    const QString text = QStringLiteral("a") + flag + family + thumb + eAccent;
    EXPECT_EQ(Graphemes::count(text), 5);
    EXPECT_EQ(Graphemes::count(QString()), 0);

    struct Case {
        qsizetype n;
        QString prefix;
        QString suffix;
    };
    const Case cases[] = {
        {0, QString(), QString()},
        {-1, QString(), QString()},
        {1, QStringLiteral("a"), eAccent},
        {2, QStringLiteral("a") + flag, thumb + eAccent},
        {4, QStringLiteral("a") + flag + family + thumb, flag + family + thumb + eAccent},
        {5, text, text},
        {9, text, text},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Graphemes::prefix(text, c.n), c.prefix) << c.n;
        EXPECT_EQ(Graphemes::suffix(text, c.n), c.suffix) << c.n;
        EXPECT_EQ(Graphemes::dropPrefix(text, c.n), text.mid(Graphemes::prefix(text, c.n).size())) << c.n;
    }
    EXPECT_EQ(Graphemes::suffix(QString(), 3), QString());
}

} // namespace
