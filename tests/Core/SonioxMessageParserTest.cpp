/*
 * Tests how SonioxMessageParser turns one JSON message of tokens into transcription results. Final
 * tokens are joined into one final result only when their largest end_ms passes the last one
 * delivered, and non-final tokens are joined into one partial. The translation_status of each
 * token, together with translate mode, decides which tokens count at all. The two helpers build
 * messages by plain concatenation, so token text must already be JSON-escaped; that is why tests
 * write sequences like \\n. DebugLogCapture checks the EMIT and SKIPPED lines that record each
 * decision.
 */
#include "Core/SonioxMessageParser.h"

#include "support/DebugLogCapture.h"

#include <gtest/gtest.h>

using testing_support::DebugLogCapture;
using R = TranscriptionResult;

namespace {
// Builds one token object. end_ms and translation_status are added only when given, so a token can
// lack either field, and the text is pasted in without escaping.
QByteArray token(const char *text, bool isFinal, std::optional<int> endMs = std::nullopt, const char *status = nullptr)
{
    QByteArray out = QByteArray("{\"text\":\"") + text + "\",\"is_final\":" + (isFinal ? "true" : "false");
    if (endMs)
        out += ",\"end_ms\":" + QByteArray::number(*endMs);
    if (status)
        out += QByteArray(",\"translation_status\":\"") + status + "\"";
    return out + "}";
}
// Puts the tokens into a tokens array with a comma between each; an empty list gives an empty
// array.
QByteArray message(std::initializer_list<QByteArray> tokens)
{
    QByteArray out = "{\"tokens\":[";
    bool first = true;
    for (const QByteArray &t : tokens) {
        if (!first)
            out += ",";
        out += t;
        first = false;
    }
    return out + "]}";
}
} // namespace

TEST(SonioxMessageParserTest, FinalsOnceThenPartials)
{
    SonioxMessageParser parser;
    DebugLogCapture log;

    // Both finals carry an end_ms, and the highest, 520, is above the starting mark 0, so they
    // merge into one final "Hello" ahead of the partial.
    auto results = parser.parse(message({token("Hel", true, 400), token("lo", true, 520), token(" wor", false)}));
    EXPECT_EQ(results, (std::vector<R>{R::final_("Hello"), R::partial(" wor")}));
    EXPECT_EQ(parser.lastFinalEndMs(), 520);

    // This message repeats the final ending at 520, which is not above the mark, so it is dropped
    // as already delivered while its partial still comes through.
    results = parser.parse(message({token("lo", true, 520), token(" world", false)}));
    EXPECT_EQ(results, (std::vector<R>{R::partial(" world")}));
    EXPECT_EQ(parser.lastFinalEndMs(), 520);

    results = parser.parse(message({token(" world", true, 900), token("!", true, 950)}));
    EXPECT_EQ(results, (std::vector<R>{R::final_(" world!")}));
    EXPECT_EQ(parser.lastFinalEndMs(), 950);

    EXPECT_EQ(log.messages(), (QStringList{"EMIT endMs 0→520 len=5: Hello",
                                           "SKIPPED finals: maxEndMs=520 <= lastFinal=520",
                                           "EMIT endMs 520→950 len=7:  world!"}));
}

TEST(SonioxMessageParserTest, AFinalWithoutEndIsNeverDeliveredOutsideTranslateMode)
{
    SonioxMessageParser parser;
    DebugLogCapture log;
    // With no end_ms the largest end counts as 0, not above the starting mark 0, so the final is
    // skipped.
    EXPECT_TRUE(parser.parse(message({token("x", true)})).empty());
    EXPECT_EQ(log.messages(), QStringList{"SKIPPED finals: maxEndMs=0 <= lastFinal=0"});
}

