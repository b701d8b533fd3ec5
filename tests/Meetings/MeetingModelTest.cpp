/*
 * Unit tests for the meeting model: script-based language guessing, participant letters and
 * palettes, display labels, segment display text, language names, palette colours, the default
 * title and positional format filling. Each test builds its objects directly, with no store or
 * files, except the language-name test, which writes a one-entry localisation table into a
 * temporary folder. Most checks run over a table of cases and tag each failure with the case's
 * label. QSignalSpy counts change notifications, which pins both that a setter emits and that an
 * equal value does not.
 */
#include "Models/BubblePalette.h"
#include "Models/LanguageDetection.h"
#include "Models/MeetingDocument.h"
#include "Models/MeetingLanguage.h"
#include "Models/MeetingSegment.h"
#include "Models/Participant.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Builds a string of count copies of unit, so each case states its character counts directly.
QString repeat(const QString &unit, int count)
{
    return unit.repeated(count);
}

TEST(LanguageDetection, GuessesFromTheShareOfEachScript)
{
    const QString han = QStringLiteral("中");
    const QString kata = QStringLiteral("カ");
    const QString hangul = QStringLiteral("한");
    const QString bang = QStringLiteral("！"); // full-width punctuation counts toward the total only
    // A Han ideograph outside the BMP: one scalar, but two UTF-16 code units in a QString.
    const QString farHan = QString::fromUcs4(U"\U00020000");

    struct Case {
        const char *what;
        QString text;
        std::optional<QString> expected;
    };
    // The table pins the thresholds. At least four non-blank scalars are needed: three Han give
    // nothing and four give zh. Kana wins from a 10% share (1 of 10 gives ja; 1 of 20 falls
    // through to zh with 19 Han). Hangul and Han need 30%: 3 of 10 passes, 2 of 10 and 29 of 100
    // do not. In the last BMP case, farHan + han + han totals 3 scalars, under the minimum;
    // counted as UTF-16 units it would be 4 with a 50% Han share and would give zh.
    const Case cases[] = {
        {"empty", QString(), std::nullopt},
        {"three Han", repeat(han, 3), std::nullopt},
        {"four Han", repeat(han, 4), QStringLiteral("zh")},
        {"two Han around a blank", han + QLatin1Char(' ') + han, std::nullopt},
        {"kana share exactly 10", repeat(han, 9) + kata, QStringLiteral("ja")},
        {"kana share 5", repeat(han, 19) + kata, QStringLiteral("zh")},
        {"hiragana", QStringLiteral("ひらがなです"), QStringLiteral("ja")},
        {"hangul share 30", repeat(hangul, 3) + QStringLiteral("abcdefg"), QStringLiteral("ko")},
        {"hangul share 20", repeat(hangul, 2) + QStringLiteral("abcdefgh"), std::nullopt},
        {"Han share exactly 30", repeat(han, 3) + QStringLiteral("abcdefg"), QStringLiteral("zh")},
        {"Han share 29", repeat(han, 29) + repeat(QStringLiteral("a"), 71), std::nullopt},
        {"punctuation counts: 2 of 4", repeat(han, 2) + repeat(bang, 2), QStringLiteral("zh")},
        {"punctuation counts: 2 of 8", repeat(han, 2) + repeat(bang, 6), std::nullopt},
        {"ideographic space is skipped", repeat(han, 2) + QChar(0x3000) + repeat(han, 2), QStringLiteral("zh")},
        {"ideographic space only", repeat(QString(QChar(0x3000)), 8), std::nullopt},
        {"Han beyond the BMP counts in the total only", farHan + farHan + farHan + han, std::nullopt},
        {"Han beyond the BMP is one scalar each", farHan + han + han, std::nullopt},
        {"Latin only", QStringLiteral("hello world"), std::nullopt},
        {"tabs and newlines are white space", QStringLiteral("中\t中\n中\r\n中"), QStringLiteral("zh")},
    };
    // Streaming c.what names the failing case, since the loop has no other trace.
    for (const Case &c : cases)
        EXPECT_EQ(detectLanguageFromCharacters(c.text), c.expected) << c.what;
}

