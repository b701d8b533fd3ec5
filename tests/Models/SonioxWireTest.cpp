/*
 * Checks the JSON wire format on both sides of the transcription connection. SonioxConfig::make
 * builds a configuration whose encode writes one compact line with a fixed set of members;
 * translation and speaker members appear only when set. encodeWithoutKey gives the same text
 * without the key, for logging. SonioxResponse::decode reads a message of tokens: it ignores
 * unknown members but rejects the whole message when any known member has the wrong type.
 */
#include "Models/SonioxConfig.h"
#include "Models/SonioxResponse.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// An unreadable text yields an empty object, so the key checks below fail rather than crash.
QJsonObject parsed(const QByteArray &text) { return QJsonDocument::fromJson(text).object(); }
// Keys are sorted so the comparison does not depend on the order the members were written in.
QStringList sortedKeys(const QJsonObject &object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}
} // namespace

TEST(SonioxConfigTest, VoiceTypingWritesExactlyItsNineMembers)
{
    const auto config = SonioxConfig::make(QStringLiteral("k-1"), {QStringLiteral("en"), QStringLiteral("zh")}, std::nullopt);
    const QByteArray text = config.encode();
    // One line and no null means the text is compact and absent optional members are left out
    // rather than written as null.
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_FALSE(text.contains("null"));
    const QJsonObject json = parsed(text);
    EXPECT_EQ(sortedKeys(json),
              (QStringList{"api_key", "audio_format", "enable_endpoint_detection", "enable_language_identification",
                           "language_hints", "max_endpoint_delay_ms", "model", "num_channels", "sample_rate"}));
    EXPECT_EQ(json["api_key"].toString(), "k-1");
    EXPECT_EQ(json["model"].toString(), "stt-rt-v4");
    EXPECT_EQ(json["audio_format"].toString(), "pcm_s16le");
    EXPECT_EQ(json["sample_rate"].toInt(), 16000);
    EXPECT_EQ(json["num_channels"].toInt(), 1);
    EXPECT_EQ(json["language_hints"].toArray(), QJsonArray({"en", "zh"}));
    EXPECT_EQ(json["enable_language_identification"], QJsonValue(true));
    EXPECT_EQ(json["enable_endpoint_detection"], QJsonValue(true));
    EXPECT_EQ(json["max_endpoint_delay_ms"].toInt(), 5000);
}

TEST(SonioxConfigTest, ATargetAddsOneWayTranslationAndAShorterEndpointDelay)
{
    const auto config = SonioxConfig::make(QStringLiteral("k"), {}, QStringLiteral("ja"));
    const QJsonObject json = parsed(config.encode());
    // A target shortens the endpoint delay from 5000 to 2000 ms and adds a one-way translation
    // object. An empty hint list is still written, as an empty array.
    EXPECT_EQ(json["max_endpoint_delay_ms"].toInt(), 2000);
    EXPECT_EQ(json["translation"].toObject(), (QJsonObject{{"type", "one_way"}, {"target_language", "ja"}}));
    EXPECT_EQ(json["language_hints"].toArray(), QJsonArray());
    // Speaker members stay out unless they are set.
    EXPECT_FALSE(json.contains("enable_speaker_diarization"));
    EXPECT_FALSE(json.contains("max_num_speakers"));
}

TEST(SonioxConfigTest, SpeakerMembersAppearOnlyWhenSetAndTheLogCopyHasNoKey)
{
    auto config = SonioxConfig::make(QStringLiteral("secret-key"), {QStringLiteral("en")}, std::nullopt);
    config.enableSpeakerDiarization = true;
    config.maxNumSpeakers = 6;
    const QJsonObject json = parsed(config.encode());
    EXPECT_EQ(json["enable_speaker_diarization"], QJsonValue(true));
    EXPECT_EQ(json["max_num_speakers"].toInt(), 6);
    // min_num_speakers stays out because only the maximum was set.
    EXPECT_FALSE(json.contains("min_num_speakers"));

    // The logged copy drops the api_key member and its value but keeps the other members
    // unchanged, as the model member shows.
    const QByteArray logged = config.encodeWithoutKey();
    EXPECT_FALSE(logged.contains("api_key"));
    EXPECT_FALSE(logged.contains("secret-key"));
    EXPECT_TRUE(logged.contains("\"model\":\"stt-rt-v4\""));
}

TEST(SonioxResponseTest, ReadsTokensAndIgnoresUnknownMembers)
{
    // The first token carries an unknown array member and the message an unknown other member;
    // both are skipped. The second token gives end_ms as null.
    const auto response = SonioxResponse::decode(R"({"tokens":[
        {"text":" hi","is_final":true,"start_ms":10,"end_ms":400,"confidence":0.93,"language":"en",
         "translation_status":"original","speaker":"1","extra":[1,2]},
        {"text":"x","is_final":false,"end_ms":null}],
        "final_audio_proc_ms":380,"total_audio_proc_ms":900,"other":"ignored"})");
    ASSERT_TRUE(response);
    ASSERT_EQ(response->tokens.size(), 2u);
    const SonioxToken &first = response->tokens[0];
    EXPECT_EQ(first.text, " hi");
    EXPECT_TRUE(first.isFinal);
    EXPECT_EQ(first.startMs, 10);
    EXPECT_EQ(first.endMs, 400);
    EXPECT_DOUBLE_EQ(*first.confidence, 0.93);
    EXPECT_EQ(first.language, QStringLiteral("en"));
    EXPECT_EQ(first.translationStatus, QStringLiteral("original"));
    EXPECT_EQ(first.speaker, QStringLiteral("1"));
    // A null end_ms reads as an empty optional, not as zero.
    EXPECT_FALSE(response->tokens[1].endMs);
    EXPECT_EQ(response->finalAudioProcMs, 380);
    EXPECT_EQ(response->totalAudioProcMs, 900);
}

TEST(SonioxResponseTest, AnyUnreadableTokenOrMemberMakesTheWholeMessageUnreadable)
{
    // Each text fails for one reason: not an object, or no tokens array (an error message
    // included). Other reasons are a token without text or is_final, a member of the wrong type, a
    // quoted or fractional millisecond value, a numeric speaker, a quoted final_audio_proc_ms, or
    // a token that is not an object. The case with a valid first token shows that one bad token
    // drops the whole message.
    const char *unreadable[] = {
        "",
        "not json",
        "[]",
        R"({"error_code":401,"error_message":"bad key"})",
        R"({"tokens":{}})",
        R"({"tokens":[{"is_final":true}]})",
        R"({"tokens":[{"text":"a"}]})",
        R"({"tokens":[{"text":"a","is_final":"true"}]})",
        R"({"tokens":[{"text":5,"is_final":true}]})",
        R"({"tokens":[{"text":"a","is_final":true,"end_ms":"400"}]})",
        R"({"tokens":[{"text":"a","is_final":true,"end_ms":1.5}]})",
        R"({"tokens":[{"text":"a","is_final":true,"confidence":"high"}]})",
        R"({"tokens":[{"text":"a","is_final":true,"speaker":1}]})",
        R"({"tokens":[{"text":"ok","is_final":true},{"text":"a","is_final":1}]})",
        R"({"tokens":[],"final_audio_proc_ms":"x"})",
        R"({"tokens":["a"]})",
    };
    for (const char *text : unreadable)
        EXPECT_FALSE(SonioxResponse::decode(text)) << text;
    // An empty tokens array is valid and decodes to a message with no tokens.
    const auto empty = SonioxResponse::decode(R"({"tokens":[]})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->tokens.empty());
}
