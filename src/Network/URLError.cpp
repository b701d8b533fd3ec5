/*
 * Gives each URLError code a fixed English message for the user and a name spelled as the
 * enumerator.
 */
#include "Network/URLError.h"

QString URLError::errorDescription() const
{
    // There is no default label: unknown, and any value not listed, leaves the switch and gets the
    // general message below.
    switch (m_code) {
    // The endpoints throw badURL when an address cannot be built, before anything is sent.
    case Code::badURL:
        return QStringLiteral("The address of the server is not valid.");
    case Code::timedOut:
        return QStringLiteral("The request timed out.");
    case Code::cannotConnectToHost:
        return QStringLiteral("Could not connect to the server.");
    case Code::cannotFindHost:
        return QStringLiteral("The server could not be found.");
    case Code::networkConnectionLost:
        return QStringLiteral("The network connection was lost.");
    case Code::secureConnectionFailed:
        return QStringLiteral("A secure connection to the server could not be made.");
    case Code::badServerResponse:
        return QStringLiteral("The server returned a bad response.");
    // This is also the code startTranslationCall throws for a non-2xx answer whose body is not a
    // readable refusal.
    case Code::cannotParseResponse:
        return QStringLiteral("The server's response could not be read.");
    case Code::cancelled:
        return QStringLiteral("The request was cancelled.");
    case Code::unknown:
        break;
    }
    return QStringLiteral("The network request failed.");
}

QString URLError::codeName() const
{
    // Kept in step with the enumerators. unknown falls out of the switch and gets the same name as
    // any unlisted value.
    switch (m_code) {
    case Code::badURL:
        return QStringLiteral("badURL");
    case Code::timedOut:
        return QStringLiteral("timedOut");
    case Code::cannotConnectToHost:
        return QStringLiteral("cannotConnectToHost");
    case Code::cannotFindHost:
        return QStringLiteral("cannotFindHost");
    case Code::networkConnectionLost:
        return QStringLiteral("networkConnectionLost");
    case Code::secureConnectionFailed:
        return QStringLiteral("secureConnectionFailed");
    case Code::badServerResponse:
        return QStringLiteral("badServerResponse");
    case Code::cannotParseResponse:
        return QStringLiteral("cannotParseResponse");
    case Code::cancelled:
        return QStringLiteral("cancelled");
    case Code::unknown:
        break;
    }
    return QStringLiteral("unknown");
}
