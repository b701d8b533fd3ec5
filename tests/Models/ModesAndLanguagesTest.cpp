/*
 * Checks the fixed tables behind transcription modes and target languages. It covers the raw text
 * of each mode and how it reads back, and that every mode has a name and a description in both
 * bundled translations. It also pins the order and spelling of the seventeen target languages and
 * how Language compares and hashes. The last tests cover how systemLanguageHints turns preferred
 * locale tags, given directly or read from the LANGUAGE environment variable, into primary
 * subtags.
 */
#include "Models/Language.h"
#include "Models/TranscriptionMode.h"
#include "Utilities/L10n.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(TranscriptionModeTexts, RawTextsAndCycleOrder)
{
    // The size is asserted first, so the index loop and the fixed indices 0 and 2 below cannot
    // read past the table.
    ASSERT_EQ(TranscriptionModes::all.size(), 3u);
    const QStringList raw{QStringLiteral("polish"), QStringLiteral("direct"), QStringLiteral("translate")};
    for (std::size_t i = 0; i < TranscriptionModes::all.size(); ++i) {
        EXPECT_EQ(TranscriptionModes::rawValue(TranscriptionModes::all[i]), raw.at(int(i)));
        EXPECT_EQ(TranscriptionModes::fromRawValue(raw.at(int(i))), TranscriptionModes::all[i]);
    }
    EXPECT_EQ(TranscriptionModes::all[0], TranscriptionMode::polish);
    EXPECT_EQ(TranscriptionModes::all[2], TranscriptionMode::translate);
    // Reading is exact: a different case, an empty text, an unknown word or a trailing newline all
    // give no mode.
    for (const char *other : {"Polish", "POLISH", "", "meeting_translator", "direct\n"})
        EXPECT_FALSE(TranscriptionModes::fromRawValue(QString::fromUtf8(other)).has_value()) << other;
}

TEST(TranscriptionModeTexts, NamesAndDescriptionsExistInBothLanguages)
{
    for (const char *tag : {"en", "zh-Hans"}) {
        // Each table is built for one preferred language. The check on chosenLanguage makes sure
        // it did not fall back to another language, which would let a missing translation pass
        // unseen.
        const L10n table(QStringLiteral(":/l10n"), {QString::fromLatin1(tag)});
        ASSERT_EQ(table.chosenLanguage(), QString::fromLatin1(tag));
        QSet<QString> seen;
        for (TranscriptionMode mode : TranscriptionModes::all) {
            const QString name = QStringLiteral("mode.") + TranscriptionModes::rawValue(mode);
            for (const QString &key : {name, name + QStringLiteral(".desc")}) {
                const QString text = table.lookup(key);
                // lookup hands back the key itself when it finds no text, so equality with the key
                // means a missing entry.
                EXPECT_NE(text, key) << tag << " " << key.toStdString();
                // Within one language no two of the six texts may be the same, so a name copied
                // into a description is caught too.
                EXPECT_FALSE(seen.contains(text)) << tag << " " << key.toStdString();
                seen.insert(text);
            }
        }
    }
    // The shared lookup finds the keys too.
    EXPECT_NE(TranscriptionModes::displayName(TranscriptionMode::translate), QStringLiteral("mode.translate"));
    EXPECT_NE(TranscriptionModes::description(TranscriptionMode::direct), QStringLiteral("mode.direct.desc"));
}

