/*
 * Checks the JSON form of OutboundTask: fromJson reads an object into an optional task, toJson
 * writes it back, and listFromJson decodes an array of tasks. Two fixtures drive most tests, each
 * read through the parse helper. One is a full task that fills every optional field, and the other
 * holds only the required keys. The tests pin exact round trips, absent versus null optionals,
 * upper-case ids, the inputs that must be rejected, and how far equality reaches into nested
 * fields.
 */
#include "Models/OutboundTask.h"

#include "Calls/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

// A malformed fixture is reported with its text, but the helper still returns.
// QJsonDocument::object gives an empty object when the text is not a JSON object, so the calling
// test then fails on its own checks.
QJsonObject parse(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return document.object();
}

// Fills every optional field: fractional times, one turn with a translation and one without, an
// option without detail, and an audit item without evidence. A round trip therefore passes through
// each branch of the writer.
const QByteArray kFullTask = R"({
    "id": "6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8",
    "callId": "out_1767225600123",
    "title": "Dentist",
    "phoneNumber": "+49 30 1234-567",
    "scheduledAt": 788918400.125,
    "status": "needsDecision",
    "createdAt": 788900000.0625,
    "calledAt": 788918401.5,
    "connectedAt": 788918410.333333,
    "duration": 93.75,
    "summary": "他们需要你决定时间",
    "summaryTranslated": "They need you to pick a time",
    "transcript": [
        {"id": "0A0B0C0D-0E0F-4011-8213-141516171819", "speaker": "ai", "text": "Hallo", "at": 788918411.25},
        {"id": "1A0B0C0D-0E0F-4011-8213-141516171819", "speaker": "callee", "text": "Ja?", "textTranslated": "Yes?", "at": 788918412}
    ],
    "collectedInfo": [{"label": "Date", "value": "Tuesday"}],
    "plan": {"target": "Dentist", "objective": "Move it", "strategy": {"info_to_collect": ["time"], "info_already_known": {"n": 2}}},
    "liveProgress": "Talking",
    "whatITried": ["asked for Monday", "asked for Tuesday"],
    "unresolvedQuestion": "Morning or afternoon?",
    "decisionOptions": [{"id": "am", "title": "Morning", "detail": "9:00"}, {"id": "pm", "title": "Afternoon"}],
    "audit": {"overallStatus": "needs_user", "reason": "r", "calleeEngagement": "high", "evidenceQuality": "ok",
              "userActionNeeded": "pick", "items": [{"fact": "slot free", "verified": "unknown", "evidence": "said so"},
                                                    {"fact": "price", "verified": "true"}]},
    "dialUserId": "user-1",
    "dialUserLanguage": "de",
    "dialUserPhone": "+49 151 000"
})";

// Holds only the keys the decoder requires. An empty callId is accepted here, while a null one is
// rejected in the invalid cases below.
const QByteArray kMinimalTask = R"({"id": "6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8", "callId": "", "title": "T",
    "phoneNumber": "1", "status": "pending", "createdAt": 0, "transcript": [], "collectedInfo": []})";

TEST(OutboundTaskJson, FullTaskRoundTripsExactly)
{
    const QJsonObject original = parse(kFullTask);
    const auto task = OutboundTask::fromJson(original);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->status, OutboundTask::Status::needsDecision);
    EXPECT_EQ(task->transcript.size(), 2);
    EXPECT_EQ(task->transcript[1].speaker, OutboundTask::Speaker::callee);
    // Exact equality on a fractional time shows that reading it into a date and writing it back
    // loses no precision.
    EXPECT_EQ(task->connectedAt->secondsSinceReferenceDate(), 788918410.333333);
    EXPECT_EQ(task->audit->items->at(0).verified, QStringLiteral("unknown"));
    // The second option has no detail key, so it decodes to an empty optional rather than to an
    // empty string.
    EXPECT_FALSE(task->decisionOptions->at(1).detail);

    const QJsonObject written = task->toJson();
    // Whole-object equality means toJson may not rename, drop, add or change the type of any key
    // or number.
    EXPECT_EQ(written, original);
    // The stored text form reads back to the same value.
    const QByteArray bytes = QJsonDocument(written).toJson(QJsonDocument::Compact);
    // This compares optional tasks, so it also relies on equality covering every field of the
    // task.
    EXPECT_EQ(OutboundTask::fromJson(parse(bytes)), task);
    EXPECT_TRUE(bytes.contains("\"id\":\"6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8\""));
}

