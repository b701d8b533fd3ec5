#pragma once
#include <QString>
#include <QUrl>

// Addresses and identifiers fixed at build time (CMake cache variables). For tests and local runs
// the outside parties' addresses can be overridden through the environment, but only with
// loopback addresses; without an override only https/wss addresses (or loopback ones) are used.
namespace BuildSettings {

QUrl apiBaseUrl();        // TALWEN_API_BASE_URL
QUrl payUrl();            // TALWEN_PAY_URL; the backend base address when unset
QUrl sttUrl();            // TALWEN_STT_URL
QUrl phoneBaseUrl();      // TALWEN_PHONE_BASE_URL
QUrl appleAuthUrl();      // TALWEN_APPLE_AUTH_URL
QUrl googleAuthUrl();     // TALWEN_GOOGLE_AUTH_URL
QUrl googleTokenUrl();    // TALWEN_GOOGLE_TOKEN_URL
QUrl googleUserInfoUrl(); // TALWEN_GOOGLE_USERINFO_URL
QUrl docsUrl();           // TALWEN_DOCS_URL

QString phoneToken();
QString appleServicesId();
QUrl appleRedirectUrl();
QString googleClientId();
QString googleClientSecret();
QString bundleId();
QString privateRelayDomain();
QString version();

// True for http(s)/ws(s) addresses whose host is 127.0.0.1, localhost or [::1].
bool isLoopback(const QUrl &url);

// The rule behind every address above: the override when it is a loopback address, else the
// built-in value when it is secure or loopback, else an empty URL.
QUrl resolveAddress(const char *envName, const QString &builtIn);

} // namespace BuildSettings
