/*
 * Turns a task and a clock into the strings, symbol names, rows and body layouts that the task
 * detail's widgets show, with no widget code of its own. Each function reads only its arguments,
 * the string tables reached through L or a passed lookup, and, for dial times, a per-locale table
 * cache that lives as long as the process. bodyMembers picks which cards a status body has, and
 * the card helpers fill them. The transcript helpers (distinctTranslation, bubbleLines,
 * formatTranscriptForCopy) all decide from distinctTranslation, so bubbles and copied text agree
 * on when a translation counts.
 */
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"

#include "UI/Main/Pages/AIOutbound/CallLanguageNames.h"

#include "UI/Main/Pages/AIOutbound/RelativeFormatter.h"
#include "Utilities/L10n.h"
#include "Utilities/NumericConversions.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <memory>

namespace TaskDetailTexts {

namespace {

QString minutesAndSeconds(qint64 whole)
{
    // The magnitude is taken as unsigned, so even the most negative value has one.
    const bool negative = whole < 0;
    // Negating in unsigned arithmetic avoids signed overflow: for the most negative qint64 the
    // result is 2^63. For -65, the magnitude is 65, the text is "1:05", and the result is "-1:05".
    const quint64 magnitude = negative ? quint64(0) - quint64(whole) : quint64(whole);
    // Minutes are never split into hours: 3725 seconds gives 62 and 5, so "62:05".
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
    // The answer time wins over the dial time, so the clock restarts from zero when the callee
    // picks up.
    const std::optional<ReferenceDate> start = task.connectedAt ? task.connectedAt : task.calledAt;
    if (!start)
        return std::nullopt;
    const qint64 seconds = wholeSeconds(now.secondsSince(*start));
    SymbolText label;
    // Symbol and word both follow connectedAt, not which time was found, so a calling task with
    // only calledAt reads as dialling.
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
    // Order in each case is the top-to-bottom order of the body. Done, uncertain and partial
    // always end with a transcript, even an empty one, while calling and needsDecision add it only
    // when there are turns. For example, a done task with collected info and no audit gives
    // successBanner, taskBrief, summary, collectedInfo, transcript.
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
        // An option list that is present but empty counts as no options and shows the waiting
        // card.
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
    // Reached only for a value outside the listed enumerators.
    return QString();
}

QString upperCased(const QString &text)
{
    // QString::toUpper uses the default Unicode mapping, independent of any QLocale.
    return text.toUpper();
}

QString transcriptTitle(qsizetype turns)
{
    // Only the looked-up word is upper-cased; the count follows it, as in " (12)" for twelve
    // turns.
    return upperCased(L("通话记录")) + QStringLiteral(" (") + QString::number(turns) + QLatin1Char(')');
}

std::optional<QString> distinctTranslation(const OutboundTask::Turn &turn)
{
    const QString trimmed = turn.textTranslated.value_or(QString()).trimmed();
    // The trimmed translation is compared with the text as stored, not trimmed.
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
    // Parsing goes through transcriptModeRaw, so the two cannot drift apart; a new mode must also
    // be added to this list.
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
        // With no distinct translation, translatedOnly falls back to the original, so the bubble
        // is never empty of both lines.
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
    // Each speaker label is looked up once, not once per turn.
    const QString ai = lookup(QStringLiteral("AI"));
    const QString callee = lookup(QStringLiteral("对方"));
    QStringList entries;
    entries.reserve(turns.size());
    for (const OutboundTask::Turn &turn : turns) {
        QString entry = (turn.speaker == OutboundTask::Speaker::ai ? ai : callee) + QStringLiteral(": ");
        const std::optional<QString> translation = distinctTranslation(turn);
        // A turn without a distinct translation reads the same in every mode. In bilingual mode
        // the translation goes on a second line indented six spaces, as in "AI: Hello", a newline,
        // then six spaces and the translation. An empty turn list gives an empty string.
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
    // Any id not listed, including one differing only in case, gets the generic circle.
    return QStringLiteral("circle.fill");
}

namespace {

// A row for a value that is present and not empty.
void addRow(QList<DetailRow> &rows, const char *labelKey, const std::optional<QString> &value, bool isLast = false)
{
    // isLast only takes effect if this row is actually added, so a task without remarks has no
    // last row.
    if (value && !value->isEmpty())
        rows << DetailRow{QString::fromUtf8(labelKey), *value, isLast};
}

std::optional<QString> objectiveOrGoal(const OutboundPlan &plan)
{
    // The goal is used only when objective is absent; an empty objective still wins and then
    // yields no row.
    return plan.objective ? plan.objective : plan.goal;
}

// The string tables of a locale's language, loaded once per locale.
const L10n &tablesFor(const QLocale &locale)
{
    // Keyed by locale.name(), so locales sharing a name share one table set. Entries are never
    // removed, which keeps the returned reference valid after the call.
    static QHash<QString, std::shared_ptr<const L10n>> loaded;
    const QString name = locale.name();
    auto found = loaded.constFind(name);
    if (found == loaded.constEnd())
        found = loaded.insert(name, std::make_shared<const L10n>(QStringLiteral(":/l10n"), locale.uiLanguages()));
    return **found;
}

} // namespace

QList<DetailRow> planRows(const OutboundTask &task)
{
    QList<DetailRow> rows;
    if (!task.plan)
        return rows;
    const OutboundPlan &plan = *task.plan;
    addRow(rows, "致电对象", plan.target);
    addRow(rows, "任务目标", objectiveOrGoal(plan));
    // The plan card shows the raw code upper-cased ("en" becomes "EN"), unlike the brief card's
    // language name.
    addRow(rows, "通话语言", plan.language ? std::optional<QString>(upperCased(*plan.language)) : std::nullopt);
    // Only the remarks close the card: without them the row above keeps its divider.
    addRow(rows, "备注", plan.context, true);
    return rows;
}

QList<DetailRow> briefRows(const OutboundTask &task, const QLocale &locale)
{
    QList<DetailRow> rows;
    // The title stands in only for a target that is absent, not for an empty one.
    const std::optional<QString> target = task.plan && task.plan->target ? task.plan->target : task.title;
    addRow(rows, "致电对象", target);
    addRow(rows, "任务目标", task.plan ? objectiveOrGoal(*task.plan) : std::nullopt);
    addRow(rows, "通话语言", localizedLanguageName(task.plan ? task.plan->language : std::nullopt));
    if (task.calledAt)
        addRow(rows, "拨打时间", dialTimeText(task.calledAt->toDateTime().toLocalTime(), locale));
    if (task.duration)
        addRow(rows, "通话时长", formatDuration(*task.duration));
    return rows;
}

std::optional<QString> localizedLanguageName(const std::optional<QString> &code)
{
    if (!code)
        return std::nullopt;
    // The table is searched with the code as given. The fallback lower-cases before upper-casing,
    // so an unlisted "Xx" becomes "XX".
    return CallLanguageNames::nameFor(*code, CallLanguageNames::Table::briefCard).value_or(upperCased(code->toLower()));
}

QString dialTimeText(const QDateTime &moment, const QLocale &locale)
{
    // Qt has no medium date style: the pattern is the language's own, from its string table.
    const QString pattern = tablesFor(locale).lookup(QStringLiteral("yyyy年M月d日"));
    return locale.toString(moment.date(), pattern) + QLatin1Char(' ') + locale.toString(moment.time(), QLocale::ShortFormat);
}

QString filterPhoneInput(const QString &typed)
{
    QString kept;
    // Iterating over UCS-4 code points lets digits outside the Basic Multilingual Plane count as
    // single characters.
    for (const char32_t c : QStringView(typed).toUcs4()) {
        // A "+" is kept only while nothing has been kept yet, so "++1" gives "+1", "1+2" gives
        // "12", and " +1" gives "+1" because the space was dropped.
        if (c == U'+') {
            if (kept.isEmpty())
                kept += QLatin1Char('+');
        } else if (QChar::category(c) == QChar::Number_DecimalDigit) {
            // Only decimal digits valued 0 to 9 are mapped to ASCII; for example, Arabic-Indic
            // zero, one, two become "012".
            const int digit = QChar::digitValue(c);
            if (digit >= 0 && digit <= 9)
                kept += QChar(u'0' + digit);
        }
    }
    return kept;
}

QString phoneFieldText(const QString &phoneEdit, const QString &stored)
{
    return phoneEdit.isEmpty() ? stored : phoneEdit;
}

bool showsPhoneRedial(const QString &phoneEdit, const QString &stored)
{
    return !phoneEdit.isEmpty() && phoneEdit != stored;
}

QString liveProgressText(const OutboundTask &task)
{
    // The newest turn is shown whoever spoke it.
    return task.transcript.isEmpty() ? L("等待对方接听…") : task.transcript.last().text;
}

std::optional<SummaryContent> summaryContent(const OutboundTask &task)
{
    const QString summary = task.summary.value_or(QString()).trimmed();
    const QString translated = task.summaryTranslated.value_or(QString()).trimmed();
    // Whitespace-only values count as blank, since both were trimmed above.
    if (summary.isEmpty() && translated.isEmpty())
        return std::nullopt;
    SummaryContent content;
    if (translated.isEmpty()) {
        content.main = summary;
        return content;
    }
    content.main = translated;
    // With summary "Booked" and a different translation, main is the translation and original is
    // "Booked". With no plan language, the label ends in " · " followed by nothing.
    if (!summary.isEmpty() && summary != translated) {
        content.original = summary;
        content.sourceLabel = L("原文") + QStringLiteral(" · ")
            + localizedLanguageName(task.plan ? task.plan->language : std::nullopt).value_or(QString());
    }
    return content;
}

ExplanationLook explanationLook(Explanation kind)
{
    switch (kind) {
    case Explanation::uncertain:
        // The two last fields are keys, not text: the header is looked up by the caller and the
        // fallback in explanationText.
        return {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("建议手动确认"),
                QStringLiteral("通话已结束，但没有拿到明确的预订凭证（确认号/短信）。建议您主动联系对方核实。")};
    case Explanation::partial:
        return {QStringLiteral("circle.lefthalf.filled"), QStringLiteral("部分完成"),
                QStringLiteral("通话完成了部分预订项，仍有一些细节未确认。")};
    case Explanation::failed:
        return {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("失败原因"),
                QStringLiteral("通话异常结束 — 后端没有发送结构化通话报告。可能是 AI 没及时开口、对方提前挂断、或 Telnyx 链路中断。")};
    }
    return {};
}

QString explanationText(const OutboundTask &task, Explanation kind)
{
    if (task.summaryTranslated)
        return *task.summaryTranslated;
    if (task.summary)
        return *task.summary;
    // Only reached when both summaries are absent; an empty one returned above stops here.
    return L(explanationLook(kind).fallbackKey);
}

std::optional<QString> failedDurationLine(const OutboundTask &task)
{
    if (!task.duration)
        return std::nullopt;
    // A full-width colon with no spaces joins the word and the length, as in the example "1:15".
    return L("通话时长") + QStringLiteral("：") + formatDuration(*task.duration);
}

std::optional<QString> cancelledSummary(const OutboundTask &task)
{
    if (!task.summary || task.summary->isEmpty())
        return std::nullopt;
    // The summary is returned untrimmed, so a whitespace-only summary still counts as one.
    return task.summary;
}

QList<SymbolText> auditChips(const OutboundTask::AuditVerdict &audit)
{
    // Exact, case-sensitive words; any other value is looked up as it stands.
    const auto mapped = [](const QString &value, const QList<std::pair<const char *, const char *>> &table) {
        for (const auto &[word, key] : table) {
            if (value == QLatin1String(word))
                return L(key);
        }
        // An unmapped value is passed to L as its own key.
        return L(value);
    };
    QList<SymbolText> chips;
    // The evidence chip always comes before the engagement chip when both are present.
    if (audit.evidenceQuality && !audit.evidenceQuality->isEmpty()) {
        chips << SymbolText{QStringLiteral("shield.lefthalf.filled"),
                            L("证据") + QStringLiteral(": ")
                                + mapped(*audit.evidenceQuality, {{"strong", "充分"}, {"moderate", "中等"}, {"weak", "薄弱"}})};
    }
    if (audit.calleeEngagement && !audit.calleeEngagement->isEmpty()) {
        chips << SymbolText{QStringLiteral("person.wave.2.fill"),
                            L("配合度") + QStringLiteral(": ")
                                + mapped(*audit.calleeEngagement, {{"high", "高"}, {"moderate", "中"}, {"low", "低"}})};
    }
    return chips;
}

Verdict verdictOf(const QString &verified)
{
    // Case matters: "True" or "1" is open.
    if (verified == QLatin1String("true"))
        return Verdict::confirmed;
    if (verified == QLatin1String("false"))
        return Verdict::refuted;
    return Verdict::open;
}

QString verdictSymbol(Verdict verdict)
{
    switch (verdict) {
    case Verdict::confirmed: return QStringLiteral("checkmark.circle.fill");
    case Verdict::refuted: return QStringLiteral("xmark.circle.fill");
    case Verdict::open: return QStringLiteral("questionmark.circle.fill");
    }
    return QString();
}

} // namespace TaskDetailTexts
