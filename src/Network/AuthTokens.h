#pragma once
#include <QDateTime>
#include <QString>

// The signed-in account's backend tokens. A plain value: two pairs are equal when both texts and
// both expiry instants are equal.
struct AuthTokens {
    QString accessToken;
    QString refreshToken;
    QDateTime accessExpiresAt;
    QDateTime refreshExpiresAt;

    bool operator==(const AuthTokens &other) const
    {
        return accessToken == other.accessToken && refreshToken == other.refreshToken
            && accessExpiresAt == other.accessExpiresAt && refreshExpiresAt == other.refreshExpiresAt;
    }
    bool operator!=(const AuthTokens &other) const { return !(*this == other); }
};
