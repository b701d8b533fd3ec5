/*
 * Checks how localization tables are chosen and consulted. Each test writes JSON tables into a
 * temporary root laid out as <tag>.lproj folders, builds an L10n over that root with a list of
 * preferred languages, and checks the chosen language and what lookup returns. Lookups fall from
 * the chosen language's tables to English and then to the key itself. The bundled resource tables
 * are only checked for existence.
 */
#include "Utilities/L10n.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

class L10nTest : public ::testing::Test {
protected:
    void table(const QString &tag, const QJsonObject &entries, const QString &file = QStringLiteral("a.json"))
    {
        const QString dir = root.path() + QLatin1Char('/') + tag + QStringLiteral(".lproj");
        QDir().mkpath(dir);
        QFile f(dir + QLatin1Char('/') + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(entries).toJson());
    }
    QTemporaryDir root;
};

TEST_F(L10nTest, ChoosesTheFirstPreferredLanguageAlongItsCandidates)
{
    table(QStringLiteral("zh-Hans"), {{QStringLiteral("k"), QStringLiteral("中")}});
    table(QStringLiteral("en"), {{QStringLiteral("k"), QStringLiteral("en")}});

    struct Case {
        QStringList preferred;
        QString chosen;
    };
    // Each tag is tried through its candidates, so zh-Hans-CN reaches zh-Hans. A tag with no table
    // passes on to the next preferred one. An empty or unmatched list chooses nothing.
    const Case cases[] = {
        {{QStringLiteral("zh-Hans-CN")}, QStringLiteral("zh-Hans")},
        {{QStringLiteral("fr-CA"), QStringLiteral("zh-Hans")}, QStringLiteral("zh-Hans")},
        {{QStringLiteral("en-GB"), QStringLiteral("zh-Hans")}, QStringLiteral("en")},
        {{}, QString()},
        {{QStringLiteral("fr")}, QString()},
    };
    for (const Case &c : cases) {
        const L10n l(root.path(), c.preferred);
        EXPECT_EQ(l.chosenLanguage(), c.chosen) << c.preferred.join(QLatin1Char(',')).toStdString();
    }
    EXPECT_EQ(L10n::candidatesFor(QStringLiteral("fr-CA")),
              (QStringList{QStringLiteral("fr-CA"), QStringLiteral("fr-CA"), QStringLiteral("fr")}));
    EXPECT_EQ(L10n::candidatesFor(QStringLiteral("zh")), (QStringList{QStringLiteral("zh"), QStringLiteral("zh")}));
}

TEST_F(L10nTest, FallsBackToEnglishThenToTheKey)
{
    // A Chinese entry set to the marker string is treated as absent, so its lookup falls through
    // to English.
    table(QStringLiteral("zh-Hans"),
          {{QStringLiteral("both"), QStringLiteral("两者")},
           {QStringLiteral("sentinel"), QString::fromUtf8("\u200BMISSING\u200B")}});
    table(QStringLiteral("zh-Hans"), {{QStringLiteral("second.file"), QStringLiteral("第二")}}, QStringLiteral("b.json"));
    table(QStringLiteral("en"),
          {{QStringLiteral("both"), QStringLiteral("both")},
           {QStringLiteral("english.only"), QStringLiteral("English")},
           {QStringLiteral("sentinel"), QStringLiteral("from English")}});

    const L10n zh(root.path(), {QStringLiteral("zh-Hans-CN")});
    EXPECT_EQ(zh.lookup(QStringLiteral("both")), QStringLiteral("两者"));
    // Keys from b.json resolve as well as those from a.json, so the folder's files are merged.
    EXPECT_EQ(zh.lookup(QStringLiteral("second.file")), QStringLiteral("第二"));
    EXPECT_EQ(zh.lookup(QStringLiteral("english.only")), QStringLiteral("English"));
    EXPECT_EQ(zh.lookup(QStringLiteral("sentinel")), QStringLiteral("from English"));
    EXPECT_EQ(zh.lookup(QStringLiteral("quota.upgrade")), QStringLiteral("quota.upgrade"));

    // With no preferred language, English is still consulted before the key comes back.
    const L10n none(root.path(), {});
    EXPECT_EQ(none.lookup(QStringLiteral("english.only")), QStringLiteral("English"));
    EXPECT_EQ(none.lookup(QStringLiteral("nowhere")), QStringLiteral("nowhere"));

    const L10n en(root.path(), {QStringLiteral("en-US")});
    EXPECT_EQ(en.lookup(QStringLiteral("nowhere")), QStringLiteral("nowhere"));
}

TEST_F(L10nTest, WithoutAnyTableEveryKeyComesBack)
{
    const L10n l(root.path() + QStringLiteral("/absent"), {QStringLiteral("zh-Hans-CN")});
    EXPECT_EQ(l.lookup(QStringLiteral("quota.upgrade")), QStringLiteral("quota.upgrade"));
}

TEST(L10nShared, BundledTablesHaveEnglishAndChinese)
{
    EXPECT_TRUE(QDir(QStringLiteral(":/l10n/en.lproj")).exists());
    EXPECT_TRUE(QDir(QStringLiteral(":/l10n/zh-Hans.lproj")).exists());
}

} // namespace
