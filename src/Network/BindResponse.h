/*
 * Decoded auth/bind answer: a success flag, an optional already-bound flag and the linked
 * identities.
 */
#pragma once
#include "Network/LinkedIdentity.h"

#include <QList>

#include <optional>

// The answer of auth/bind.
struct BindResponse {
    bool ok = false;
    std::optional<bool> alreadyBound;
    QList<LinkedIdentity> linkedIdentities;

    static BindResponse fromJson(const QJsonValue &json);
};
