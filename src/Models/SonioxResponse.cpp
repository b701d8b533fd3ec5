/*
 * Turns one text message of the recognition service into a SonioxResponse, or into nothing. decode
 * parses the JSON, requires a top-level object with a "tokens" array, and passes each element to
 * SonioxToken::fromJson. It then reads the two optional processing-time integers. Any single
 * failure rejects the whole message, so no partial token list is ever kept.
 */
#include "Models/SonioxResponse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {
bool readInteger(const QJsonObject &object, const char *key, std::optional<qint64> &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    // Rejects strings, booleans, fractions such as 1.5 (trunc gives 1) and magnitudes above
    // 9.0e15, which keeps the cast below within qint64's range.
    if (!value.isDouble() || std::trunc(value.toDouble()) != value.toDouble() || std::abs(value.toDouble()) > 9.0e15)
        return false;
    out = qint64(value.toDouble());
    return true;
}
} // namespace

std::optional<SonioxResponse> SonioxResponse::decode(const QByteArray &utf8)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue tokens = object.value(QLatin1String("tokens"));
    if (!tokens.isArray())
        return std::nullopt;

    SonioxResponse response;
    const QJsonArray array = tokens.toArray();
    response.tokens.reserve(size_t(array.size()));
    for (const QJsonValue &value : array) {
        auto token = SonioxToken::fromJson(value);
        if (!token)
            return std::nullopt;
        response.tokens.push_back(std::move(*token));
    }
    if (!readInteger(object, "final_audio_proc_ms", response.finalAudioProcMs)
        || !readInteger(object, "total_audio_proc_ms", response.totalAudioProcMs))
        return std::nullopt;
    return response;
}
