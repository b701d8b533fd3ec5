/*
 * Builds a call's WebSocket address one step at a time: check the id, map the scheme, join the
 * route and encoded id, swap the scheme, recheck. Any failing step gives nothing.
 */
#include "Network/CallSocketAddress.h"

#include "Network/UrlBuilder.h"
#include "Utilities/BuildSettings.h"

namespace CallSocketAddress {

std::optional<QUrl> make(const QUrl &baseURL, const QString &route, const QString &callId)
{
    // The id is refused before it is joined, so an id that names no single segment never reaches
    // the path.
    if (UrlBuilder::isUnsafeSegment(callId))
        return std::nullopt;
    const QString scheme = baseURL.scheme();
    QString socketScheme;
    if (scheme == QLatin1String("http"))
        socketScheme = QStringLiteral("ws");
    else if (scheme == QLatin1String("https"))
        socketScheme = QStringLiteral("wss");
    else
        return std::nullopt;
    auto url = UrlBuilder::join(baseURL, route + QLatin1Char('/') + UrlBuilder::segment(callId));
    if (!url)
        return std::nullopt;
    url->setScheme(socketScheme);
    if (!url->isValid())
        return std::nullopt;
    // For example, an http base on a remote host maps to ws and is refused; https always maps to
    // wss.
    if (socketScheme == QLatin1String("ws") && !BuildSettings::isLoopback(*url))
        return std::nullopt;
    return url;
}

} // namespace CallSocketAddress