TEST(LanguageTable, SeventeenTargetsInOrder)
{
    const QList<Language> &targets = Language::supportedTargets();
    ASSERT_EQ(targets.size(), 17);
    QStringList codes;
    for (const Language &l : targets) {
        codes << l.code;
        EXPECT_EQ(l.id(), l.code);
        // Stored composed, so a comparison with a user's composed text holds.
        EXPECT_EQ(l.name, l.name.normalized(QString::NormalizationForm_C)) << l.code.toStdString();
    }
    // The joined codes pin both the set and the order, so a reordered table fails here even though
    // the count still matches.
    EXPECT_EQ(codes.join(QLatin1Char(',')),
              QStringLiteral("en,zh,th,vi,id,ms,tl,ar,ur,es,ja,ko,fr,de,pt,ru,hi"));
    EXPECT_EQ(targets.at(6), (Language{QStringLiteral("tl"), QStringLiteral("Filipino"), QStringLiteral("FIL")}));
    // These entries are compared with fixed UTF-8 bytes, so any change of spelling or
    // normalization in the stored names shows up.
    EXPECT_EQ(targets.at(1).name, QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87"));
    EXPECT_EQ(targets.at(3).name.toUtf8(), QByteArray("Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t"));
    EXPECT_EQ(targets.at(16).name.toUtf8(),
              QByteArray("\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80"));
}

TEST(LanguageTable, EqualityCoversEveryMember)
{
    const Language a{QStringLiteral("tl"), QStringLiteral("Filipino"), QStringLiteral("FIL")};
    // b differs from a only in its third member, so inequality here shows that member takes part
    // in the comparison.
    const Language b{QStringLiteral("tl"), QStringLiteral("Filipino"), QStringLiteral("TL")};
    EXPECT_NE(a, b);
    EXPECT_EQ(a, Language(a));
    EXPECT_EQ(qHash(a), qHash(Language(a)));
    // Adding a twice and b once leaves two elements, which needs hash and equality to agree.
    EXPECT_EQ((QSet<Language>{a, b, a}.size()), 2);
}

TEST(LanguageHints, PrimarySubtagsOnceWithEnglish)
{
    struct Case {
        QStringList preferred;
        QStringList hints; // compared as sets
    };
    // Each case lists the expected hints as a set: the primary subtag of each tag, lower-cased,
    // kept once, with en always present. For example, zh-Hans-CN, zh-Hant-TW and zh give zh and
    // en, and DE_de gives de. Empty, digit-only, one-letter entries and entries such as -US add
    // nothing.
    const Case cases[] = {
        {{QStringLiteral("en-US")}, {QStringLiteral("en")}},
        {{QStringLiteral("zh-Hans-CN"), QStringLiteral("en-GB"), QStringLiteral("ja-JP")},
         {QStringLiteral("zh"), QStringLiteral("en"), QStringLiteral("ja")}},
        {{}, {QStringLiteral("en")}},
        {{QStringLiteral("zh-Hans-CN"), QStringLiteral("zh-Hant-TW"), QStringLiteral("zh")},
         {QStringLiteral("zh"), QStringLiteral("en")}},
        {{QStringLiteral("fil-PH"), QStringLiteral("DE_de")}, {QStringLiteral("fil"), QStringLiteral("de"), QStringLiteral("en")}},
        {{QString(), QStringLiteral("-US"), QStringLiteral("1234"), QStringLiteral("x")}, {QStringLiteral("en")}},
    };
    for (const Case &c : cases) {
        const QStringList hints = Language::systemLanguageHints(c.preferred);
        // Comparing the list length with its set size catches duplicates that the set comparison
        // below would hide.
        EXPECT_EQ(hints.size(), QSet<QString>(hints.begin(), hints.end()).size()) << hints.join(',').toStdString();
        EXPECT_EQ(QSet<QString>(hints.begin(), hints.end()), QSet<QString>(c.hints.begin(), c.hints.end()))
            << c.preferred.join(',').toStdString() << " -> " << hints.join(',').toStdString();
    }
}

TEST(LanguageHints, ReadsThePreferredLanguagesOfTheEnvironment)
{
    const QByteArray saved = qgetenv("LANGUAGE");
    // The variable holds colon-separated locale names. It is set only for the call and put back
    // before any check, so a failing check leaves it unchanged.
    qputenv("LANGUAGE", "ko_KR:fr_CA");
    const QStringList hints = Language::systemLanguageHints();
    // isNull tells an unset variable from one set to an empty text, so the environment is restored
    // exactly.
    if (saved.isNull())
        qunsetenv("LANGUAGE");
    else
        qputenv("LANGUAGE", saved);
    EXPECT_TRUE(hints.contains(QStringLiteral("ko")));
    EXPECT_TRUE(hints.contains(QStringLiteral("fr")));
    EXPECT_TRUE(hints.contains(QStringLiteral("en")));
}

} // namespace
