#pragma once
#include "Models/TranscriptionMode.h"
#include "Models/UserPlan.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>

// The application's snapshot of the user's voice-typing quota. Every duration here is in SECONDS
// (the backend sends minutes; the conversions from its answers multiply by 60).
struct UserQuota {
    struct ModeSeconds {
        double direct = 0;
        double translate = 0;
        double polish = 0;
        bool operator==(const ModeSeconds &) const = default;
    };
    struct QuotaBalance {
        struct Bucket {
            std::int64_t usedSeconds = 0;
            std::int64_t limitSeconds = 0; // −1: unlimited
            QString monthKey;
            bool operator==(const Bucket &) const = default;
        };
        std::optional<Bucket> voice;
        std::optional<Bucket> meeting;
        bool operator==(const QuotaBalance &) const = default;
    };

    std::optional<double> totalSeconds;
    std::optional<double> monthlySeconds;
    std::optional<ModeSeconds> modeSeconds;
    std::optional<double> paidRemainingSeconds;
    UserPlan plan = UserPlan::free;
    QString monthKey;
    bool registered = false;
    std::optional<double> anonLimit;
    std::optional<QuotaBalance> quotaBalance;
    std::optional<bool> fairUseWarningTriggered;
    std::optional<QString> planMigratedFrom;
    std::optional<std::int64_t> bonusVoiceSeconds;
    std::optional<std::int64_t> bonusMeetingSeconds;
    std::optional<std::int64_t> inviteRewardSeconds;

    bool operator==(const UserQuota &) const = default;

    // "Unlimited": the greatest finite double.
    static constexpr double unlimited = std::numeric_limits<double>::max();
    // Free allowances per month, in seconds.
    static double freeAllowance(TranscriptionMode mode);

    // The seconds a dictation in `mode` may still use; never negative.
    double remainingSeconds(TranscriptionMode mode) const;

    // The stored JSON form (absent optionals left out; "plan" as its raw text).
    QJsonObject toJson() const;
    // Absent when a required member is missing, any present member is of the wrong type, or an
    // integer member holds a fraction. Null optional members read as absent; unknown members are ignored.
    static std::optional<UserQuota> fromJson(const QJsonObject &json);
};
