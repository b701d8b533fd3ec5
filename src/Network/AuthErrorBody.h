#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// The body of a failed account or bearer call: {"error", "detail"}, both optional.
struct AuthErrorBody {
    std::optional<QString> error;
    std::optional<QString> detail;

    // A body that is not such an object (not JSON, another kind of value, a member of another
    // type) gives both members absent.
    static AuthErrorBody decode(const QByteArray &body);
};
