#pragma once
#include "Network/AuthTokens.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The account session's token pair, kept as four keychain items.
namespace TokenStorage {

inline const QString accessKey = QStringLiteral("auth.jwt.access");
inline const QString refreshKey = QStringLiteral("auth.jwt.refresh");
inline const QString accessExpiresKey = QStringLiteral("auth.jwt.access_expires_at");
inline const QString refreshExpiresKey = QStringLiteral("auth.jwt.refresh_expires_at");

void save(const AuthTokens &tokens);
// Nothing when any of the four items is missing, not UTF-8, or (for a date) not in the exact
// date form. The dates are not judged here: expired tokens load as they are.
std::optional<AuthTokens> load();
// Rewrites the access token and its expiry only.
void updateAccess(const QString &token, const QDateTime &expiresAt);
void clear();

} // namespace TokenStorage
