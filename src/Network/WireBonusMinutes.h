#pragma once
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

// Bonus minutes per bucket, whole numbers.
struct WireBonusMinutes {
    std::optional<std::int64_t> voice;
    std::optional<std::int64_t> meeting;

    static WireBonusMinutes fromJson(const QJsonValue &json, const QString &context = {});
};
