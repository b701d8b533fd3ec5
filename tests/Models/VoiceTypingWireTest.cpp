/*
 * Checks the JSON wire format of the voice-typing request and answer types without any network.
 * Request bodies are serialized with toJson and compared as compact text. Answers are built from
 * parsed text by fromJson, and an empty optional means the shape was rejected. Round trips through
 * toJson and fromJson must give back equal values, so both directions and operator== are tested
 * together.
 */
#include "Models/PolishPlusEndpointTypes.h"
#include "Models/TranslateEndpointTypes.h"
#include "Models/UsageEndpointTypes.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

// A syntax error is recorded as a non-fatal failure tagged with the text. A non-object document
// yields an empty QJsonObject, so a bad fixture still lets the test go on.
QJsonObject parse(const char *text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

// Compact output has no whitespace, and QJsonObject keeps its keys sorted. Expected strings must
// therefore list members alphabetically, whatever order toJson inserts them in.
QByteArray compact(const QJsonObject &json)
{
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

TEST(VoiceTypingRequests, BodiesCarryExactlyTheirMembers)
{
    EXPECT_EQ(compact(PolishPlusEndpoint::Request{QStringLiteral("hi there"), QStringLiteral("u1")}.toJson()),
              QByteArray(R"({"text":"hi there","userId":"u1"})"));
    EXPECT_EQ(compact(TranslateEndpoint::Request{QStringLiteral("hola"), QStringLiteral("English"), QStringLiteral("u1")}
                          .toJson()),
              QByteArray(R"({"targetLang":"English","text":"hola","userId":"u1"})"));

    // The polished flag is an empty optional here, and the expected body shows that an empty
    // optional produces no member at all.
    UsageEndpoint::Request usage{QStringLiteral("anon-1"), 12.345, QStringLiteral("direct"), std::nullopt};
    EXPECT_EQ(compact(usage.toJson()), QByteArray(R"({"mode":"direct","seconds":12.345,"userId":"anon-1"})"));
    // A false value must be written as an explicit false rather than dropped like an empty
    // optional. The round trip that follows proves fromJson reads it back.
    usage.polished = false;
    EXPECT_EQ(usage.toJson().value(QStringLiteral("polished")), QJsonValue(false));
    EXPECT_EQ(UsageEndpoint::Request::fromJson(usage.toJson()), usage);
}

TEST(VoiceTypingAnswers, DecodeByTheirRequiredMembers)
{
    // In usageCases below, the same flag means the usage answer decodes.
    struct Case {
        const char *json;
        bool polish; // decodes as a polish answer (the translate answer has the same shape)
    };
    // Only a string "text" member is accepted. An empty string and unknown extra members pass,
    // while a missing, null, numeric or differently named member is rejected.
    const Case textCases[] = {
        {R"({"text":"Hello."})", true},
        {R"({"text":"","extra":{"a":1}})", true},
        {R"({})", false},
        {R"({"text":null})", false},
        {R"({"text":5})", false},
        {R"({"result":"Hello."})", false},
    };
    for (const Case &c : textCases) {
        EXPECT_EQ(PolishPlusEndpoint::Response::fromJson(parse(c.json)).has_value(), c.polish) << c.json;
        EXPECT_EQ(TranslateEndpoint::Response::fromJson(parse(c.json)).has_value(), c.polish) << c.json;
    }
    EXPECT_EQ(PolishPlusEndpoint::Response::fromJson(parse(R"({"text":"Hi."})"))->text, QStringLiteral("Hi."));

    // totalSeconds, monthlySeconds and plan are required with their types. Present optional
    // members fail the whole decode when their value is of the wrong kind, as with a fractional
    // bonusMinutesRemaining, a string bucketExhausted or a fractional inviteeAdded. Null counts as
    // absent, and unknown members are ignored.
    const Case usageCases[] = {
        {R"({"totalSeconds":10,"monthlySeconds":5.5,"plan":"free"})", true},
        {R"({"totalSeconds":10,"monthlySeconds":5.5})", false},
        {R"({"totalSeconds":10,"plan":"free"})", false},
        {R"({"totalSeconds":"10","monthlySeconds":5.5,"plan":"free"})", false},
        {R"({"totalSeconds":10,"monthlySeconds":5.5,"plan":"free","bonusMinutesRemaining":2.5})", false},
        {R"({"totalSeconds":10,"monthlySeconds":5.5,"plan":"free","bucketExhausted":"yes"})", false},
        {R"({"totalSeconds":10,"monthlySeconds":5.5,"plan":"free","inviteReward":{"inviteeAdded":0.5}})", false},
        {R"({"totalSeconds":10,"monthlySeconds":5.5,"plan":"free","inviteReward":null,"overageMinutes":null})", true},
        {R"({"totalSeconds":10,"monthlySeconds":5.5,"plan":"free","somethingElse":[1]})", true},
    };
    for (const Case &c : usageCases)
        EXPECT_EQ(UsageEndpoint::Response::fromJson(parse(c.json)).has_value(), c.polish) << c.json;
}

TEST(VoiceTypingAnswers, UsageAnswerReadsEveryMember)
{
    // Every optional member is present, so comparing against a fully built value checks that each
    // field is read. Re-decoding expected.toJson() then checks that each field is written back.
    const auto answer = UsageEndpoint::Response::fromJson(parse(
        R"({"totalSeconds":100.5,"monthlySeconds":50,"plan":"plus","fairUseWarningTriggered":true,
            "bonusMinutesRemaining":12,"inviteReward":{"inviteeAdded":2,"inviterCapped":false},
            "bucketExhausted":true,"overageMinutes":1.25})"));
    ASSERT_TRUE(answer.has_value());
    UsageEndpoint::Response expected;
    expected.totalSeconds = 100.5;
    expected.monthlySeconds = 50;
    expected.plan = QStringLiteral("plus");
    expected.fairUseWarningTriggered = true;
    expected.bonusMinutesRemaining = 12;
    expected.inviteReward = UsageEndpoint::Response::InviteRewardSignal{2, false};
    expected.bucketExhausted = true;
    expected.overageMinutes = 1.25;
    EXPECT_EQ(*answer, expected);
    EXPECT_EQ(UsageEndpoint::Response::fromJson(expected.toJson()), expected);

    // An empty inviteReward object is kept as a present reward whose members are empty. Absent
    // top-level optionals stay empty and are left out again by toJson.
    const auto bare = UsageEndpoint::Response::fromJson(parse(R"({"totalSeconds":0,"monthlySeconds":0,"plan":"x","inviteReward":{}})"));
    ASSERT_TRUE(bare.has_value());
    EXPECT_FALSE(bare->bucketExhausted.has_value());
    ASSERT_TRUE(bare->inviteReward.has_value());
    EXPECT_FALSE(bare->inviteReward->inviteeAdded.has_value());
    EXPECT_EQ(compact(bare->toJson()), QByteArray(R"({"inviteReward":{},"monthlySeconds":0,"plan":"x","totalSeconds":0})"));
}

} // namespace
