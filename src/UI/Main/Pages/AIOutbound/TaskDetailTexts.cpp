#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"

#include "UI/Main/Pages/AIOutbound/RelativeFormatter.h"
#include "Utilities/L10n.h"
#include "Utilities/NumericConversions.h"

#include <QLocale>

#include <algorithm>

namespace TaskDetailTexts {

namespace {

QString minutesAndSeconds(qint64 whole)
{
    // The magnitude is taken as unsigned, so even the most negative value has one.
    const bool negative = whole < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(whole) : quint64(whole);
    QString text = QString::number(magnitude / 60) + QLatin1Char(':')
        + QStringLiteral("%1").arg(magnitude % 60, 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

} // namespace

QString formatDuration(double seconds)
{
    return minutesAndSeconds(wholeSeconds(seconds));
}

std::optional<SymbolText> elapsedLabel(const OutboundTask &task, ReferenceDate now)
{
    if (task.status != Status::calling)
        return std::nullopt;
    const std::optional<ReferenceDate> start = task.connectedAt ? task.connectedAt : task.calledAt;
    if (!start)
        return std::nullopt;
    const qint64 seconds = wholeSeconds(now.secondsSince(*start));
    SymbolText label;
    label.symbol = task.connectedAt ? QStringLiteral("stopwatch") : QStringLiteral("phone.arrow.up.right");
    label.text = L(task.connectedAt ? "通话中" : "拨号中") + QStringLiteral(" · ") + minutesAndSeconds(seconds);
    return label;
}

std::optional<SymbolText> scheduleLabel(const OutboundTask &task, ReferenceDate now, const RelativeFormatter &relative)
{
    if (task.status != Status::pending || !task.scheduledAt)
        return std::nullopt;
    return SymbolText{QStringLiteral("clock"), L("等待通话") + QLatin1Char(' ') + relative.localizedString(*task.scheduledAt, now)};
}

QList<Member> bodyMembers(const OutboundTask &task)
{
    const bool hasTurns = !task.transcript.isEmpty();
    const bool hasInfo = !task.collectedInfo.isEmpty();
    const bool hasAudit = task.audit.has_value();
    QList<Member> members;
    switch (task.status) {
    case Status::pending:
        members << Member::planCard;
        break;
    case Status::calling:
        members << Member::liveProgress;
        if (hasTurns)
            members << Member::transcript;
        break;
    case Status::done:
        members << Member::successBanner << Member::taskBrief << Member::summary;
        if (hasInfo)
            members << Member::collectedInfo;
        if (hasAudit)
            members << Member::audit;
        members << Member::transcript;
        break;
    case Status::uncertain:
        members << Member::uncertainBanner << Member::taskBrief;
        if (hasInfo)
            members << Member::collectedInfo;
        if (hasAudit)
            members << Member::audit;
        members << Member::transcript;
        break;
    case Status::partial:
        members << Member::partialBanner << Member::taskBrief;
        if (hasAudit)
            members << Member::audit;
        members << Member::transcript;
        break;
    case Status::needsDecision:
        members << Member::briefing;
        members << (task.decisionOptions && !task.decisionOptions->isEmpty() ? Member::options : Member::waiting);
        if (hasTurns)
            members << Member::transcript;
        break;
    case Status::failed:
        members << Member::errorBanner << Member::taskBrief << Member::transcript;
        break;
    case Status::cancelled:
        members << Member::cancelledLabel << Member::taskBrief << Member::transcript;
        break;
    }
    return members;
}

QString memberName(Member member)
{
    switch (member) {
    case Member::planCard: return QStringLiteral("planCard");
    case Member::liveProgress: return QStringLiteral("liveProgress");
    case Member::successBanner: return QStringLiteral("successBanner");
    case Member::uncertainBanner: return QStringLiteral("uncertainBanner");
    case Member::partialBanner: return QStringLiteral("partialBanner");
    case Member::errorBanner: return QStringLiteral("errorBanner");
    case Member::cancelledLabel: return QStringLiteral("cancelledLabel");
    case Member::taskBrief: return QStringLiteral("taskBrief");
    case Member::summary: return QStringLiteral("summary");
    case Member::collectedInfo: return QStringLiteral("collectedInfo");
    case Member::audit: return QStringLiteral("audit");
    case Member::briefing: return QStringLiteral("briefing");
    case Member::options: return QStringLiteral("options");
    case Member::waiting: return QStringLiteral("waiting");
    case Member::transcript: return QStringLiteral("transcript");
    }
    return QString();
}

QString upperCased(const QString &text)
{
    // QString::toUpper uses the default Unicode mapping, independent of any QLocale.
    return text.toUpper();
}

QString transcriptTitle(qsizetype turns)
{
    return upperCased(L("通话记录")) + QStringLiteral(" (") + QString::number(turns) + QLatin1Char(')');
}

std::optional<QString> distinctTranslation(const OutboundTask::Turn &turn)
{
    const QString trimmed = turn.textTranslated.value_or(QString()).trimmed();
    if (trimmed.isEmpty() || trimmed == turn.text)
        return std::nullopt;
    return trimmed;
}

bool anyDistinctTranslation(const QList<OutboundTask::Turn> &turns)
{
    return std::any_of(turns.begin(), turns.end(),
                       [](const OutboundTask::Turn &turn) { return distinctTranslation(turn).has_value(); });
}

QString transcriptModeRaw(TranscriptMode mode)
{
    switch (mode) {
    case TranscriptMode::bilingual: return QStringLiteral("bilingual");
    case TranscriptMode::originalOnly: return QStringLiteral("originalOnly");
    case TranscriptMode::translatedOnly: return QStringLiteral("translatedOnly");
    }
    return QString();
}

std::optional<TranscriptMode> transcriptModeFromRaw(const QString &raw)
{
    for (TranscriptMode mode : {TranscriptMode::bilingual, TranscriptMode::originalOnly, TranscriptMode::translatedOnly}) {
        if (transcriptModeRaw(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QString transcriptModeLabelKey(TranscriptMode mode)
{
    switch (mode) {
    case TranscriptMode::bilingual: return QStringLiteral("双语");
    case TranscriptMode::originalOnly: return QStringLiteral("仅原文");
    case TranscriptMode::translatedOnly: return QStringLiteral("仅翻译");
    }
    return QString();
}

BubbleLines bubbleLines(const OutboundTask::Turn &turn, TranscriptMode mode)
{
    const std::optional<QString> translation = distinctTranslation(turn);
    BubbleLines lines;
    switch (mode) {
    case TranscriptMode::bilingual:
        lines.text = turn.text;
        lines.translation = translation;
        break;
    case TranscriptMode::originalOnly:
        lines.text = turn.text;
        break;
    case TranscriptMode::translatedOnly:
        if (translation)
            lines.translation = translation;
        else
            lines.text = turn.text;
        break;
    }
    return lines;
}

QString formatTranscriptForCopy(const QList<OutboundTask::Turn> &turns, TranscriptMode mode, const Lookup &lookup)
{
    const QString ai = lookup(QStringLiteral("AI"));
    const QString callee = lookup(QStringLiteral("对方"));
    QStringList entries;
    entries.reserve(turns.size());
    for (const OutboundTask::Turn &turn : turns) {
        QString entry = (turn.speaker == OutboundTask::Speaker::ai ? ai : callee) + QStringLiteral(": ");
        const std::optional<QString> translation = distinctTranslation(turn);
        if (!translation || mode == TranscriptMode::originalOnly)
            entry += turn.text;
        else if (mode == TranscriptMode::bilingual)
            entry += turn.text + QStringLiteral("\n      ") + *translation;
        else
            entry += *translation;
        entries << entry;
    }
    return entries.join(QLatin1Char('\n'));
}

QString optionIconName(const QString &optionId)
{
    if (optionId == QLatin1String("provide_callback"))
        return QStringLiteral("phone.arrow.down.left.fill");
    if (optionId == QLatin1String("reschedule"))
        return QStringLiteral("calendar");
    if (optionId == QLatin1String("cancel"))
        return QStringLiteral("xmark.circle.fill");
    if (optionId == QLatin1String("use_inbound"))
        return QStringLiteral("phone.connection.fill");
    if (optionId == QLatin1String("retry"))
        return QStringLiteral("arrow.clockwise");
    return QStringLiteral("circle.fill");
}

} // namespace TaskDetailTexts
