// Captions: the partial results of each party fold into one open caption until it is done, and the
// list stays in order of time.
#include "Core/CaptionMerger.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

namespace {

// Fixed clock passed to every apply call; any case whose message has no usable "at" expects its
// caption's time to equal this value.
constexpr std::int64_t kNow = 1'800'000'000'000;

// A text that is not a JSON object parses to an empty QJsonObject, so a malformed case reaches the
// merger as a message with no fields rather than failing here.
QJsonObject message(const char *jsonText)
{
    return QJsonDocument::fromJson(QByteArray(jsonText)).object();
}

// One caption as a case wants it; an empty translation optional means the caption must have no
// translation at all, which is checked separately from an empty string.
struct Expected {
    const char *role;
    const char *original;
    std::optional<const char *> translation;
    bool interim;
    bool done;
    std::int64_t at;
};

// The name becomes the gtest parameter name through the lambda at the end of the instantiation, so
// each must be unique and a valid test-name identifier.
struct MergeCase {
    const char *name;
    std::vector<const char *> messages;
    std::vector<Expected> captions;
};

class CaptionMergeTable : public ::testing::TestWithParam<MergeCase> {};

// The messages of a case are applied in order to one list with the same clock, then the list is
// compared caption by caption in position.
TEST_P(CaptionMergeTable, FoldsMessagesIntoCaptions)
{
    const MergeCase &c = GetParam();
    QList<TranslationCaption> captions;
    for (const char *m : c.messages)
        CaptionMerger::apply(captions, message(m), kNow);
    // ASSERT stops the test on a count mismatch before the loop indexes past either list.
    ASSERT_EQ(size_t(captions.size()), c.captions.size());
    for (size_t i = 0; i < c.captions.size(); ++i) {
        const TranslationCaption &got = captions.at(qsizetype(i));
        const Expected &want = c.captions[i];
        // Tags every failure below with the caption index, since one case checks several captions.
        SCOPED_TRACE(i);
        EXPECT_EQ(captionRoleString(got.role), QString::fromUtf8(want.role));
        EXPECT_EQ(got.original, QString::fromUtf8(want.original));
        if (want.translation)
            EXPECT_EQ(got.translation, std::optional<QString>(QString::fromUtf8(*want.translation)));
        else
            EXPECT_EQ(got.translation, std::nullopt);
        EXPECT_EQ(got.interim, want.interim);
        EXPECT_EQ(got.done, want.done);
        EXPECT_EQ(got.at, want.at);
        // Every caption, whether appended or updated, must carry a non-null id.
        EXPECT_FALSE(got.id.isNull());
    }
}

// Worked example: in the first case three user messages at 100, 200 and 300 fold into one caption
// that keeps "at" 100 from the first, takes text and translation from the last, and ends with
// interim false and done true; in the ordering case the "at" 100 caption goes before the 500 one,
// and a second 500 lands after the existing 500.
INSTANTIATE_TEST_SUITE_P(
    Captions, CaptionMergeTable,
    ::testing::Values(
        MergeCase{"twoInterimsThenDoneMakeOne",
                  {R"({"role":"user","original":"你","interim":true,"at":100})",
                   R"({"role":"user","original":"你好","interim":true,"at":200})",
                   R"({"role":"user","original":"你好吗","translation":"How are you","done":true,"at":300})"},
                  {{"user", "你好吗", "How are you", false, true, 100}}},
        MergeCase{"emptyOriginalAndTranslationKeepTheOldOnes",
                  {R"({"role":"target","original":"สวัสดี","translation":"你好","at":5})",
                   R"({"role":"target","original":"","translation":"","interim":true})"},
                  {{"target", "สวัสดี", "你好", true, false, 5}}},
        MergeCase{"rolesAreUpdatedIndependently",
                  {R"({"role":"user","original":"a","at":10})", R"({"role":"target","original":"b","at":20})",
                   R"({"role":"user","original":"a2"})", R"({"role":"target","original":"b2","done":true})",
                   R"({"role":"user","original":"a3","done":true})"},
                  {{"user", "a3", std::nullopt, false, true, 10}, {"target", "b2", std::nullopt, false, true, 20}}},
        MergeCase{"aMessageAfterDoneAppendsEvenWhenDone",
                  {R"({"role":"user","original":"one","done":true,"at":10})",
                   R"({"role":"user","original":"two","done":true,"at":20})"},
                  {{"user", "one", std::nullopt, false, true, 10}, {"user", "two", std::nullopt, false, true, 20}}},
        MergeCase{"anEarlierCaptionGoesFirstAndAnEqualOneAfter",
                  {R"({"role":"user","original":"late","done":true,"at":500})",
                   R"({"role":"target","original":"early","done":true,"at":100})",
                   R"({"role":"user","original":"same","done":true,"at":500})"},
                  {{"target", "early", std::nullopt, false, true, 100},
                   {"user", "late", std::nullopt, false, true, 500},
                   {"user", "same", std::nullopt, false, true, 500}}},
        MergeCase{"noAtTakesTheLocalClock", {R"({"role":"target","original":"x"})"},
                  {{"target", "x", std::nullopt, false, false, kNow}}},
        MergeCase{"wrongTypesReadAsAbsent",
                  {R"({"role":"user","original":7,"translation":false,"interim":"true","done":"true","at":"12"})"},
                  {{"user", "", std::nullopt, false, false, kNow}}},
        MergeCase{"aFractionalAtIsCut", {R"({"role":"user","original":"x","at":1234.99})"},
                  {{"user", "x", std::nullopt, false, false, 1234}}},
        MergeCase{"anAtBeyondTheRangeSaturates",
                  {R"({"role":"user","original":"big","done":true,"at":1e300})",
                   R"({"role":"target","original":"small","done":true,"at":-1e300})"},
                  {{"target", "small", std::nullopt, false, true, std::numeric_limits<std::int64_t>::min()},
                   {"user", "big", std::nullopt, false, true, std::numeric_limits<std::int64_t>::max()}}},
        MergeCase{"aBadRoleIsDropped",
                  {R"({"original":"no role"})", R"({"role":"agent","original":"x"})", R"({"role":1})",
                   R"({"role":"USER","original":"x"})"},
                  {}}),
    [](const ::testing::TestParamInfo<MergeCase> &info) { return std::string(info.param.name); });

// Result reports where the caption landed: the first append is at index 0, and an earlier caption
// (100 before 200) is also inserted at 0, pushing the user caption to index 1.
TEST(CaptionMergerTest, ReportsWhereTheCaptionStands)
{
    QList<TranslationCaption> captions;
    auto first = CaptionMerger::apply(captions, message(R"({"role":"user","original":"a","at":200})"), kNow);
    EXPECT_EQ(first.kind, CaptionMerger::Result::Kind::appended);
    EXPECT_EQ(first.index, 0);
    auto earlier = CaptionMerger::apply(captions, message(R"({"role":"target","original":"b","at":100})"), kNow);
    EXPECT_EQ(earlier.kind, CaptionMerger::Result::Kind::appended);
    EXPECT_EQ(earlier.index, 0);
    // The id is captured before the update to check that an update keeps the caption's identity
    // instead of replacing it.
    const QUuid userId = captions.at(1).id;
    auto update = CaptionMerger::apply(captions, message(R"({"role":"user","original":"a2"})"), kNow);
    EXPECT_EQ(update.kind, CaptionMerger::Result::Kind::updated);
    EXPECT_EQ(update.index, 1);
    EXPECT_EQ(captions.at(1).id, userId);
    // An unknown role leaves the list unchanged and reports dropped instead of an index.
    auto dropped = CaptionMerger::apply(captions, message(R"({"role":"nobody"})"), kNow);
    EXPECT_EQ(dropped.kind, CaptionMerger::Result::Kind::dropped);
}

} // namespace
