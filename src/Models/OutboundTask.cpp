/*
 * Converts an outbound call task and its nested records (transcript turns, collected fields,
 * decision options and an audit verdict) to and from JSON objects, and maps its enumerations and
 * ids to their stored texts. Each fromJson builds a reader over the object and reads every member
 * in turn. Only at the end does it ask the reader whether any read failed, and a failure anywhere,
 * including inside a nested record or list, makes the whole result absent. Each toJson writes
 * required members always and leaves absent optional members out rather than writing null.
 */
#include "Models/OutboundTask.h"

#include "Models/JsonObjectReader.h"

namespace {

// The members the generic reader has no form for: ids, dates, enumerations, lists and records.
// Like JsonObjectReader, one bad member marks the whole read as failed.
class TaskReader : public JsonObjectReader {
public:
    // Keeps its own copy of the object because optionalArray looks members up in it directly.
    explicit TaskReader(const QJsonObject &json) : JsonObjectReader(json), m_json(json) {}

    // A text not in the exact 8-4-4-4-12 shape marks the read failed. The null id returned then is
    // only a placeholder, which the caller drops once ok() reports the failure.
    QUuid requiredId(const char *key)
    {
        const auto id = OutboundTask::idFromText(requiredString(key));
        if (!id)
            fail();
        return id.value_or(QUuid());
    }

    ReferenceDate requiredDate(const char *key)
    {
        return ReferenceDate::fromSecondsSinceReferenceDate(requiredDouble(key));
    }

    // When optionalDouble gives nothing, so does this; a number is taken as is, as seconds since
    // the reference date.
    std::optional<ReferenceDate> optionalDate(const char *key)
    {
        if (const auto seconds = optionalDouble(key))
            return ReferenceDate::fromSecondsSinceReferenceDate(*seconds);
        return std::nullopt;
    }

    // Converts the text with the given parser, such as statusFromText. An unknown text such as
    // "Done" (wrong case) marks the read failed and yields Enum{}, which is pending or ai for the
    // two enumerations here, as a placeholder.
    template <typename Enum>
    Enum requiredEnum(const char *key, std::optional<Enum> (*fromText)(const QString &))
    {
        const auto value = fromText(requiredString(key));
        if (!value)
            fail();
        return value.value_or(Enum{});
    }

