/*
 * Checks how OutboundPlan splits a model reply into leftover text and a plan, when it counts a
 * plan as complete, how it reads and writes its JSON, and how it renders a task briefing.
 * Extraction is driven by a table of replies, each naming the text and plan it must give. The two
 * linear matchers that extraction uses are held against two regular expressions over thousands of
 * random replies. Long replies made only of unclosed openings put a bound on the time taken. The
 * JSON tests decode every field, reject any value of the wrong kind, and round-trip what is
 * written.
 */
#include "Models/OutboundPlan.h"

#include "Calls/QtPrinters.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// Sets target on a default plan and nothing else, so it equals what a reply holding only a target
// decodes to.
OutboundPlan planWithTarget(const QString &target)
{
    OutboundPlan plan;
    plan.target = target;
    return plan;
}

// One row of the extraction table: the reply given to extract, the text it must leave, and the
// plan it must find, or nullopt when the reply is to come back as plain text.
struct ExtractionCase {
    const char *name;
    QString reply;
    QString expectedText;
    std::optional<OutboundPlan> expectedPlan;
};

// googletest finds this overload by argument-dependent lookup and prints only the row's name, so a
// failing row is named without dumping its whole reply.
void PrintTo(const ExtractionCase &c, std::ostream *os) { *os << c.name; }

class ExtractionTable : public ::testing::TestWithParam<ExtractionCase> {};

TEST_P(ExtractionTable, SplitsReplyIntoTextAndPlan)
{
    const ExtractionCase &c = GetParam();
    const OutboundPlan::Extraction result = OutboundPlan::extract(c.reply);
    EXPECT_EQ(result.text, c.expectedText);
    EXPECT_EQ(result.plan, c.expectedPlan);
}