TEST(MeetingDocumentParticipants, LettersAndColoursFollowTheOrderOfFirstAppearance)
{
    MeetingDocument doc(QStringLiteral("en"));
    // Counts notifications of the participant list; only a creation should add one.
    QSignalSpy changed(&doc, &MeetingDocument::participantsChanged);

    Participant *first = doc.participant(QStringLiteral("1"));
    // A second lookup of the same speaker id returns the existing object and adds nothing, as the
    // size and spy checks then confirm.
    EXPECT_EQ(doc.participant(QStringLiteral("1")), first);
    EXPECT_EQ(doc.participants().size(), 1);
    EXPECT_EQ(changed.count(), 1);

    // Creates 27 participants in total, one past Z, so the letter cycle wraps.
    for (int i = 2; i <= 27; ++i)
        doc.participant(QString::number(i));
    ASSERT_EQ(doc.participants().size(), 27);

    struct Row {
        int ordinal; // 1-based order of first appearance
        QString letter;
        BubblePalette palette;
    };
    // Letters repeat every 26 and palettes every 6, both from the ordinal's 0-based index. Ordinal
    // 7 gives index 6, 6 % 6 = 0, green. Ordinal 26 gives 25 % 6 = 1, blue, and letter Z. Ordinal
    // 27 gives 26 % 6 = 2, orange, and letter A again.
    const Row rows[] = {
        {1, QStringLiteral("A"), BubblePalette::green},   {2, QStringLiteral("B"), BubblePalette::blue},
        {3, QStringLiteral("C"), BubblePalette::orange},  {4, QStringLiteral("D"), BubblePalette::purple},
        {5, QStringLiteral("E"), BubblePalette::teal},    {6, QStringLiteral("F"), BubblePalette::rose},
        {7, QStringLiteral("G"), BubblePalette::green},   {26, QStringLiteral("Z"), BubblePalette::blue},
        {27, QStringLiteral("A"), BubblePalette::orange},
    };
    for (const Row &r : rows) {
        // participants() keeps the order of first appearance, so the ordinal doubles as the index.
        const Participant *p = doc.participants().at(r.ordinal - 1);
        EXPECT_EQ(p->speakerId(), QString::number(r.ordinal));
        EXPECT_EQ(p->defaultLabel(), r.letter) << r.ordinal;
        EXPECT_EQ(p->palette(), r.palette) << r.ordinal;
        EXPECT_EQ(p->role(), ParticipantRole::unassigned);
        EXPECT_FALSE(p->customLabel().has_value());
    }
}

TEST(MeetingDocumentParticipants, DisplayLabelPrefersACustomLabelThenTheRole)
{
    // Built directly, with speaker id, default label and palette, so it is not tied to any
    // document.
    Participant p(QStringLiteral("s"), QStringLiteral("C"), BubblePalette::orange);
    QSignalSpy labelChanged(&p, &Participant::displayLabelChanged);
    EXPECT_EQ(p.displayLabel(), QStringLiteral("C"));

    p.setCustomLabel(QString());
    EXPECT_EQ(p.displayLabel(), QStringLiteral("C")); // empty custom label counts as none
    // The custom role without a non-empty custom label still shows the default letter, unlike the
    // named roles below.
    p.setRole(ParticipantRole::custom);
    EXPECT_EQ(p.displayLabel(), QStringLiteral("C"));
    p.setRole(ParticipantRole::me);
    // Named roles show their localised text, looked up through L() at the moment displayLabel() is
    // read.
    EXPECT_EQ(p.displayLabel(), L("meeting.role.me"));
    p.setRole(ParticipantRole::other);
    EXPECT_EQ(p.displayLabel(), L("meeting.role.other"));
    p.setRole(ParticipantRole::interpreter);
    EXPECT_EQ(p.displayLabel(), L("meeting.role.interpreter"));
    // A non-empty custom label takes precedence over the interpreter role set just before.
    p.setCustomLabel(QStringLiteral("  "));
    EXPECT_EQ(p.displayLabel(), QStringLiteral("  ")); // blanks are not empty
    const int before = labelChanged.count();
    p.setCustomLabel(QStringLiteral("  "));
    EXPECT_EQ(labelChanged.count(), before); // equal value: no notification
}

TEST(MeetingSegmentModel, DisplayOriginalGluesThePartialTextOn)
{
    // Start 500 and end 200: the end is raised to the start rather than kept below it.
    MeetingSegment s(QStringLiteral("1"), QStringLiteral("en"), QString(), 500, 200, false);
    EXPECT_EQ(s.endMs(), 500); // never below the start
    QSignalSpy shown(&s, &MeetingSegment::displayOriginalChanged);

    s.setOriginalText(QStringLiteral("Hello"));
    EXPECT_EQ(s.displayOriginal(), QStringLiteral("Hello"));
    s.setLivePartial(QStringLiteral(" world"));
    // displayOriginal is the original text followed directly by the live partial, with no
    // separator added.
    EXPECT_EQ(s.displayOriginal(), QStringLiteral("Hello world"));
    s.setLivePartial(QStringLiteral("there"));
    // Replacing the partial drops the old one, and no space is inserted, hence "Hellothere".
    EXPECT_EQ(s.displayOriginal(), QStringLiteral("Hellothere"));
    // Each of the three setters emits exactly once.
    EXPECT_EQ(shown.count(), 3);
    EXPECT_FALSE(s.translatedText().has_value());
}