TEST(SonioxMessageParserTest, MarkersAreSkippedButLineBreaksAreNotTrimmed)
{
    SonioxMessageParser parser;
    // Markers such as <end> and <fin> padded with spaces, a tab or a no-break space are dropped,
    // and a skipped final leaves the mark at 0.
    EXPECT_TRUE(parser.parse(message({token(" <end> ", true, 100), token("\\t<fin>\\u00a0", false)})).empty());
    EXPECT_EQ(parser.lastFinalEndMs(), 0);
    // A line break is not horizontal space: this token is text.
    EXPECT_EQ(parser.parse(message({token("<end>\\n", false)})), (std::vector<R>{R::partial("<end>\n")}));
    EXPECT_EQ(parser.parse(message({token("a < b", false)})), (std::vector<R>{R::partial("a < b")}));
}

TEST(SonioxMessageParserTest, TranslationStatusDecidesWhatCounts)
{
    struct Case {
        bool translateMode;
        std::vector<R> expected;
        qint64 lastFinal;
    };
    const QByteArray msg = message({token("orig", true, 300, "original"), token("none", true, 300),
                                    token("tr", true, 300, "translation"), token(" p-orig", false, {}, "original"),
                                    token(" p-none", false), token(" p-tr", false, {}, "translation")});
    // Outside translate mode, tokens marked original are left out while unmarked and translation
    // tokens count, moving the mark to 300. In translate mode only translation tokens count, and
    // the mark is not moved.
    const Case cases[] = {
        {false, {R::final_("nonetr"), R::partial(" p-none p-tr")}, 300},
        {true, {R::final_("tr"), R::partial(" p-tr")}, 0},
    };
    for (const Case &c : cases) {
        SonioxMessageParser parser(c.translateMode);
        EXPECT_EQ(parser.parse(msg), c.expected) << c.translateMode;
        EXPECT_EQ(parser.lastFinalEndMs(), c.lastFinal);
    }
}

TEST(SonioxMessageParserTest, TranslateModeDeliversEveryTranslatedFinal)
{
    SonioxMessageParser parser(true);
    const QByteArray msg = message({token("Hola", true, 100, "translation")});
    EXPECT_EQ(parser.parse(msg), (std::vector<R>{R::final_("Hola")}));
    EXPECT_EQ(parser.parse(msg), (std::vector<R>{R::final_("Hola")})); // no end-time de-duplication
    EXPECT_EQ(parser.parse(message({token("sin fin", true, {}, "translation")})),
              (std::vector<R>{R::final_("sin fin")}));
    EXPECT_EQ(parser.lastFinalEndMs(), 0);
}

TEST(SonioxMessageParserTest, UnreadableOrEmptyMessagesYieldNothingAndLogNothing)
{
    SonioxMessageParser parser;
    DebugLogCapture log;
    // Besides empty or token-less input, an error message and a finished notice, a final whose
    // end_ms is a string also yields nothing. That final is rejected outright, since a final
    // without a usable end would have logged a SKIPPED line.
    for (const char *text : {"", "{}", R"({"tokens":[]})", R"({"error_code":503,"error_message":"x"})",
                             R"({"tokens":[{"text":"a","is_final":true,"end_ms":"9"}]})", R"({"finished":true})"})
        EXPECT_TRUE(parser.parse(text).empty()) << text;
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST(SonioxMessageParserTest, TheEmitLineCountsAndCutsUserPerceivedCharacters)
{
    SonioxMessageParser parser;
    DebugLogCapture log;
    // 32 characters, the first an emoji with a skin-tone modifier (four UTF-16 units).
    QString text = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD") + QString(31, QLatin1Char('a'));
    const QByteArray msg = message({token(text.toUtf8().constData(), true, 10)});
    const auto results = parser.parse(msg);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].text, text);
    // len counts 32 user-perceived characters, and the logged text is cut to 30 of them: the emoji
    // (four UTF-16 units, hence left(4)) plus 29 letters.
    EXPECT_EQ(log.messages(),
              QStringList{QStringLiteral("EMIT endMs 0→10 len=32: ") + text.left(4) + QString(29, QLatin1Char('a'))});
}
