/*
 * Converts call plans to and from JSON, pulls a plan out of a free-text planner reply and renders
 * a plan as the briefing text for the calling agent. Each record's fromJson reads its string and
 * bool members through JsonObjectReader and its nested members through the local read helpers; a
 * value of the wrong kind fails the whole record. toJson writes only present fields. extract tries
 * the whole reply as a ready envelope, then a fenced object, then the span around a "ready": true,
 * and keeps a candidate only if its plan is meaningfully complete.
 */
#include "Models/OutboundPlan.h"

#include "Models/JsonObjectReader.h"
#include "Utilities/Graphemes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

namespace {

// A member that is present and not null; absent and null read the same.
std::optional<QJsonValue> member(const QJsonObject &json, const char *key)
{
    // QJsonObject::value gives Undefined for a missing key, so a missing key and an explicit null
    // both become nullopt here.
    const QJsonValue value = json.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

// The reads below return false for a present value of the wrong kind, which fails the whole record.
bool readStringList(const QJsonObject &json, const char *key, std::optional<QList<QString>> &out)
{
    // An absent or null member leaves out untouched and succeeds; an empty array gives a present,
    // empty list.
    const auto value = member(json, key);
    if (!value)
        return true;
    if (!value->isArray())
        return false;
    QList<QString> list;
    for (const QJsonValue &element : value->toArray()) {
        // One non-string element, e.g. ["name", 3], fails the whole list, and out is left
        // unchanged.
        if (!element.isString())
            return false;
        list.append(element.toString());
    }
    out = std::move(list);
    return true;
}

bool readFacts(const QJsonObject &json, const char *key, std::optional<std::map<QString, JSONValue>> &out)
{
    const auto value = member(json, key);
    if (!value)
        return true;
    if (!value->isObject())
        return false;
    std::map<QString, JSONValue> facts;
    const QJsonObject object = value->toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Each fact value goes through JSONValue::fromJson, and the first one it rejects fails the
        // whole map; the std::map keeps the keys in order.
        auto fact = JSONValue::fromJson(it.value());
        if (!fact)
            return false;
        facts.emplace(it.key(), std::move(*fact));
    }
    out = std::move(facts);
    return true;
}

template <typename Record>
bool readRecord(const QJsonObject &json, const char *key, std::optional<Record> &out)
{
    const auto value = member(json, key);
    if (!value)
        return true;
    if (!value->isObject())
        return false;
    // On a nested failure out is set to nullopt as well, and the false return fails the enclosing
    // record.
    out = Record::fromJson(value->toObject());
    return out.has_value();
}

template <typename Record>
bool readRecordList(const QJsonObject &json, const char *key, std::optional<QList<Record>> &out)
{
    const auto value = member(json, key);
    if (!value)
        return true;
    if (!value->isArray())
        return false;
    QList<Record> list;
    for (const QJsonValue &element : value->toArray()) {
        // Every element must be an object that its record type accepts; one bad element fails the
        // list and leaves out unchanged.
        if (!element.isObject())
            return false;
        auto record = Record::fromJson(element.toObject());
        if (!record)
            return false;
        list.append(std::move(*record));
    }
    out = std::move(list);
    return true;
}

void write(QJsonObject &json, const char *key, const std::optional<QString> &value)
{
    // An absent value leaves the key out; a present empty string is still written.
    if (value)
        json.insert(QLatin1StringView(key), *value);
}

std::optional<QJsonObject> parseObject(const QString &text)
{
    QJsonParseError error;
    // The text is parsed as UTF-8; a parse error, or a top-level array or scalar, gives nullopt.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The planner's announcement of a final plan: {"ready": <bool>, "plan": {…}}; "ready" is required.
struct Envelope {
    bool ready = false;
    std::optional<OutboundPlan> plan;

    static std::optional<Envelope> fromJson(const QJsonObject &json)
    {
        JsonObjectReader reader(json);
        Envelope envelope;
        envelope.ready = reader.requiredBool("ready");
        // The short-circuit checks reader.ok() before "plan" is read, so a failed ready read
        // rejects the envelope without looking at the plan.
        if (!reader.ok() || !readRecord(json, "plan", envelope.plan))
            return std::nullopt;
        return envelope;
    }
};

std::optional<OutboundPlan> readyPlan(const QJsonObject &json)
{
    // Both a true ready and a plan are needed: {"ready": false, "plan": {…}} and {"ready": true}
    // both give nullopt.
    const auto envelope = Envelope::fromJson(json);
    if (envelope && envelope->ready && envelope->plan)
        return envelope->plan;
    return std::nullopt;
}

// A candidate cut out of a reply: a ready envelope's plan, else the object read as a bare plan.
std::optional<OutboundPlan> decodeCandidate(const QString &candidate)
{
    const auto object = parseObject(candidate);
    if (!object)
        return std::nullopt;
    if (auto plan = readyPlan(*object))
        return plan;
    // When no ready envelope with a plan is found, e.g. for an object without a "ready" key, the
    // same object is tried as a plan itself.
    return OutboundPlan::fromJson(*object);
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    // Line feed, vertical tab, form feed, carriage return, next line, line separator and paragraph
    // separator.
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString stripLineBreaks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Only line breaks at the two ends go; spaces and inner breaks stay, so "\nA\n B \n" becomes
    // "A\n B ".
    while (start < end && isLineBreak(text.at(start)))
        ++start;
    while (end > start && isLineBreak(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString compact(const QJsonDocument &document)
{
    // Single-line JSON, used where the briefing shows a list or a map on one line.
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// The regular expressions' \s: the Unicode White_Space characters, all in the BMP.
bool isSpace(QChar c) { return c.isSpace(); }

qsizetype skipSpace(const QString &text, qsizetype from)
{
    // Returns the first index at or after from that is not white space, or the length when only
    // white space remains.
    while (from < text.size() && isSpace(text.at(from)))
        ++from;
    return from;
}

// Three backticks, used both to open and to close a fenced block.
const QString kFence = QStringLiteral("```");

} // namespace

QJsonObject OutboundPlan::Contingency::toJson() const
{
    QJsonObject json;
    write(json, "trigger", trigger);
    write(json, "try_first", tryFirst);
    write(json, "if_still_stuck", ifStillStuck);
    return json;
}

std::optional<OutboundPlan::Contingency> OutboundPlan::Contingency::fromJson(const QJsonObject &json)
{
    JsonObjectReader reader(json);
    Contingency contingency;
    contingency.trigger = reader.optionalString("trigger");
    contingency.tryFirst = reader.optionalString("try_first");
    contingency.ifStillStuck = reader.optionalString("if_still_stuck");
    if (!reader.ok())
        return std::nullopt;
    return contingency;
}

QJsonObject OutboundPlan::Strategy::toJson() const
{
    QJsonObject json;
    write(json, "opening", opening);
    if (infoToCollect)
        json.insert(QStringLiteral("info_to_collect"), QJsonArray::fromStringList(*infoToCollect));
    if (infoAlreadyKnown) {
        // Each fact's value comes from JSONValue::toJson; QJsonObject keeps its keys sorted
        // whatever the insertion order.
        QJsonObject facts;
        for (const auto &[key, value] : *infoAlreadyKnown)
            facts.insert(key, value.toJson());
        json.insert(QStringLiteral("info_already_known"), facts);
    }
    if (contingencies) {
        QJsonArray list;
        for (const Contingency &contingency : *contingencies)
            list.append(contingency.toJson());
        json.insert(QStringLiteral("contingencies"), list);
    }
    write(json, "success_criteria", successCriteria);
    return json;
}

std::optional<OutboundPlan::Strategy> OutboundPlan::Strategy::fromJson(const QJsonObject &json)
{
    JsonObjectReader reader(json);
    Strategy strategy;
    strategy.opening = reader.optionalString("opening");
    strategy.successCriteria = reader.optionalString("success_criteria");
    // The string members are checked first; the list, facts and contingency reads run only if
    // those succeeded, and they stop at the first failure.
    if (!reader.ok() || !readStringList(json, "info_to_collect", strategy.infoToCollect)
        || !readFacts(json, "info_already_known", strategy.infoAlreadyKnown)
        || !readRecordList(json, "contingencies", strategy.contingencies))
        return std::nullopt;
    return strategy;
}

QJsonObject OutboundPlan::ValidationStrategy::toJson() const
{
    QJsonObject json;
    write(json, "type", type);
    // A present false is written too; only an absent flag leaves the key out.
    if (needsUserPhone)
        json.insert(QStringLiteral("needs_user_phone"), *needsUserPhone);
    write(json, "user_phone_purpose", userPhonePurpose);
    write(json, "minimum_evidence", minimumEvidence);
    write(json, "preferred_evidence", preferredEvidence);
    return json;
}

std::optional<OutboundPlan::ValidationStrategy> OutboundPlan::ValidationStrategy::fromJson(const QJsonObject &json)
{
    JsonObjectReader reader(json);
    ValidationStrategy validation;
    validation.type = reader.optionalString("type");
    validation.needsUserPhone = reader.optionalBool("needs_user_phone");
    validation.userPhonePurpose = reader.optionalString("user_phone_purpose");
    validation.minimumEvidence = reader.optionalString("minimum_evidence");
    validation.preferredEvidence = reader.optionalString("preferred_evidence");
    if (!reader.ok())
        return std::nullopt;
    return validation;
}

QJsonObject OutboundPlan::toJson() const
{
    QJsonObject json;
    write(json, "target", target);
    write(json, "objective", objective);
    write(json, "goal", goal);
    write(json, "context", context);
    write(json, "language", language);
    write(json, "phone_hint", phoneHint);
    write(json, "bow_out_phrase", bowOutPhrase);
    if (strategy)
        json.insert(QStringLiteral("strategy"), strategy->toJson());
    if (validationStrategy)
        json.insert(QStringLiteral("validation_strategy"), validationStrategy->toJson());
    return json;
}

std::optional<OutboundPlan> OutboundPlan::fromJson(const QJsonObject &json)
{
    JsonObjectReader reader(json);
    OutboundPlan plan;
    plan.target = reader.optionalString("target");
    plan.objective = reader.optionalString("objective");
    plan.goal = reader.optionalString("goal");
    plan.context = reader.optionalString("context");
    plan.language = reader.optionalString("language");
    plan.phoneHint = reader.optionalString("phone_hint");
    plan.bowOutPhrase = reader.optionalString("bow_out_phrase");
    if (!reader.ok() || !readRecord(json, "strategy", plan.strategy)
        || !readRecord(json, "validation_strategy", plan.validationStrategy))
        return std::nullopt;
    return plan;
}

bool OutboundPlan::isMeaningfullyComplete() const
{
    // A non-blank target alone suffices.
    if (!Graphemes::trimHorizontal(target.value_or(QString())).isEmpty())
        return true;
    // A present objective is used even when blank, so {"objective": " ", "goal": "x"} without a
    // target is not complete; goal counts only when objective is absent.
    const std::optional<QString> aim = objective ? objective : goal;
    return aim && !Graphemes::trimHorizontal(*aim).isEmpty();
}

std::optional<OutboundPlan::Range> OutboundPlan::findFencedObject(const QString &reply)
{
    // The pattern ```(?:json)?\s*(\{[\s\S]*?\})\s*``` decides everything at two places: where the
    // object starts (after the fence, the tag and white space) and the first "}" after it that
    // white space and a closing fence follow. Precomputing the "next such brace" for every position
    // gives the leftmost match in one pass, where a backtracking search of a large reply without a
    // closing fence would rescan the rest of the reply from every opening fence.
    const qsizetype n = reply.size();
    // nextCloser[e] is the smallest index at or after e holding a "}" that optional white space
    // and a fence follow, or -1 when there is none; the extra slot at n holds the -1 that the
    // backward fill starts from.
    std::vector<qsizetype> nextCloser(n + 1, -1);
    for (qsizetype e = n - 1; e >= 0; --e) {
        nextCloser[e] = nextCloser[e + 1];
        if (reply.at(e) == QLatin1Char('}')) {
            const qsizetype after = skipSpace(reply, e + 1);
            if (QStringView(reply).mid(after).startsWith(kFence))
                nextCloser[e] = e;
        }
    }
    // skipSpace over a run of white space happens once per fence that precedes the run directly,
    // and at most two fences (with and without the tag) can, so the loop stays linear.
    for (qsizetype i = reply.indexOf(kFence); i >= 0; i = reply.indexOf(kFence, i + 1)) {
        // Every fence occurrence, overlapping ones included, is tried as an opening fence, as the
        // regular expression would try every start.
        qsizetype open = i + 3;
        // The tag is optional and matched only in lower case.
        if (QStringView(reply).mid(open).startsWith(QLatin1StringView("json")))
            open += 4;
        open = skipSpace(reply, open);
        // A fence not followed by "{" after the tag and white space cannot start a match, so the
        // search moves on to the next fence.
        if (open >= n || reply.at(open) != QLatin1Char('{'))
            continue;
        // The closing brace must come after the opening one, hence open + 1; open < n here, so the
        // index lies in the table. E.g. for x ```json\n{"a":1}\n``` the object starts at 10,
        // nextCloser[11] is 16 and the range is {10, 7}.
        const qsizetype close = nextCloser[open + 1];
        if (close >= 0)
            return Range{open, close - open + 1};
    }
    return std::nullopt;
}

std::optional<OutboundPlan::Range> OutboundPlan::findReadyObject(const QString &reply)
{
    // \{[\s\S]*?"ready"\s*:\s*true[\s\S]*\} matches, if at all, from the first "{" of the reply: any
    // later "{" sees only a subset of the ready keys behind it. The greedy tail then runs to the last
    // "}" of the reply, which must lie after the first ready key behind that "{".
    const qsizetype open = reply.indexOf(QLatin1Char('{'));
    if (open < 0)
        return std::nullopt;
    static const QString kReadyKey = QStringLiteral("\"ready\"");
    qsizetype readyEnd = -1;
    // Keys are searched for from open + 1 on; a key whose value is not true, e.g. "ready": false,
    // is skipped and the search goes on to the next key.
    for (qsizetype k = reply.indexOf(kReadyKey, open + 1); k >= 0; k = reply.indexOf(kReadyKey, k + 1)) {
        const qsizetype colon = skipSpace(reply, k + kReadyKey.size());
        if (colon >= reply.size() || reply.at(colon) != QLatin1Char(':'))
            continue;
        const qsizetype value = skipSpace(reply, colon + 1);
        // Only the prefix is checked, as in the pattern, which has no word boundary after true.
        if (QStringView(reply).mid(value).startsWith(QLatin1StringView("true"))) {
            readyEnd = value + 4;
            break;
        }
    }
    if (readyEnd < 0)
        return std::nullopt;
    // The last "}" must follow the true: {"plan": {…}, "ready": true} gives a range, while a reply
    // ending in {"ready": true with no brace after it gives nullopt.
    const qsizetype close = reply.lastIndexOf(QLatin1Char('}'));
    if (close < readyEnd)
        return std::nullopt;
    return Range{open, close - open + 1};
}

OutboundPlan::Extraction OutboundPlan::extract(const QString &reply)
{
    // A reply that is itself a ready envelope with a complete plan has no text around it, so the
    // text comes back empty. A whole reply that is only a bare plan is not taken here, and without
    // a fence or a ready key it is not taken below either.
    if (const auto object = parseObject(reply)) {
        if (auto plan = readyPlan(*object); plan && plan->isMeaningfullyComplete())
            return {QString(), std::move(plan)};
    }

    // The text shown is what precedes the plan object: a fence opened before it stays, whatever
    // follows it goes.
    const auto fromCandidate = [&reply](const std::optional<Range> &range) -> std::optional<Extraction> {
        // A range whose object does not decode, or whose plan is not meaningfully complete, falls
        // through to the next pattern.
        if (!range)
            return std::nullopt;
        const QString candidate = reply.mid(range->start, range->length);
        auto plan = decodeCandidate(candidate);
        if (!plan || !plan->isMeaningfullyComplete())
            return std::nullopt;
        // The text is whatever precedes the first occurrence of the candidate, trimmed at both
        // ends; e.g. "Here it is:\n```json\n{…}\n```" gives "Here it is:\n```json".
        const qsizetype at = reply.indexOf(candidate);
        return Extraction{at >= 0 ? reply.left(at).trimmed() : QString(), std::move(plan)};
    };
    // The fenced form is tried before the ready form, so a fenced plan wins when both are present.
    if (auto found = fromCandidate(findFencedObject(reply)))
        return std::move(*found);
    if (auto found = fromCandidate(findReadyObject(reply)))
        return std::move(*found);
    return {reply, std::nullopt};
}

QString OutboundPlan::toTaskBriefing() const
{
    QStringList lines;
    // The objective is preferred; goal is shown only when objective is absent.
    if (objective || goal)
        lines << QStringLiteral("OBJECTIVE: ") + (objective ? *objective : *goal);
    // An empty context is left out, while a present but empty opening, success criteria or bow-out
    // phrase still prints its label.
    if (context && !context->isEmpty())
        lines << QStringLiteral("CONTEXT: ") + *context;
    if (strategy && strategy->opening)
        lines << QStringLiteral("OPENING: ") + *strategy->opening;
    // The items print as a one-line JSON array, e.g. COLLECT: ["name","date"]; the known facts
    // print the same way as one JSON object.
    if (strategy && strategy->infoToCollect && !strategy->infoToCollect->isEmpty())
        lines << QStringLiteral("COLLECT: ")
                + compact(QJsonDocument(QJsonArray::fromStringList(*strategy->infoToCollect)));
    if (strategy && strategy->infoAlreadyKnown && !strategy->infoAlreadyKnown->empty()) {
        QJsonObject facts;
        for (const auto &[key, value] : *strategy->infoAlreadyKnown)
            facts.insert(key, value.toJson());
        lines << QStringLiteral("KNOWN: ") + compact(QJsonDocument(facts));
    }
    if (strategy && strategy->contingencies && !strategy->contingencies->isEmpty()) {
        QString block = QStringLiteral("CONTINGENCIES:\n");
        int number = 1;
        for (const Contingency &contingency : *strategy->contingencies) {
            // Contingencies are numbered from 1; a missing trigger or first try prints as empty,
            // while a missing last resort defaults to bow_out.
            block += QStringLiteral("  %1. TRIGGER: ").arg(number++) + contingency.trigger.value_or(QString())
                + QLatin1Char('\n');
            block += QStringLiteral("     TRY_FIRST: ") + contingency.tryFirst.value_or(QString()) + QLatin1Char('\n');
            block += QStringLiteral("     IF_STILL_STUCK: ")
                + contingency.ifStillStuck.value_or(QStringLiteral("bow_out")) + QLatin1Char('\n');
        }
        // The block ends with a line break that, with the join's own separator, would leave an
        // empty line, so it is stripped first.
        lines << stripLineBreaks(block);
    } else {
        // Absent or empty contingencies still produce the section, with this fixed fallback text.
        lines << QStringLiteral("CONTINGENCIES:\n  (none specified \u2014 any push-back \u2192 bow_out)");
    }
    if (bowOutPhrase)
        lines << QStringLiteral("BOW_OUT_PHRASE: ") + *bowOutPhrase;
    if (strategy && strategy->successCriteria)
        lines << QStringLiteral("SUCCESS WHEN: ") + *strategy->successCriteria;
    // Lines are joined with single line feeds, with none after the last.
    return lines.join(QLatin1Char('\n'));
}
