/*
 * Turns the build-time configuration strings into addresses and identifiers. Each address getter
 * goes through resolveAddress. An environment override is taken only when it parses strictly as a
 * loopback http(s)/ws(s) URL. Otherwise the built-in value is used when it is https/wss with a
 * host, or loopback. When neither holds, the result is an empty QUrl. payUrl adds a fallback to
 * the backend base address, and the identifiers are returned as built.
 */
#include "Utilities/BuildSettings.h"

#include "Utilities/DebugLog.h"
#include "TalwenBuildConfig.h"

namespace BuildSettings {

namespace {
QString text(const char *value) { return QString::fromUtf8(value); }

bool isSecure(const QUrl &url)
{
    const QString scheme = url.scheme();
    // A scheme alone is not enough: a URL whose host is empty is refused even with https or wss.
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("wss"));
}
} // namespace

bool isLoopback(const QUrl &url)
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ws"),
                                     QStringLiteral("wss")};
    if (!url.isValid() || !schemes.contains(url.scheme()))
        return false;
    const QString host = url.host();
    // QUrl::host() gives an IPv6 host without its brackets, which is why "[::1]" is compared as
    // "::1".
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

QUrl resolveAddress(const char *envName, const QString &builtIn)
{
    const QString override = qEnvironmentVariable(envName);
    if (!override.isEmpty()) {
        const QUrl url(override, QUrl::StrictMode);
        if (isLoopback(url))
            return url;
        // A rejected override is logged by variable name only, never by its value, and the
        // built-in address is then still tried.
        vlog(QStringLiteral("BuildSettings: ignoring %1, not a loopback address").arg(QString::fromLatin1(envName)));
    }
    const QUrl url(builtIn, QUrl::StrictMode);
    if (isSecure(url) || isLoopback(url))
        return url;
    // An empty URL means there is no usable address: neither a non-loopback override nor an
    // insecure built-in value gets through.
    return {};
}

QUrl apiBaseUrl() { return resolveAddress("TALWEN_API_BASE_URL", text(talwen::build::apiBaseUrl)); }

QUrl payUrl()
{
    const QString builtIn = text(talwen::build::payUrl);
    if (builtIn.isEmpty() && qEnvironmentVariableIsEmpty("TALWEN_PAY_URL"))
        return apiBaseUrl();
    // When only the API base is built in, a loopback TALWEN_PAY_URL override still applies, with
    // the API base as the value it falls back to.
    return resolveAddress("TALWEN_PAY_URL", builtIn.isEmpty() ? text(talwen::build::apiBaseUrl) : builtIn);
}

QUrl sttUrl() { return resolveAddress("TALWEN_STT_URL", text(talwen::build::sttUrl)); }
QUrl phoneBaseUrl() { return resolveAddress("TALWEN_PHONE_BASE_URL", text(talwen::build::phoneBaseUrl)); }
QUrl appleAuthUrl() { return resolveAddress("TALWEN_APPLE_AUTH_URL", text(talwen::build::appleAuthUrl)); }
QUrl googleAuthUrl() { return resolveAddress("TALWEN_GOOGLE_AUTH_URL", text(talwen::build::googleAuthUrl)); }
QUrl googleTokenUrl() { return resolveAddress("TALWEN_GOOGLE_TOKEN_URL", text(talwen::build::googleTokenUrl)); }
QUrl googleUserInfoUrl()
{
    return resolveAddress("TALWEN_GOOGLE_USERINFO_URL", text(talwen::build::googleUserInfoUrl));
}
QUrl docsUrl() { return resolveAddress("TALWEN_DOCS_URL", text(talwen::build::docsUrl)); }

QString phoneToken() { return text(talwen::build::phoneToken); }
QString appleServicesId() { return text(talwen::build::appleServicesId); }
// Unlike the addresses above, this one skips resolveAddress, so it gets no scheme check and no
// override.
QUrl appleRedirectUrl() { return QUrl(text(talwen::build::appleRedirectUrl)); }
QString googleClientId() { return text(talwen::build::googleClientId); }
QString googleClientSecret() { return text(talwen::build::googleClientSecret); }
QString bundleId() { return text(talwen::build::bundleId); }
QString privateRelayDomain() { return text(talwen::build::privateRelayDomain); }
QString version() { return text(talwen::build::version); }

} // namespace BuildSettings