// A complete, ready envelope; luigis() builds the plan it must decode to, with only target and
// objective set.
const QString kEnvelope = QStringLiteral(R"({"ready": true, "plan": {"target": "Luigi's", "objective": "Book a table"}})");

OutboundPlan luigis()
{
    OutboundPlan plan = planWithTarget(QStringLiteral("Luigi's"));
    plan.objective = QStringLiteral("Book a table");
    return plan;
}

// Rows are named by index because googletest accepts only letters, digits and underscores in
// names, and these names contain spaces. When a plan is found, the text is the reply before the
// object, trimmed, so the closing fence and anything after it are dropped; otherwise the reply
// comes back untouched. The ready search starts at the reply's first brace and ends at its last,
// so "Use {name} for you: " followed by the envelope gives one span that is not JSON, and no plan;
// the broken fenced object spoils the ready span in the same way.
INSTANTIATE_TEST_SUITE_P(
    Replies, ExtractionTable,
    ::testing::Values(
        ExtractionCase{"whole reply is a ready envelope", kEnvelope, QString(), luigis()},
        ExtractionCase{"envelope not ready stays the message",
                       QStringLiteral(R"({"ready": false, "plan": {"target": "Luigi's"}})"),
                       QStringLiteral(R"({"ready": false, "plan": {"target": "Luigi's"}})"), std::nullopt},
        ExtractionCase{"ready envelope with a blank plan is rejected by every way",
                       QStringLiteral(R"({"ready": true, "plan": {"target": "  ", "context": "x"}})"),
                       QStringLiteral(R"({"ready": true, "plan": {"target": "  ", "context": "x"}})"), std::nullopt},
        ExtractionCase{"fenced block keeps the opening fence in the text",
                       QStringLiteral("Here is the plan.\n```json\n") + kEnvelope
                           + QStringLiteral("\n```\nShall I call now?"),
                       QStringLiteral("Here is the plan.\n```json"), luigis()},
        ExtractionCase{"fenced bare plan", QStringLiteral("Plan:\n```\n{\"target\": \"Dentist\"}\n```"),
                       QStringLiteral("Plan:\n```"), planWithTarget(QStringLiteral("Dentist"))},
        ExtractionCase{"unfenced bare plan is no plan", QStringLiteral("Plan: {\"target\": \"Dentist\"}"),
                       QStringLiteral("Plan: {\"target\": \"Dentist\"}"), std::nullopt},
        ExtractionCase{"capitalised fence tag without ready is no plan",
                       QStringLiteral("```JSON\n{\"target\": \"Dentist\"}\n```"),
                       QStringLiteral("```JSON\n{\"target\": \"Dentist\"}\n```"), std::nullopt},
        ExtractionCase{"capitalised fence tag with ready goes through the third way",
                       QStringLiteral("Ok.\n```JSON\n") + kEnvelope + QStringLiteral("\n```"),
                       QStringLiteral("Ok.\n```JSON"), luigis()},
        ExtractionCase{"other fence tag with ready goes through the third way",
                       QStringLiteral("```js\n") + kEnvelope + QStringLiteral("\n```"), QStringLiteral("```js"),
                       luigis()},
        ExtractionCase{"sentence then unfenced envelope", QStringLiteral("  All set, calling now:  \n") + kEnvelope,
                       QStringLiteral("All set, calling now:"), luigis()},
        ExtractionCase{"stray brace before the ready object spoils it",
                       QStringLiteral("Use {name} for you: ") + kEnvelope,
                       QStringLiteral("Use {name} for you: ") + kEnvelope, std::nullopt},
        ExtractionCase{"quoted true never matches",
                       QStringLiteral(R"(x {"ready": "true", "plan": {"target": "A"}})"),
                       QStringLiteral(R"(x {"ready": "true", "plan": {"target": "A"}})"), std::nullopt},
        ExtractionCase{"capitalised True never matches",
                       QStringLiteral(R"(x {"ready": True, "plan": {"target": "A"}})"),
                       QStringLiteral(R"(x {"ready": True, "plan": {"target": "A"}})"), std::nullopt},
        ExtractionCase{"prose only is returned unstripped", QStringLiteral("  What time suits you?\n"),
                       QStringLiteral("  What time suits you?\n"), std::nullopt},
        ExtractionCase{"needs_user_phone as text fails the plan",
                       QStringLiteral(R"({"ready": true, "plan": {"target": "A", "validation_strategy": {"needs_user_phone": "yes"}}})"),
                       QStringLiteral(R"({"ready": true, "plan": {"target": "A", "validation_strategy": {"needs_user_phone": "yes"}}})"),
                       std::nullopt},
        ExtractionCase{"a broken fenced object also spoils the ready way",
                       QStringLiteral("a ```{not json}``` b ") + kEnvelope,
                       QStringLiteral("a ```{not json}``` b ") + kEnvelope, std::nullopt}),
    [](const ::testing::TestParamInfo<ExtractionCase> &info) { return std::to_string(info.index); });

// Completeness looks at target first and, when it is blank, at objective if present, else at goal,
// so a present but empty objective hides a goal. Only some characters count as blank: space, tab,
// no-break space and ideographic space do, while a newline or U+2028 makes the target count.
TEST(OutboundPlanCompleteness, FollowsTargetThenObjectiveElseGoal)
{
    OutboundPlan spacesTargetWithGoal;
    spacesTargetWithGoal.target = QStringLiteral("   ");
    spacesTargetWithGoal.goal = QStringLiteral("Ask the price");
    EXPECT_TRUE(spacesTargetWithGoal.isMeaningfullyComplete());

    OutboundPlan emptyObjectiveHidesGoal;
    emptyObjectiveHidesGoal.objective = QString();
    emptyObjectiveHidesGoal.goal = QStringLiteral("Ask the price");
    EXPECT_FALSE(emptyObjectiveHidesGoal.isMeaningfullyComplete());

    EXPECT_TRUE(planWithTarget(QStringLiteral("\n")).isMeaningfullyComplete());
    EXPECT_FALSE(planWithTarget(QStringLiteral(" \t ")).isMeaningfullyComplete());
    EXPECT_FALSE(planWithTarget(QStringLiteral("\u3000\u00a0 ")).isMeaningfullyComplete());
    EXPECT_TRUE(planWithTarget(QStringLiteral("\u3000\u2028")).isMeaningfullyComplete());
    EXPECT_FALSE(OutboundPlan().isMeaningfullyComplete());
}

// Decoding keeps integers apart from doubles, so 2 and 2.0 are unequal. It turns a null field into
// an absent optional, accepts an empty contingency object and ignores unknown keys. Writing then
// leaves out everything absent: unknown_key and the null preferred_evidence do not come back, a
// default plan writes an empty object, and decoding the written object gives the same plan.
TEST(OutboundPlanJson, DecodesEveryFieldAndWritesOnlyPresentOnes)
{
    const QByteArray text = R"({
        "target": "Clinic", "objective": "Move the appointment", "goal": "g", "context": "c", "language": "de",
        "phone_hint": "+49", "bow_out_phrase": "Thanks, bye", "unknown_key": 5,
        "strategy": {"opening": "Hi", "info_to_collect": ["date", "time"],
                     "info_already_known": {"n": 2, "ok": true, "none": null, "f": 2.5, "s": "x", "a": [1, "b"], "o": {"k": false}},
                     "contingencies": [{"trigger": "busy", "try_first": "wait"}, {}],
                     "success_criteria": "new date"},
        "validation_strategy": {"type": "t", "needs_user_phone": true, "user_phone_purpose": "p",
                                "minimum_evidence": "m", "preferred_evidence": null}
    })";
    const auto plan = OutboundPlan::fromJson(QJsonDocument::fromJson(text).object());
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->phoneHint, QStringLiteral("+49"));
    ASSERT_TRUE(plan->strategy && plan->strategy->infoAlreadyKnown);
    const auto &known = *plan->strategy->infoAlreadyKnown;
    EXPECT_EQ(known.at(QStringLiteral("n")), JSONValue::fromInt(2));
    EXPECT_NE(known.at(QStringLiteral("n")), JSONValue::fromDouble(2.0));
    EXPECT_EQ(known.at(QStringLiteral("ok")), JSONValue::fromBool(true));
    EXPECT_EQ(known.at(QStringLiteral("none")), JSONValue::null());
    EXPECT_EQ(known.at(QStringLiteral("f")), JSONValue::fromDouble(2.5));
    EXPECT_EQ(known.at(QStringLiteral("a")).kind(), JSONValue::Kind::Array);
    EXPECT_EQ(plan->strategy->contingencies->size(), 2);
    EXPECT_EQ(plan->validationStrategy->needsUserPhone, true);
    EXPECT_FALSE(plan->validationStrategy->preferredEvidence);

    const QJsonObject written = plan->toJson();
    EXPECT_FALSE(written.contains(QStringLiteral("unknown_key")));
    EXPECT_FALSE(written.value(QStringLiteral("validation_strategy")).toObject().contains(QStringLiteral("preferred_evidence")));
    EXPECT_EQ(OutboundPlan::fromJson(written), plan);
    EXPECT_EQ(OutboundPlan().toJson(), QJsonObject());
}

// Each input holds one value of the wrong JSON kind, even the string "true" where a bool belongs
// or one number in a list of strings. Each must make fromJson return no plan at all rather than
// skip the bad field; the input is printed with any failure.
TEST(OutboundPlanJson, WrongKindsFailTheWholePlan)
{
    for (const char *text : {R"({"target": 5})", R"({"strategy": {"info_to_collect": "date"}})",
                             R"({"strategy": {"info_to_collect": ["a", 1]}})", R"({"strategy": {"contingencies": {}}})",
                             R"({"strategy": {"contingencies": [{"trigger": 1}]}})",
                             R"({"validation_strategy": {"needs_user_phone": "true"}})", R"({"strategy": []})"}) {
        EXPECT_FALSE(OutboundPlan::fromJson(QJsonDocument::fromJson(text).object())) << text;
    }
}

// Lines come in a fixed order with no trailing newline. The collect list is written as a JSON
// array, contingencies are numbered from 1, and one with no fallback of its own gets
// IF_STILL_STUCK: bow_out.
TEST(OutboundPlanBriefing, WorkedExample)
{
    OutboundPlan plan;
    plan.objective = QStringLiteral("Book a table");
    OutboundPlan::Strategy strategy;
    strategy.opening = QStringLiteral("Hello");
    strategy.infoToCollect = QList<QString>{QStringLiteral("name")};
    OutboundPlan::Contingency contingency;
    contingency.trigger = QStringLiteral("Fully booked");
    contingency.tryFirst = QStringLiteral("Ask for 8 pm");
    strategy.contingencies = QList<OutboundPlan::Contingency>{contingency};
    strategy.successCriteria = QStringLiteral("Confirmed");
    plan.strategy = strategy;

    EXPECT_EQ(plan.toTaskBriefing(), QStringLiteral("OBJECTIVE: Book a table\n"
                                                    "OPENING: Hello\n"
                                                    "COLLECT: [\"name\"]\n"
                                                    "CONTINGENCIES:\n"
                                                    "  1. TRIGGER: Fully booked\n"
                                                    "     TRY_FIRST: Ask for 8 pm\n"
                                                    "     IF_STILL_STUCK: bow_out\n"
                                                    "SUCCESS WHEN: Confirmed"));
}

TEST(OutboundPlanBriefing, AllAbsentPlanGivesTheDefaultText)
{
    const QString expected = QStringLiteral("CONTINGENCIES:\n  (none specified \u2014 any push-back \u2192 bow_out)");
    // 63 bytes: 57 ASCII characters plus the em dash and the arrow at three UTF-8 bytes each,
    // which pins those two characters.
    EXPECT_EQ(expected.toUtf8().size(), 63);
    EXPECT_EQ(OutboundPlan().toTaskBriefing(), expected);

    // An empty contingency list counts as none and gives the same text as an absent strategy.
    OutboundPlan emptyList;
    emptyList.strategy = OutboundPlan::Strategy{};
    emptyList.strategy->contingencies = QList<OutboundPlan::Contingency>{};
    EXPECT_EQ(emptyList.toTaskBriefing(), expected);
}

// A present but empty objective still gets its line and hides the goal, while an empty context and
// an empty collect list get no line, and target and language are never briefed. A contingency with
// every field absent still gets its three lines, with empty values and the bow_out fallback, and
// the bow-out phrase comes last.
TEST(OutboundPlanBriefing, PresenceRulesPerLine)
{
    OutboundPlan plan;
    plan.objective = QString();
    plan.goal = QStringLiteral("ignored while objective is present");
    plan.context = QString();
    plan.bowOutPhrase = QStringLiteral("Bye");
    plan.target = QStringLiteral("not briefed");
    plan.language = QStringLiteral("en");
    plan.strategy = OutboundPlan::Strategy{};
    plan.strategy->infoToCollect = QList<QString>{};
    plan.strategy->infoAlreadyKnown = std::map<QString, JSONValue>{
        {QStringLiteral("n"), JSONValue::fromInt(2)},
        {QStringLiteral("ok"), JSONValue::fromBool(true)},
        {QStringLiteral("none"), JSONValue::null()}};
    plan.strategy->contingencies = QList<OutboundPlan::Contingency>{OutboundPlan::Contingency{}};

    const QStringList lines = plan.toTaskBriefing().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 7) << plan.toTaskBriefing().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("OBJECTIVE: "));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("KNOWN: ")));
    // mid(7) skips "KNOWN: "; the rest is compared as a parsed object, so key order and spacing
    // are free, while ints, bools and null must come through as such.
    EXPECT_EQ(QJsonDocument::fromJson(lines[1].mid(7).toUtf8()).object(),
              (QJsonObject{{QStringLiteral("n"), 2}, {QStringLiteral("ok"), true}, {QStringLiteral("none"), QJsonValue::Null}}));
    EXPECT_EQ(lines[2], QStringLiteral("CONTINGENCIES:"));
    EXPECT_EQ(lines[3], QStringLiteral("  1. TRIGGER: "));
    EXPECT_EQ(lines[4], QStringLiteral("     TRY_FIRST: "));
    EXPECT_EQ(lines[5], QStringLiteral("     IF_STILL_STUCK: bow_out"));
    EXPECT_EQ(lines[6], QStringLiteral("BOW_OUT_PHRASE: Bye"));

    OutboundPlan goalOnly;
    goalOnly.goal = QStringLiteral("Ask");
    goalOnly.context = QStringLiteral("Regular customer");
    // With objective absent, the goal fills the OBJECTIVE line and a non-empty context follows it.
    EXPECT_TRUE(goalOnly.toTaskBriefing().startsWith(QStringLiteral("OBJECTIVE: Ask\nCONTEXT: Regular customer\n")));
}

