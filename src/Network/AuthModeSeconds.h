#pragma once
#include <QJsonValue>
#include <QString>

#include <optional>

// Seconds used this month per voice-typing mode, as the account answers carry them.
struct AuthModeSeconds {
    double direct = 0;
    double translate = 0;
    double polish = 0;
    std::optional<double> liveConversation; // "live_conversation"; read by nobody

    static AuthModeSeconds fromJson(const QJsonValue &json, const QString &context = {});
};
