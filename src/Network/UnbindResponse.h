/*
 * Plain value type filled by fromJson; ok starts false and removed starts empty.
 */
#pragma once
#include "Network/LinkedIdentity.h"

#include <QList>

#include <optional>

// The answer of auth/unbind.
struct UnbindResponse {
    bool ok = false;
    std::optional<bool> removed;
    QList<LinkedIdentity> linkedIdentities;

    static UnbindResponse fromJson(const QJsonValue &json);
};
