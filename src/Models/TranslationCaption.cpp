/*
 * Converts caption roles to and from their wire texts, matching exactly and case-sensitively.
 */
#include "Models/TranslationCaption.h"

std::optional<CaptionRole> captionRoleFromString(const QString &text)
{
    if (text == QLatin1String("user"))
        return CaptionRole::user;
    if (text == QLatin1String("target"))
        return CaptionRole::target;
    return std::nullopt;
}

QString captionRoleString(CaptionRole role)
{
    // Any role that is not user gives "target".
    return role == CaptionRole::user ? QStringLiteral("user") : QStringLiteral("target");
}