// The linear matchers must find exactly what the two regular expressions find.
TEST(OutboundPlanPatterns, AgreeWithTheRegularExpressions)
{
    // The lazy body makes the fenced pattern end at the first closing brace followed only by
    // whitespace and a closing fence. The ready pattern is lazy up to the first "ready": true and
    // greedy after it, so its match ends at the reply's last closing brace.
    const QRegularExpression fenced(QStringLiteral("```(?:json)?\\s*(\\{[\\s\\S]*?\\})\\s*```"));
    const QRegularExpression ready(QStringLiteral("\\{[\\s\\S]*?\"ready\"\\s*:\\s*true[\\s\\S]*\\}"));
    ASSERT_TRUE(fenced.isValid() && ready.isValid());
    // Pieces are the tokens the two patterns turn on, plus a lone backtick, an uppercase JSON and
    // a filler x, so random joins give both near misses and matches.
    const QStringList pieces{QStringLiteral("```"), QStringLiteral("`"),     QStringLiteral("json"),
                             QStringLiteral("{"),   QStringLiteral("}"),     QStringLiteral(" "),
                             QStringLiteral("\n"),  QStringLiteral("\"ready\""), QStringLiteral(":"),
                             QStringLiteral("true"), QStringLiteral("x"),    QStringLiteral("JSON")};
    // A fixed seed makes every run try the same 20000 replies, so a failure can be repeated.
    QRandomGenerator random(20240601);
    for (int round = 0; round < 20000; ++round) {
        QString reply;
        // bounded's upper end is exclusive, so each reply joins 1 to 13 pieces.
        const int count = int(random.bounded(1, 14));
        for (int i = 0; i < count; ++i)
            reply += pieces.at(int(random.bounded(pieces.size())));

        const QRegularExpressionMatch f = fenced.match(reply);
        const auto fencedRange = OutboundPlan::findFencedObject(reply);
        // ASSERT stops at the first disagreement and prints the reply behind it; offsets are
        // compared only when both sides found a match.
        ASSERT_EQ(f.hasMatch(), fencedRange.has_value()) << reply.toStdString();
        if (f.hasMatch()) {
            // Group 1 is the object without its fences, which is the span findFencedObject's range
            // must cover.
            EXPECT_EQ(f.capturedStart(1), fencedRange->start) << reply.toStdString();
            EXPECT_EQ(f.capturedLength(1), fencedRange->length) << reply.toStdString();
        }

        const QRegularExpressionMatch r = ready.match(reply);
        const auto readyRange = OutboundPlan::findReadyObject(reply);
        ASSERT_EQ(r.hasMatch(), readyRange.has_value()) << reply.toStdString();
        if (r.hasMatch()) {
            // For the ready pattern the whole match is the object, so group 0 is compared.
            EXPECT_EQ(r.capturedStart(0), readyRange->start) << reply.toStdString();
            EXPECT_EQ(r.capturedLength(0), readyRange->length) << reply.toStdString();
        }
    }
}

TEST(OutboundPlanPatterns, LargeRepliesStayFast)
{
    // Openings without an ending: a backtracking search rescans the rest from every one of them.
    const QString fences = QStringLiteral("```{ ").repeated(200000);
    // This reply does end with a brace, but no "ready" is followed by a colon and true, so none of
    // the 200000 openings leads to a match.
    const QString braces = QStringLiteral("{\"ready\" ").repeated(200000) + QStringLiteral("}");
    QElapsedTimer timer;
    timer.start();
    const auto first = OutboundPlan::extract(fences);
    const auto second = OutboundPlan::extract(braces);
    // The two replies, one million and 1.8 million characters long, must be handled together
    // within three seconds.
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_FALSE(first.plan);
    // With no plan found, the million-character reply comes back unchanged as its text.
    EXPECT_EQ(first.text, fences);
    EXPECT_FALSE(second.plan);
}

} // namespace
