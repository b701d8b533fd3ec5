#pragma once
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

// Body and answer of POST "/usage", the report of seconds used after a dictation or a meeting.
namespace UsageEndpoint {

struct Request {
    QString userId;
    double seconds = 0; // unrounded
    QString mode;       // a dictation mode's raw text, or "meeting_translator"
    std::optional<bool> polished;

    bool operator==(const Request &) const = default;
    QJsonObject toJson() const;
    static std::optional<Request> fromJson(const QJsonObject &json);
};

struct Response {
    struct InviteRewardSignal {
        std::optional<std::int64_t> inviteeAdded;
        std::optional<bool> inviterCapped;

        bool operator==(const InviteRewardSignal &) const = default;
        QJsonObject toJson() const;
        static std::optional<InviteRewardSignal> fromJson(const QJsonObject &json);
    };

    double totalSeconds = 0;
    double monthlySeconds = 0;
    QString plan;
    std::optional<bool> fairUseWarningTriggered;
    std::optional<std::int64_t> bonusMinutesRemaining;
    std::optional<InviteRewardSignal> inviteReward;
    std::optional<bool> bucketExhausted;
    std::optional<double> overageMinutes;

    bool operator==(const Response &) const = default;
    QJsonObject toJson() const;
    static std::optional<Response> fromJson(const QJsonObject &json);
};

} // namespace UsageEndpoint
