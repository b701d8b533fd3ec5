/*
 * Keeps the session's access and refresh tokens and their two expiry dates as four keychain items,
 * written as UTF-8 text with the dates in AuthDateParser's form. Loading succeeds only when all
 * four items read back, so a partly written or partly cleared set gives no session at all.
 */
#include "Auth/TokenStorage.h"

#include "Network/AuthDateParser.h"
#include "Auth/KeychainHelper.h"

#include <QStringDecoder>

namespace TokenStorage {

namespace {

std::optional<QString> loadText(const QString &key)
{
    const std::optional<QByteArray> data = KeychainHelper::load(key);
    if (!data)
        return std::nullopt;
    // Stateless, strict decoding: invalid bytes set the error flag, and the item then reads as
    // missing rather than as text with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QDateTime> loadDate(const QString &key)
{
    const std::optional<QString> text = loadText(key);
    if (!text)
        return std::nullopt;
    // Text that is read but not accepted by the parser also gives nothing.
    return AuthDateParser::parse(*text);
}

} // namespace

void save(const AuthTokens &tokens)
{
    KeychainHelper::save(accessKey, tokens.accessToken.toUtf8());
    KeychainHelper::save(refreshKey, tokens.refreshToken.toUtf8());
    KeychainHelper::save(accessExpiresKey, AuthDateParser::format(tokens.accessExpiresAt).toUtf8());
    KeychainHelper::save(refreshExpiresKey, AuthDateParser::format(tokens.refreshExpiresAt).toUtf8());
}

std::optional<AuthTokens> load()
{
    // Stops at the first item that fails; the order of the checks changes only how many items are
    // read, not the outcome.
    const std::optional<QString> access = loadText(accessKey);
    if (!access)
        return std::nullopt;
    const std::optional<QString> refresh = loadText(refreshKey);
    if (!refresh)
        return std::nullopt;
    const std::optional<QDateTime> accessExpires = loadDate(accessExpiresKey);
    if (!accessExpires)
        return std::nullopt;
    const std::optional<QDateTime> refreshExpires = loadDate(refreshExpiresKey);
    if (!refreshExpires)
        return std::nullopt;
    return AuthTokens{*access, *refresh, *accessExpires, *refreshExpires};
}

void updateAccess(const QString &token, const QDateTime &expiresAt)
{
    KeychainHelper::save(accessKey, token.toUtf8());
    KeychainHelper::save(accessExpiresKey, AuthDateParser::format(expiresAt).toUtf8());
}

void clear()
{
    KeychainHelper::remove(accessKey);
    KeychainHelper::remove(refreshKey);
    KeychainHelper::remove(accessExpiresKey);
    KeychainHelper::remove(refreshExpiresKey);
}

} // namespace TokenStorage