TEST(OutboundTaskJson, AbsentOptionalsStayAbsent)
{
    const auto task = OutboundTask::fromJson(parse(kMinimalTask));
    ASSERT_TRUE(task);
    EXPECT_FALSE(task->scheduledAt || task->calledAt || task->connectedAt || task->duration || task->summary
                 || task->plan || task->whatITried || task->decisionOptions || task->audit || task->dialUserLanguage);
    // Equality with the fixture shows that toJson leaves absent optionals out rather than writing
    // them as null.
    EXPECT_EQ(task->toJson(), parse(kMinimalTask));
    // Dates count from 2001, not from 1970.
    EXPECT_EQ(task->createdAt.toDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));

    // An explicit null reads the same as a missing key, so this task must equal the one decoded
    // above.
    QJsonObject withNulls = parse(kMinimalTask);
    withNulls.insert(QStringLiteral("summary"), QJsonValue::Null);
    withNulls.insert(QStringLiteral("plan"), QJsonValue::Null);
    withNulls.insert(QStringLiteral("scheduledAt"), QJsonValue::Null);
    EXPECT_EQ(OutboundTask::fromJson(withNulls), task);
}

TEST(OutboundTaskJson, IdsAreWrittenUpperCase)
{
    QJsonObject json = parse(kMinimalTask);
    // A lower-case id is accepted on read, and only the written form is changed to upper case.
    json.insert(QStringLiteral("id"), QStringLiteral("6f1c2a3b-4d5e-4f60-8172-93a4b5c6d7e8"));
    const auto task = OutboundTask::fromJson(json);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->toJson().value(QStringLiteral("id")).toString(), QStringLiteral("6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8"));
    // idText drops the braces that QUuid::toString adds and upper-cases the hex digits.
    EXPECT_EQ(OutboundTask::idText(QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000abcd}"))),
              QStringLiteral("00000000-0000-0000-0000-00000000ABCD"));
}

TEST(OutboundTaskJson, InvalidTasksFailToDecode)
{
    // Each helper starts from a fresh parse of the full task, so every case differs from a valid
    // task in one key only.
    const auto without = [](const char *key) {
        QJsonObject json = parse(kFullTask);
        json.remove(QLatin1StringView(key));
        return json;
    };
    const auto with = [](const char *key, const QJsonValue &value, QByteArray base = kFullTask) {
        QJsonObject json = parse(base);
        json.insert(QLatin1StringView(key), value);
        return json;
    };
    // Each case must make the whole decode fail. The cases cover: required arrays or keys missing,
    // an unknown or null status, a null callId, an id with braces or one that is not a UUID, a
    // date or a duration given as a string, a turn with an unknown speaker, an option without a
    // title, an audit without an overall status, a non-string attempt, and a non-string plan
    // target.
    const QJsonObject cases[] = {
        without("transcript"),
        without("collectedInfo"),
        without("id"),
        without("createdAt"),
        with("status", QStringLiteral("ringing")),
        with("status", QJsonValue::Null),
        with("callId", QJsonValue::Null),
        with("id", QStringLiteral("{6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8}")),
        with("id", QStringLiteral("not-a-uuid")),
        with("createdAt", QStringLiteral("2026-01-01")),
        with("duration", QStringLiteral("93")),
        with("transcript", QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("0A0B0C0D-0E0F-4011-8213-141516171819")},
                                                  {QStringLiteral("speaker"), QStringLiteral("robot")},
                                                  {QStringLiteral("text"), QStringLiteral("x")},
                                                  {QStringLiteral("at"), 1}}}),
        with("decisionOptions", QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("a")}}}),
        with("audit", QJsonObject{{QStringLiteral("reason"), QStringLiteral("no overall status")}}),
        with("whatITried", QJsonArray{1}),
        with("plan", QJsonObject{{QStringLiteral("target"), 3}}),
    };
    for (const QJsonObject &json : cases)
        EXPECT_FALSE(OutboundTask::fromJson(json)) << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
}

TEST(OutboundTaskJson, EqualityCoversNestedFields)
{
    // b is a copy of the optional, so editing b below leaves a untouched, and any inequality comes
    // from the edit alone.
    const auto a = OutboundTask::fromJson(parse(kFullTask));
    auto b = a;
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a, b);
    // Turn 0 has no translation in the fixture, so giving it one must change equality.
    b->transcript[0].textTranslated = QStringLiteral("Hello");
    EXPECT_NE(a, b);
    b = a;
    // The fixture holds 2 here, and the test expects this replacement to compare unequal. Equality
    // therefore reaches through plan, strategy and the infoAlreadyKnown map.
    b->plan->strategy->infoAlreadyKnown->at(QStringLiteral("n")) = JSONValue::fromDouble(2.0);
    EXPECT_NE(a, b);
}

TEST(OutboundTaskJson, OneBadTaskFailsTheList)
{
    QJsonArray list{parse(kFullTask), parse(kMinimalTask)};
    EXPECT_EQ(OutboundTask::listFromJson(list)->size(), 2);
    QJsonObject ringing = parse(kMinimalTask);
    ringing.insert(QStringLiteral("status"), QStringLiteral("ringing"));
    list.append(ringing);
    // A single entry with an unknown status makes listFromJson fail as a whole rather than
    // skipping that entry.
    EXPECT_FALSE(OutboundTask::listFromJson(list));
}

} // namespace
