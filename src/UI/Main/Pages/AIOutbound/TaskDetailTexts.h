#pragma once
#include "Models/OutboundTask.h"
#include "Models/ReferenceDate.h"

#include <QList>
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

} // namespace TaskDetailTexts
