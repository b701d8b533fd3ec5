#pragma once
#include <QJsonValue>
#include <QString>

// The answer of auth/refresh: a new access token only.
struct RefreshResponse {
    QString accessToken;
    QString accessExpiresAt;

    static RefreshResponse fromJson(const QJsonValue &json);
};
