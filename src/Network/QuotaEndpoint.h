#pragma once
#include "Network/WireBonusMinutes.h"
#include "Network/WireQuotaBalance.h"

#include <QJsonValue>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <optional>

// GET "quota": the user's quota, named by the user id in the query; no credentials.
namespace QuotaEndpoint {

struct Response {
    struct ModeSeconds {
        double direct = 0;
        double translate = 0;
        double polish = 0;
    };

    double totalSeconds = 0;
    double monthlySeconds = 0;
    ModeSeconds modeSeconds;
    QString plan; // read exactly by its users
    QString monthKey;
    std::optional<bool> registered;
    std::optional<double> anonLimit;
    std::optional<double> remainingSeconds;
    std::optional<WireQuotaBalance> quotaBalance; // minutes
    std::optional<bool> fairUseWarningTriggered;
    std::optional<QString> planMigrationFrom;
    std::optional<WireBonusMinutes> bonusMinutes; // minutes
    std::optional<std::int64_t> inviteRewardBonusMinutes;

    static Response fromJson(const QJsonValue &json);
};

inline constexpr std::chrono::milliseconds timeout{15000};

// One request. Throws APIError::invalidResponse for a non-2xx answer (its body unread) or an
// unusable base address, URLError when no answer arrives, DecodingError for an answer of the wrong
// shape. `email` and `name` are sent only when given, even when empty.
QCoro::Task<Response> fetch(QString userId, std::optional<QString> email = std::nullopt,
                            std::optional<QString> name = std::nullopt);

} // namespace QuotaEndpoint
