#pragma once
#include <QString>

#include <optional>

// A kind of sign-in method; its raw text travels as "provider".
enum class AuthProvider { apple, google, phone };

namespace AuthProviders {
QString rawValue(AuthProvider provider); // "apple", "google", "phone"
std::optional<AuthProvider> fromRawValue(const QString &raw);
} // namespace AuthProviders
