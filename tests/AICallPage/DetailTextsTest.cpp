// What the task detail shows, from a task and a clock: durations, the status row's labels, the
// members of each status's body, and the transcript's translations, modes and copy text.
#include "AICallPage/AICallPageSupport.h"
#include "UI/Main/Pages/AIOutbound/RelativeFormatter.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"
#include "Utilities/L10n.h"

#include <limits>

namespace ai_call_page {
namespace {

using namespace TaskDetailTexts;
using Speaker = OutboundTask::Speaker;

TEST(DetailTexts, FormatDuration)
{
    // Each pair is seconds and the expected text. 59.9 gives 0:59, so the fraction is cut, not
    // rounded. 3725 gives 62:05, so minutes do not roll over into hours. NaN reads as zero, and a
    // negative time keeps its sign before the minutes. Infinity yields 153722867280912930:07,
    // which is 9223372036854775807 seconds (the largest signed 64-bit integer) split as
    // 153722867280912930 × 60 + 7.
    const QList<std::pair<double, const char *>> cases{
        {0, "0:00"},
        {59.9, "0:59"},
        {61, "1:01"},
        {3725, "62:05"},
        {std::nan(""), "0:00"},
        {-5, "-0:05"},
        {std::numeric_limits<double>::infinity(), "153722867280912930:07"},
    };
    // The streamed seconds name the failing case in the test output.
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(formatDuration(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(DetailTexts, ElapsedAndScheduleLabels)
{
    OutboundTask task = makeTask(QStringLiteral("t"), Status::calling);
    // A calling task without a dial time gets no label.
    EXPECT_EQ(elapsedLabel(task, kNow), std::nullopt);
    // Dialled 125 seconds ago: 125 = 2 × 60 + 5, hence 2:05 after the dialing text.
    task.calledAt = kNow.addingSeconds(-125);
    auto label = elapsedLabel(task, kNow);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->symbol, QStringLiteral("phone.arrow.up.right"));
    EXPECT_EQ(label->text, L("拨号中") + QStringLiteral(" · 2:05"));
    // Once answered, the time counts from the answer, however old the dial.
    task.calledAt = kNow.addingSeconds(-4000);
    // connectedAt takes over from calledAt: the label counts 5 seconds since the answer, not 4000
    // since the dial.
    task.connectedAt = kNow.addingSeconds(-5);
    label = elapsedLabel(task, kNow);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->symbol, QStringLiteral("stopwatch"));
    EXPECT_EQ(label->text, L("通话中") + QStringLiteral(" · 0:05"));
    // An ended task gets no elapsed label even with both times set.
    task.status = Status::done;
    EXPECT_EQ(elapsedLabel(task, kNow), std::nullopt);

    // The identity lookup makes the formatter return its keys, so the expected text shows
    // relative.past.min instead of translated words.
    const RelativeFormatter relative([](const QString &key) { return key; });
    OutboundTask pending = makeTask(QStringLiteral("p"), Status::pending);
    // A pending task without a scheduled time has no schedule label.
    EXPECT_EQ(scheduleLabel(pending, kNow, relative), std::nullopt);
    pending.scheduledAt = kNow.addingSeconds(-600); // a time already passed still shows
    const auto schedule = scheduleLabel(pending, kNow, relative);
    ASSERT_TRUE(schedule);
    EXPECT_EQ(schedule->symbol, QStringLiteral("clock"));
    EXPECT_EQ(schedule->text, L("等待通话") + QStringLiteral(" relative.past.min"));
}

TEST(DetailTexts, BodyMembersPerStatus)
{
    using M = Member;
    // One row per status and content combination; a status appears twice when turns or extras
    // change what is shown.
    struct Case {
        Status status;
        bool turns;
        bool extras; // collected information, an audit and decision options
        QList<Member> members;
    };
    // Read across the rows: pending shows only its plan card whatever it holds. A call in progress
    // adds the transcript only once it has turns, while every ended status lists the transcript
    // even when empty. Done adds collected info and audit but no options. Partial gets the audit
    // without the collected info, and failed and cancelled show neither. Needs-decision shows
    // waiting until options exist, then options in its place.
    const QList<Case> cases{
        {Status::pending, true, true, {M::planCard}},
        {Status::calling, false, false, {M::liveProgress}},
        {Status::calling, true, false, {M::liveProgress, M::transcript}},
        {Status::done, false, false, {M::successBanner, M::taskBrief, M::summary, M::transcript}},
        {Status::done, true, true, {M::successBanner, M::taskBrief, M::summary, M::collectedInfo, M::audit, M::transcript}},
        {Status::uncertain, false, true, {M::uncertainBanner, M::taskBrief, M::collectedInfo, M::audit, M::transcript}},
        {Status::partial, false, true, {M::partialBanner, M::taskBrief, M::audit, M::transcript}},
        {Status::needsDecision, false, false, {M::briefing, M::waiting}},
        {Status::needsDecision, true, true, {M::briefing, M::options, M::transcript}},
        {Status::failed, false, true, {M::errorBanner, M::taskBrief, M::transcript}},
        {Status::cancelled, false, true, {M::cancelledLabel, M::taskBrief, M::transcript}},
    };
    for (const Case &c : cases) {
        OutboundTask task = makeTask(QStringLiteral("t"), c.status);
        // One AI turn is enough to count as having a transcript.
        if (c.turns)
            task.transcript << turn(Speaker::ai, QStringLiteral("Hallo"));
        if (c.extras) {
            task.collectedInfo << OutboundTask::InfoField{QStringLiteral("Date"), QStringLiteral("Monday")};
            // A default-constructed verdict still counts as an audit.
            task.audit = OutboundTask::AuditVerdict{};
            task.decisionOptions = QList<OutboundTask::DecisionOption>{{QStringLiteral("retry"), QStringLiteral("Retry"), {}}};
        }
        // The status text and turn flag tell apart the rows that share a status.
        EXPECT_EQ(bodyMembers(task), c.members) << OutboundTask::statusText(c.status).toStdString() << " turns " << c.turns;
    }
    // An empty list of options is no options.
    OutboundTask waiting = makeTask(QStringLiteral("t"), Status::needsDecision);
    // Options present but empty are treated like none: the body still shows waiting.
    waiting.decisionOptions = QList<OutboundTask::DecisionOption>{};
    EXPECT_EQ(bodyMembers(waiting), (QList<Member>{M::briefing, M::waiting}));

    // The localized title is uppercased and the count follows in parentheses, zero included.
    EXPECT_EQ(transcriptTitle(0), L("通话记录").toUpper() + QStringLiteral(" (0)"));
    EXPECT_EQ(transcriptTitle(12), L("通话记录").toUpper() + QStringLiteral(" (12)"));
}

TEST(DetailTexts, DistinctTranslation)
{
    // Each row is translation, original text and expected result. The translation is trimmed and
    // dropped when absent, empty, blank or equal to the text, and the comparison uses the text as
    // it stands.
    const QList<std::tuple<std::optional<QString>, QString, std::optional<QString>>> cases{
        {std::nullopt, QStringLiteral("A"), std::nullopt},
        {QString(), QStringLiteral("A"), std::nullopt},
        {QStringLiteral("  "), QStringLiteral("A"), std::nullopt},
        {QStringLiteral(" B\n"), QStringLiteral("A"), QStringLiteral("B")},
        {QStringLiteral("A"), QStringLiteral("A"), std::nullopt},
        {QStringLiteral(" A "), QStringLiteral("A"), std::nullopt}, // the same once trimmed
        {QStringLiteral("A"), QStringLiteral(" A"), QStringLiteral("A")}, // the text is not trimmed
    };
    for (const auto &[translation, text, distinct] : cases) {
        // The turn helper takes the translation as an optional third argument.
        const OutboundTask::Turn t = turn(Speaker::callee, text, translation);
        EXPECT_EQ(distinctTranslation(t), distinct) << translation.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(DetailTexts, CopyTextOfTheExampleInEveryMode)
{
    // One AI turn with a translation and one callee turn without.
    const QList<OutboundTask::Turn> turns{turn(Speaker::ai, QStringLiteral("A"), QStringLiteral("B")),
                                          turn(Speaker::callee, QStringLiteral("C"))};
    // With the identity lookup, the speaker labels come out as their keys.
    const Lookup itself = [](const QString &key) { return key; };
    // In bilingual mode the translation follows on its own line, indented six spaces. Lines are
    // joined by newlines, with none at the end.
    EXPECT_EQ(formatTranscriptForCopy(turns, TranscriptMode::bilingual, itself), QStringLiteral("AI: A\n      B\n对方: C"));
    EXPECT_EQ(formatTranscriptForCopy(turns, TranscriptMode::originalOnly, itself), QStringLiteral("AI: A\n对方: C"));
    // translatedOnly falls back to the original text for a turn with no translation.
    EXPECT_EQ(formatTranscriptForCopy(turns, TranscriptMode::translatedOnly, itself), QStringLiteral("AI: B\n对方: C"));
    // No turns yield an empty string.
    EXPECT_EQ(formatTranscriptForCopy({}, TranscriptMode::bilingual, itself), QString());
}

TEST(DetailTexts, BubbleLinesPerMode)
{
    // The padded translation is trimmed in the bubble. The plain turn's translation equals its
    // text, so it has no distinct translation.
    const OutboundTask::Turn translated = turn(Speaker::ai, QStringLiteral("A"), QStringLiteral(" B "));
    const OutboundTask::Turn plain = turn(Speaker::callee, QStringLiteral("C"), QStringLiteral("C"));
    struct Case {
        TranscriptMode mode;
        // Held by reference: the two turns above outlive the case list.
        const OutboundTask::Turn &turn;
        std::optional<QString> text;
        std::optional<QString> translation;
    };
    // originalOnly hides the translation and translatedOnly hides the text. A turn without a
    // distinct translation shows its text, with no translation line, in both modes tried.
    const QList<Case> cases{
        {TranscriptMode::bilingual, translated, QStringLiteral("A"), QStringLiteral("B")},
        {TranscriptMode::originalOnly, translated, QStringLiteral("A"), std::nullopt},
        {TranscriptMode::translatedOnly, translated, std::nullopt, QStringLiteral("B")},
        {TranscriptMode::bilingual, plain, QStringLiteral("C"), std::nullopt},
        {TranscriptMode::translatedOnly, plain, QStringLiteral("C"), std::nullopt},
    };
    for (const Case &c : cases) {
        const BubbleLines lines = bubbleLines(c.turn, c.mode);
        // The raw name of the mode labels a failure.
        EXPECT_EQ(lines.text, c.text) << transcriptModeRaw(c.mode).toStdString();
        EXPECT_EQ(lines.translation, c.translation) << transcriptModeRaw(c.mode).toStdString();
    }
}

TEST(DetailTexts, TranscriptModeRawValuesAndOptionSymbols)
{
    // Exactly the three raw names parse.
    EXPECT_EQ(transcriptModeFromRaw(QStringLiteral("bilingual")), TranscriptMode::bilingual);
    EXPECT_EQ(transcriptModeFromRaw(QStringLiteral("originalOnly")), TranscriptMode::originalOnly);
    EXPECT_EQ(transcriptModeFromRaw(QStringLiteral("translatedOnly")), TranscriptMode::translatedOnly);
    // Matching is case-sensitive and untrimmed: capitals, an empty string and a leading space all
    // give nullopt.
    for (const char *raw : {"Bilingual", "", "originalonly", " bilingual"})
        EXPECT_EQ(transcriptModeFromRaw(QString::fromLatin1(raw)), std::nullopt) << raw;

    // Five known option ids have their own symbols. Anything else, including another letter case,
    // a trailing space or an empty id, falls back to circle.fill.
    const QList<std::pair<const char *, const char *>> icons{
        {"provide_callback", "phone.arrow.down.left.fill"}, {"reschedule", "calendar"},
        {"cancel", "xmark.circle.fill"}, {"use_inbound", "phone.connection.fill"},
        {"retry", "arrow.clockwise"}, {"Retry", "circle.fill"}, {"retry ", "circle.fill"}, {"", "circle.fill"},
    };
    for (const auto &[id, symbol] : icons)
        EXPECT_EQ(optionIconName(QString::fromLatin1(id)), QString::fromLatin1(symbol)) << id;
}

} // namespace
} // namespace ai_call_page
