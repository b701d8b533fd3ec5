/*
 * Reads the optional "error" and "detail" strings of a failed answer; any DecodingError yields
 * both absent, so a malformed body never fails with DecodingError.
 */
#include "Network/AuthErrorBody.h"

#include "Models/JsonReader.h"

AuthErrorBody AuthErrorBody::decode(const QByteArray &body)
{
    try {
        const JsonReader reader(WireJson::parse(body));
        AuthErrorBody out;
        out.error = reader.optionalString(QStringLiteral("error"));
        out.detail = reader.optionalString(QStringLiteral("detail"));
        return out;
    } catch (const DecodingError &) {
        return {};
    }
}
