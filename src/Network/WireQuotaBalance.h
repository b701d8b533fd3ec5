#pragma once
#include "Models/UserQuota.h"
#include "Network/WireQuotaBucket.h"

#include <optional>

// The voice and meeting buckets as the backend sends them (minutes).
struct WireQuotaBalance {
    std::optional<WireQuotaBucket> voice;
    std::optional<WireQuotaBucket> meeting;

    static WireQuotaBalance fromJson(const QJsonValue &json, const QString &context = {});

    // The balance in seconds: minutes × 60 truncated toward zero, a negative limit as −1. Values
    // whose seconds do not fit 64 bits saturate; a non-finite limit counts as unlimited.
    UserQuota::QuotaBalance toModel() const;
};
