#pragma once
#include <QJsonValue>

// The answer of auth/logout.
struct LogoutResponse {
    bool ok = false;

    static LogoutResponse fromJson(const QJsonValue &json);
};
