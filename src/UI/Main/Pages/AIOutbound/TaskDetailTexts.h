#pragma once
#include "Models/OutboundTask.h"
#include "Models/ReferenceDate.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

class RelativeFormatter;

// How each turn of a call's transcript is shown and copied.
enum class TranscriptMode { bilingual, originalOnly, translatedOnly };

// What the task detail shows, as plain functions of a task and a clock; the detail's widgets only
// lay these out.
namespace TaskDetailTexts {

using Status = OutboundTask::Status;
using Lookup = std::function<QString(const QString &key)>;

// "62:05": whole minutes (never wrapped into hours), a colon and two-digit seconds, from seconds
// truncated toward zero. NaN reads as 0; a negative length keeps its sign in front.
QString formatDuration(double seconds);

struct SymbolText {
    QString symbol;
    QString text;
};
// "拨号中 · 2:05" from the dial, or "通话中 · 0:05" from the answer; none for a task that is not
// calling or has neither time.
std::optional<SymbolText> elapsedLabel(const OutboundTask &task, ReferenceDate now);
// "等待通话 3 hr. ago"-style label of a pending task's timed dial; none otherwise.
std::optional<SymbolText> scheduleLabel(const OutboundTask &task, ReferenceDate now, const RelativeFormatter &relative);

// The members of a status's body, top to bottom.
enum class Member {
    planCard,
    liveProgress,
    successBanner,
    uncertainBanner,
    partialBanner,
    errorBanner,
    cancelledLabel,
    taskBrief,
    summary,
    collectedInfo,
    audit,
    briefing,
    options,
    waiting,
    transcript,
};
QList<Member> bodyMembers(const OutboundTask &task);
// A stable name for a member ("transcript", "taskBrief"), for object names and placeholders.
QString memberName(Member member);

// The transcript card's title: "通话记录 (12)", the word looked up and upper-cased.
QString transcriptTitle(qsizetype turns);

// Upper-casing of card and section titles: Unicode's default mapping, whatever the locale.
QString upperCased(const QString &text);

// The translation of a turn when it adds something: trimmed, not empty and not the text itself.
std::optional<QString> distinctTranslation(const OutboundTask::Turn &turn);
bool anyDistinctTranslation(const QList<OutboundTask::Turn> &turns);

QString transcriptModeRaw(TranscriptMode mode);
// Exactly "bilingual", "originalOnly" or "translatedOnly"; anything else is no mode.
std::optional<TranscriptMode> transcriptModeFromRaw(const QString &raw);
QString transcriptModeLabelKey(TranscriptMode mode);

// The text and translation lines of a bubble in a mode (either may be absent, never both).
struct BubbleLines {
    std::optional<QString> text;
    std::optional<QString> translation;
};
BubbleLines bubbleLines(const OutboundTask::Turn &turn, TranscriptMode mode);

// The whole conversation as the copy button puts it on the clipboard.
QString formatTranscriptForCopy(const QList<OutboundTask::Turn> &turns, TranscriptMode mode, const Lookup &lookup);

// The symbol of a decision option, by its id (exact match).
QString optionIconName(const QString &optionId);

// ---- The bodies' cards: plan and brief rows, the phone row, the outcome cards and the audit.

// One row of the plan card or the brief card; rows without a value are never listed.
struct DetailRow {
    QString labelKey; // looked up by the view
    QString value;
    bool isLast = false; // no divider below it
    bool operator==(const DetailRow &) const = default;
};
// Target, objective (or goal), language code upper-cased, remarks; only remarks are last.
QList<DetailRow> planRows(const OutboundTask &task);
// Target (or the task's title), objective, language name, dial time, call length; none last.
QList<DetailRow> briefRows(const OutboundTask &task, const QLocale &locale);
// "en" → the text of "英语"; a code outside the table comes back upper-cased; none for none.
std::optional<QString> localizedLanguageName(const std::optional<QString> &code);
// A date in the language's pattern of the string tables ("MMM d, yyyy", "yyyy年M月d日") and the
// locale's short time.
QString dialTimeText(const QDateTime &moment, const QLocale &locale);

// What the phone field keeps of a typed text: decimal digits of any script as ASCII digits, and
// "+" only in front. Everything else goes, other number characters (½, ², Ⅻ) included.
QString filterPhoneInput(const QString &typed);
// The field reads the edited number, or the stored one while nothing is edited.
QString phoneFieldText(const QString &phoneEdit, const QString &stored);
// The redial button shows only for an edited number that differs from the stored one.
bool showsPhoneRedial(const QString &phoneEdit, const QString &stored);

// The live-progress banner's text: the newest turn, or the waiting text before the first one.
QString liveProgressText(const OutboundTask &task);

// The summary card: the translated summary (or the summary) and, when the two differ, the
// original under its language label. None when both are blank.
struct SummaryContent {
    QString main;
    std::optional<QString> original;
    QString sourceLabel;
    bool operator==(const SummaryContent &) const = default;
};
std::optional<SummaryContent> summaryContent(const OutboundTask &task);

// The explanation banners of the uncertain, partial and failed bodies.
enum class Explanation { uncertain, partial, failed };
struct ExplanationLook {
    QString symbol;
    QString headerKey;
    QString fallbackKey;
};
ExplanationLook explanationLook(Explanation kind);
// The translated summary, else the summary, as they are (an empty one stays empty), else the
// status's fixed text.
QString explanationText(const OutboundTask &task, Explanation kind);
// "通话时长：1:15" under the failed banner; none without a duration.
std::optional<QString> failedDurationLine(const OutboundTask &task);
// The summary under the cancelled line, when there is one.
std::optional<QString> cancelledSummary(const OutboundTask &task);

// The audit card's chips (evidence, engagement), each only for a value present and not empty.
QList<SymbolText> auditChips(const OutboundTask::AuditVerdict &audit);
// The marker of an audited fact: exactly "true" or "false", anything else is open.
enum class Verdict { confirmed, refuted, open };
Verdict verdictOf(const QString &verified);
QString verdictSymbol(Verdict verdict);

} // namespace TaskDetailTexts