    // A missing key and an explicit null both count as absent without failure; any other non-array
    // value, such as a string, fails the read.
    std::optional<QJsonArray> optionalArray(const char *key)
    {
        const QJsonValue value = m_json.value(QLatin1StringView(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isArray()) {
            fail();
            return std::nullopt;
        }
        return value.toArray();
    }

    // Unlike optionalArray, a missing or null key fails the read too; the empty array returned
    // then is a placeholder.
    QJsonArray requiredArray(const char *key)
    {
        const auto array = optionalArray(key);
        if (!array)
            fail();
        return array.value_or(QJsonArray());
    }

    // An absent array stays absent without failure. Each element must be an object that
    // Record::fromJson accepts; the first one that is not, such as the 5 in [{...}, 5], fails the
    // read and drops the whole list, not just that element.
    template <typename Record>
    std::optional<QList<Record>> records(const std::optional<QJsonArray> &array)
    {
        if (!array)
            return std::nullopt;
        QList<Record> list;
        for (const QJsonValue &element : *array) {
            std::optional<Record> record;
            if (element.isObject())
                record = Record::fromJson(element.toObject());
            if (!record) {
                fail();
                return std::nullopt;
            }
            list.append(std::move(*record));
        }
        return list;
    }

    // The same all-or-nothing rule as records, for an array that must hold only strings: ["a", 1]
    // fails.
    std::optional<QList<QString>> strings(const std::optional<QJsonArray> &array)
    {
        if (!array)
            return std::nullopt;
        QList<QString> list;
        for (const QJsonValue &element : *array) {
            if (!element.isString()) {
                fail();
                return std::nullopt;
            }
            list.append(element.toString());
        }
        return list;
    }

    // When optionalObject gives nothing there is no record and no failure. A present object that
    // Record::fromJson rejects fails the outer read, so a bad plan or audit fails the whole task.
    template <typename Record>
    std::optional<Record> record(const char *key)
    {
        const auto object = optionalObject(key);
        if (!object)
            return std::nullopt;
        auto value = Record::fromJson(*object);
        if (!value)
            fail();
        return value;
    }

private:
    QJsonObject m_json;
};

// Leaves the key out entirely when the value is absent, rather than writing null.
void write(QJsonObject &json, const char *key, const std::optional<QString> &value)
{
    if (value)
        json.insert(QLatin1StringView(key), *value);
}

void write(QJsonObject &json, const char *key, const std::optional<ReferenceDate> &value)
{
    if (value)
        json.insert(QLatin1StringView(key), JsonObjectReader::finite(value->secondsSinceReferenceDate()));
}

QJsonValue date(ReferenceDate value) { return JsonObjectReader::finite(value.secondsSinceReferenceDate()); }

// Serializes each element with its own toJson, keeping list order; an empty list gives [].
template <typename Record>
QJsonArray recordsToJson(const QList<Record> &list)
{
    QJsonArray array;
    for (const Record &record : list)
        array.append(record.toJson());
    return array;
}

} // namespace

// The switch names every enumerator; the trailing return covers only a value outside them, such as
// one cast from an integer.
QString OutboundTask::statusText(Status status)
{
    switch (status) {
    case Status::pending:
        return QStringLiteral("pending");
    case Status::calling:
        return QStringLiteral("calling");
    case Status::done:
        return QStringLiteral("done");
    case Status::uncertain:
        return QStringLiteral("uncertain");
    case Status::partial:
        return QStringLiteral("partial");
    case Status::needsDecision:
        return QStringLiteral("needsDecision");
    case Status::failed:
        return QStringLiteral("failed");
    case Status::cancelled:
        return QStringLiteral("cancelled");
    }
    return QStringLiteral("pending");
}

// Inverts statusText by trying each status in turn, so the two share one spelling; this list must
// still name every status. The match is exact and case-sensitive.
std::optional<OutboundTask::Status> OutboundTask::statusFromText(const QString &text)
{
    for (Status status : {Status::pending, Status::calling, Status::done, Status::uncertain, Status::partial,
                          Status::needsDecision, Status::failed, Status::cancelled}) {
        if (statusText(status) == text)
            return status;
    }
    return std::nullopt;
}

// Every value other than ai is written as callee.
QString OutboundTask::speakerText(Speaker speaker)
{
    return speaker == Speaker::ai ? QStringLiteral("ai") : QStringLiteral("callee");
}

std::optional<OutboundTask::Speaker> OutboundTask::speakerFromText(const QString &text)
{
    if (text == QLatin1String("ai"))
        return Speaker::ai;
    if (text == QLatin1String("callee"))
        return Speaker::callee;
    return std::nullopt;
}

bool OutboundTask::endsCall(Status status)
{
    return status != Status::pending && status != Status::calling;
}

// WithoutBraces yields lower-case digits, and upper-casing gives the stored form; idFromText
// accepts either case, so ids round-trip.
QString OutboundTask::idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> OutboundTask::idFromText(const QString &text)
{
    // QUuid also takes braced forms and turns junk into the null id: check the exact shape first.
    if (text.size() != 36)
        return std::nullopt;
    // Checks the 36 characters as 8-4-4-4-12: hyphens at 8, 13, 18 and 23, hexadecimal digits of
    // either case elsewhere. A hyphen at 7 or a "g" anywhere gives nothing.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (hyphenPlace ? c != QLatin1Char('-') : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

// textTranslated is written only when present; at goes through the same seconds form as the task's
// dates.
QJsonObject OutboundTask::Turn::toJson() const
{
    QJsonObject json{{QStringLiteral("id"), idText(id)},
                     {QStringLiteral("speaker"), speakerText(speaker)},
                     {QStringLiteral("text"), text},
                     {QStringLiteral("at"), date(at)}};
    write(json, "textTranslated", textTranslated);
    return json;
}

// All members are read even after one fails, and ok() is checked once at the end, when the partly
// filled turn is dropped. The fresh default id of Turn is always overwritten by the stored one.
std::optional<OutboundTask::Turn> OutboundTask::Turn::fromJson(const QJsonObject &json)
{
    TaskReader reader(json);
    Turn turn;
    turn.id = reader.requiredId("id");
    turn.speaker = reader.requiredEnum("speaker", &speakerFromText);
    turn.text = reader.requiredString("text");
    turn.textTranslated = reader.optionalString("textTranslated");
    turn.at = reader.requiredDate("at");
    if (!reader.ok())
        return std::nullopt;
    return turn;
}

QJsonObject OutboundTask::InfoField::toJson() const
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// Needs only string reads, so the plain reader is used; both members are required.
std::optional<OutboundTask::InfoField> OutboundTask::InfoField::fromJson(const QJsonObject &json)
{
    JsonObjectReader reader(json);
    InfoField field;
    field.label = reader.requiredString("label");
    field.value = reader.requiredString("value");
    if (!reader.ok())
        return std::nullopt;
    return field;
}

QJsonObject OutboundTask::DecisionOption::toJson() const
{
    QJsonObject json{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}};
    write(json, "detail", detail);
    return json;
}

std::optional<OutboundTask::DecisionOption> OutboundTask::DecisionOption::fromJson(const QJsonObject &json)
{
    JsonObjectReader reader(json);
    DecisionOption option;
    option.id = reader.requiredString("id");
    option.title = reader.requiredString("title");
    option.detail = reader.optionalString("detail");
    if (!reader.ok())
        return std::nullopt;
    return option;
}

QJsonObject OutboundTask::AuditVerdict::Item::toJson() const
{
    QJsonObject json{{QStringLiteral("fact"), fact}, {QStringLiteral("verified"), verified}};
    write(json, "evidence", evidence);
    return json;
}

std::optional<OutboundTask::AuditVerdict::Item> OutboundTask::AuditVerdict::Item::fromJson(const QJsonObject &json)
{
    JsonObjectReader reader(json);
    Item item;
    item.fact = reader.requiredString("fact");
    item.verified = reader.requiredString("verified");
    item.evidence = reader.optionalString("evidence");
    if (!reader.ok())
        return std::nullopt;
    return item;
}

QJsonObject OutboundTask::AuditVerdict::toJson() const
{
    QJsonObject json{{QStringLiteral("overallStatus"), overallStatus}};
    write(json, "reason", reason);
    write(json, "calleeEngagement", calleeEngagement);
    write(json, "evidenceQuality", evidenceQuality);
    write(json, "userActionNeeded", userActionNeeded);
    // Written only when present; a present empty list is still written as [], which keeps it apart
    // from no list.
    if (items)
        json.insert(QStringLiteral("items"), recordsToJson(*items));
    return json;
}

std::optional<OutboundTask::AuditVerdict> OutboundTask::AuditVerdict::fromJson(const QJsonObject &json)
{
    TaskReader reader(json);
    AuditVerdict verdict;
    verdict.overallStatus = reader.requiredString("overallStatus");
    verdict.reason = reader.optionalString("reason");
    verdict.calleeEngagement = reader.optionalString("calleeEngagement");
    verdict.evidenceQuality = reader.optionalString("evidenceQuality");
    verdict.userActionNeeded = reader.optionalString("userActionNeeded");
    // One bad item fails the whole verdict.
    verdict.items = reader.records<Item>(reader.optionalArray("items"));
    if (!reader.ok())
        return std::nullopt;
    return verdict;
}

QJsonObject OutboundTask::toJson() const
{
    // transcript and collectedInfo are written even when empty, since fromJson requires both
    // arrays.
    QJsonObject json{{QStringLiteral("id"), idText(id)},
                     {QStringLiteral("callId"), callId},
                     {QStringLiteral("title"), title},
                     {QStringLiteral("phoneNumber"), phoneNumber},
                     {QStringLiteral("status"), statusText(status)},
                     {QStringLiteral("createdAt"), date(createdAt)},
                     {QStringLiteral("transcript"), recordsToJson(transcript)},
                     {QStringLiteral("collectedInfo"), recordsToJson(collectedInfo)}};
    write(json, "scheduledAt", scheduledAt);
    write(json, "calledAt", calledAt);
    write(json, "connectedAt", connectedAt);
    // Written through the same finite helper as the dates.
    if (duration)
        json.insert(QStringLiteral("duration"), JsonObjectReader::finite(*duration));
    write(json, "summary", summary);
    write(json, "summaryTranslated", summaryTranslated);
    if (plan)
        json.insert(QStringLiteral("plan"), plan->toJson());
    write(json, "liveProgress", liveProgress);
    if (whatITried)
        json.insert(QStringLiteral("whatITried"), QJsonArray::fromStringList(*whatITried));
    write(json, "unresolvedQuestion", unresolvedQuestion);
    if (decisionOptions)
        json.insert(QStringLiteral("decisionOptions"), recordsToJson(*decisionOptions));
    if (audit)
        json.insert(QStringLiteral("audit"), audit->toJson());
    write(json, "dialUserId", dialUserId);
    write(json, "dialUserLanguage", dialUserLanguage);
    write(json, "dialUserPhone", dialUserPhone);
    return json;
}

std::optional<OutboundTask> OutboundTask::fromJson(const QJsonObject &json)
{
    TaskReader reader(json);
    OutboundTask task;
    // Reads every member before checking ok(). The reads do not depend on one another, so their
    // order does not change the result.
    task.id = reader.requiredId("id");
    task.callId = reader.requiredString("callId");
    task.title = reader.requiredString("title");
    task.phoneNumber = reader.requiredString("phoneNumber");
    task.scheduledAt = reader.optionalDate("scheduledAt");
    task.status = reader.requiredEnum("status", &statusFromText);
    task.createdAt = reader.requiredDate("createdAt");
    task.calledAt = reader.optionalDate("calledAt");
    task.connectedAt = reader.optionalDate("connectedAt");
    task.duration = reader.optionalDouble("duration");
    task.summary = reader.optionalString("summary");
    task.summaryTranslated = reader.optionalString("summaryTranslated");
    // A missing transcript has already failed in requiredArray. value_or only fills the member so
    // reading can go on, and the task is discarded at the ok() check.
    task.transcript = reader.records<Turn>(reader.requiredArray("transcript")).value_or(QList<Turn>());
    task.collectedInfo = reader.records<InfoField>(reader.requiredArray("collectedInfo")).value_or(QList<InfoField>());
    // A bad nested plan fails the task; a missing one leaves the plan absent.
    task.plan = reader.record<OutboundPlan>("plan");
    task.liveProgress = reader.optionalString("liveProgress");
    task.whatITried = reader.strings(reader.optionalArray("whatITried"));
    task.unresolvedQuestion = reader.optionalString("unresolvedQuestion");
    task.decisionOptions = reader.records<DecisionOption>(reader.optionalArray("decisionOptions"));
    task.audit = reader.record<AuditVerdict>("audit");
    task.dialUserId = reader.optionalString("dialUserId");
    task.dialUserLanguage = reader.optionalString("dialUserLanguage");
    task.dialUserPhone = reader.optionalString("dialUserPhone");
    if (!reader.ok())
        return std::nullopt;
    return task;
}

QJsonArray OutboundTask::listToJson(const QList<OutboundTask> &tasks)
{
    return recordsToJson(tasks);
}

// All or nothing: a non-object element or any task that fromJson rejects makes the whole list
// absent. An empty array gives an empty list, not absence.
std::optional<QList<OutboundTask>> OutboundTask::listFromJson(const QJsonArray &json)
{
    QList<OutboundTask> tasks;
    // Reserves room for the case where every element is kept.
    tasks.reserve(json.size());
    for (const QJsonValue &element : json) {
        if (!element.isObject())
            return std::nullopt;
        auto task = fromJson(element.toObject());
        if (!task)
            return std::nullopt;
        tasks.append(std::move(*task));
    }
    return tasks;
}
