/*
 * Builds the opening configuration of a recognition connection and serializes it as compact JSON
 * text, with or without the API key. make fills the key, language hints and optional translation.
 * toJson writes the fixed members and any optional ones that are set, and the two encoders turn
 * that object into bytes.
 */
#include "Models/SonioxConfig.h"

#include <QJsonArray>
#include <QJsonDocument>

// With a target, translation is one-way into it and the endpoint delay drops from the default 5000
// to 2000 milliseconds; without one, both stay at their defaults.
SonioxConfig SonioxConfig::make(QString apiKey, QStringList languageHints, std::optional<QString> translateTarget)
{
    SonioxConfig config;
    config.apiKey = std::move(apiKey);
    config.languageHints = std::move(languageHints);
    if (translateTarget) {
        config.translation = SonioxTranslation{QStringLiteral("one_way"), *translateTarget};
        config.maxEndpointDelayMs = 2000;
    }
    return config;
}

QJsonObject SonioxConfig::toJson() const
{
    // These members are written on every call, whatever their values.
    QJsonObject object{
        {QStringLiteral("api_key"), apiKey},
        {QStringLiteral("model"), model},
        {QStringLiteral("audio_format"), audioFormat},
        {QStringLiteral("sample_rate"), sampleRate},
        {QStringLiteral("num_channels"), numChannels},
        {QStringLiteral("language_hints"), QJsonArray::fromStringList(languageHints)},
        {QStringLiteral("enable_language_identification"), enableLanguageIdentification},
        {QStringLiteral("enable_endpoint_detection"), enableEndpointDetection},
        {QStringLiteral("max_endpoint_delay_ms"), maxEndpointDelayMs},
    };
    if (translation)
        object.insert(QStringLiteral("translation"), translation->toJson());
    // Diarization and the speaker counts are written only when set.
    if (enableSpeakerDiarization)
        object.insert(QStringLiteral("enable_speaker_diarization"), *enableSpeakerDiarization);
    if (minNumSpeakers)
        object.insert(QStringLiteral("min_num_speakers"), *minNumSpeakers);
    if (maxNumSpeakers)
        object.insert(QStringLiteral("max_num_speakers"), *maxNumSpeakers);
    return object;
}

QByteArray SonioxConfig::encode() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Compact); }

// Removes the key from a fresh object built by toJson, so the configuration itself keeps its key.
QByteArray SonioxConfig::encodeWithoutKey() const
{
    QJsonObject object = toJson();
    object.remove(QStringLiteral("api_key"));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
