#pragma once
#include <QJsonValue>
#include <QString>

#include <optional>

// One token of a recognition result message.
struct SonioxToken {
    QString text;
    bool isFinal = false;
    std::optional<qint64> startMs;
    std::optional<qint64> endMs;
    std::optional<double> confidence;
    std::optional<QString> language;
    std::optional<QString> translationStatus;
    std::optional<QString> speaker;

    // Nothing when "text" or "is_final" is missing or a member has the wrong JSON type; null
    // counts as absent for the optional members, and unknown members are ignored.
    static std::optional<SonioxToken> fromJson(const QJsonValue &value);
    bool operator==(const SonioxToken &) const = default;
};
