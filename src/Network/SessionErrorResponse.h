#pragma once
#include <QJsonValue>
#include <QString>

#include <optional>

// The body of a 403 refusal of an anonymous request.
struct SessionErrorResponse {
    QString error;
    std::optional<bool> registered;
    std::optional<double> totalSeconds;
    std::optional<QString> plan;

    // Throws DecodingError when "error" is missing or a member has the wrong type.
    static SessionErrorResponse fromJson(const QJsonValue &json);
};
