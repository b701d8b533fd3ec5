#pragma once
#include "Models/SonioxTranslation.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The first message of every recognition connection. Absent optional members are left out of the
// JSON object, not written as null.
struct SonioxConfig {
    QString apiKey;
    QString model = QStringLiteral("stt-rt-v4");
    QString audioFormat = QStringLiteral("pcm_s16le");
    int sampleRate = 16000;
    int numChannels = 1;
    QStringList languageHints;
    bool enableLanguageIdentification = true;
    bool enableEndpointDetection = true;
    int maxEndpointDelayMs = 5000;
    std::optional<SonioxTranslation> translation;
    std::optional<bool> enableSpeakerDiarization;
    std::optional<int> minNumSpeakers;
    std::optional<int> maxNumSpeakers;

    // The configuration of a dictation: with a target, one-way translation into it and a shorter
    // endpoint delay.
    static SonioxConfig make(QString apiKey, QStringList languageHints, std::optional<QString> translateTarget);

    QJsonObject toJson() const;
    QByteArray encode() const;
    // The JSON text without "api_key", for the log.
    QByteArray encodeWithoutKey() const;
};
