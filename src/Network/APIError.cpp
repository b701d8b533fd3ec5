/*
 * Builds APIError values and gives each case its user-facing text. Only the two cases with values
 * have out-of-line factories; they set the members that the other cases leave at zero or empty.
 */
#include "Network/APIError.h"

APIError APIError::quotaExceeded(double totalSeconds, QString plan)
{
    APIError e(Case::quotaExceeded);
    e.m_totalSeconds = totalSeconds;
    e.m_plan = std::move(plan);
    return e;
}

// The status is stored for callers but does not appear in the description text.
APIError APIError::httpError(std::int64_t statusCode)
{
    APIError e(Case::httpError);
    e.m_statusCode = statusCode;
    return e;
}

QString APIError::errorDescription() const
{
    switch (m_case) {
    case Case::quotaExceeded:
        return QStringLiteral("You've used all your minutes. Upgrade your plan for more.");
    case Case::httpError:
        return QStringLiteral("Unable to connect to Talwen. Please check your internet and try again.");
    case Case::invalidResponse:
        return QStringLiteral("Something went wrong. Please try again.");
    case Case::forbidden:
        return QStringLiteral("Your session has expired. Please sign in again.");
    case Case::loginRequired:
        return QStringLiteral("Sign in to continue using Talwen.");
    case Case::anonymousNotAllowed:
        return QStringLiteral("Sign in to use this feature.");
    case Case::proOnlyTopup:
        return QStringLiteral("Top-up Packs are available for Pro members only.");
    }
    // Reached only when m_case holds no listed enumerator; it reuses the invalidResponse text.
    return QStringLiteral("Something went wrong. Please try again.");
}