TEST(MeetingLanguageNames, LocalisedThenTableThenUpperCase)
{
    // Builds a localisation root holding only en.lproj/meetings.json, with one entry for ja.
    QTemporaryDir root;
    QDir().mkpath(root.path() + QStringLiteral("/en.lproj"));
    QFile f(root.path() + QStringLiteral("/en.lproj/meetings.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"j({"meeting.lang.ja": "Japanese (local)"})j");
    f.close();
    const L10n texts(root.path(), {QStringLiteral("en")});

    // No localised entry exists for en, so the built-in table's name is used.
    EXPECT_EQ(MeetingLanguage::nameFor(QStringLiteral("en"), texts), QStringLiteral("英文"));
    // The table lookup is case-sensitive: "EN" misses it and comes back upper-cased as it stood.
    EXPECT_EQ(MeetingLanguage::nameFor(QStringLiteral("EN"), texts), QStringLiteral("EN"));
    EXPECT_EQ(MeetingLanguage::nameFor(QStringLiteral("fr"), texts), QStringLiteral("FR"));
    EXPECT_EQ(MeetingLanguage::nameFor(QStringLiteral("ja"), texts), QStringLiteral("Japanese (local)"));
    // The localised lookup matches "JA" as well as "ja", unlike the table.
    EXPECT_EQ(MeetingLanguage::nameFor(QStringLiteral("JA"), texts), QStringLiteral("Japanese (local)"));
    // Nine languages, in a fixed order from zh to ko.
    ASSERT_EQ(MeetingLanguage::all().size(), 9u);
    EXPECT_EQ(MeetingLanguage::all().front().code, QStringLiteral("zh"));
    EXPECT_EQ(MeetingLanguage::all().back().code, QStringLiteral("ko"));
}

TEST(BubblePaletteColours, AccentsAndRawValues)
{
    // Compared as exact colours, so any change to the rose components fails here.
    EXPECT_EQ(accent(BubblePalette::rose), QColor::fromRgbF(0.78f, 0.20f, 0.36f));
    EXPECT_EQ(accent(BubblePalette::green).alphaF(), 1.0f);
    EXPECT_EQ(bubblePaletteFromRaw(QStringLiteral("teal")), BubblePalette::teal);
    // Raw-value parsing is case-sensitive: a capitalised name is rejected, not matched.
    EXPECT_FALSE(bubblePaletteFromRaw(QStringLiteral("Teal")).has_value());
    EXPECT_FALSE(participantRoleFromRaw(QStringLiteral("Me")).has_value());
}

TEST(MeetingTitle, FillsTheLocalisedFormatWithTheDate)
{
    MeetingDocument doc(QStringLiteral("zh"));
    EXPECT_EQ(doc.title(), MeetingDocument::titleFor(doc.startedAt()));
    EXPECT_FALSE(doc.title().contains(QStringLiteral("%@")));
    EXPECT_EQ(doc.targetLanguage(), QStringLiteral("zh"));
    EXPECT_TRUE(doc.participants().isEmpty());
    EXPECT_TRUE(doc.segments().isEmpty());
}

TEST(LocalizedFormat, SubstitutesByPositionAndNeverMisreadsTheText)
{
    // The first argument itself contains %@, to prove inserted text is never scanned again.
    const QStringList args{QStringLiteral("a%@"), QStringLiteral("b")};
    EXPECT_EQ(fillFormat(QStringLiteral("x %@ y %@"), args), QStringLiteral("x a%@ y b"));
    // %n$@ takes the nth argument from 1, whatever its place in the format.
    EXPECT_EQ(fillFormat(QStringLiteral("%2$@-%1$@"), args), QStringLiteral("b-a%@"));
    EXPECT_EQ(fillFormat(QStringLiteral("100%% %@"), args), QStringLiteral("100% a%@"));
    // A third %@ with only two arguments becomes empty rather than failing.
    EXPECT_EQ(fillFormat(QStringLiteral("%@ %@ %@"), args), QStringLiteral("a%@ b "));
    // A % not followed by @, %% or a digit-$-@ form is kept as literal text.
    EXPECT_EQ(fillFormat(QStringLiteral("50% off %"), args), QStringLiteral("50% off %"));
    // A position past the argument list yields an empty string.
    EXPECT_EQ(fillFormat(QStringLiteral("%9$@!"), args), QStringLiteral("!"));
}

} // namespace
