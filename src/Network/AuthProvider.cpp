/*
 * Converts AuthProvider values to and from the lowercase text sent as "provider".
 */
#include "Network/AuthProvider.h"

namespace AuthProviders {

QString rawValue(AuthProvider provider)
{
    switch (provider) {
    case AuthProvider::apple:
        return QStringLiteral("apple");
    case AuthProvider::google:
        return QStringLiteral("google");
    case AuthProvider::phone:
        return QStringLiteral("phone");
    }
    // Reached only for a value outside the three enumerators, such as an integer cast to the enum;
    // it reads as "phone".
    return QStringLiteral("phone");
}

std::optional<AuthProvider> fromRawValue(const QString &raw)
{
    // Compares the input with each case's text. The match is exact and case-sensitive, so "Apple"
    // or "" gives nullopt.
    for (AuthProvider p : {AuthProvider::apple, AuthProvider::google, AuthProvider::phone}) {
        if (rawValue(p) == raw)
            return p;
    }
    return std::nullopt;
}

} // namespace AuthProviders
