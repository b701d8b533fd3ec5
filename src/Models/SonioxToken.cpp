/*
 * Reads one token object of a recognition message into a SonioxToken. fromJson demands a string
 * "text" and a boolean "is_final", then fills the optional members through two helpers. The
 * helpers treat absent and null alike as unset, and treat a present value of any other JSON type
 * as failure. One failure discards the whole token.
 */
#include "Models/SonioxToken.h"

#include <QJsonObject>

#include <cmath>

namespace {

// A JSON number with an integral value that fits 64 bits; anything else is the wrong type.
bool readInteger(const QJsonObject &object, const char *key, std::optional<qint64> &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // 1200.0 passes as 1200; 12.5 fails because trunc gives 12; anything beyond 9.0e15 in
    // magnitude fails, so the cast below cannot leave qint64's range.
    if (std::trunc(number) != number || std::abs(number) > 9.0e15)
        return false;
    out = qint64(number);
    return true;
}

bool readString(const QJsonObject &object, const char *key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace

std::optional<SonioxToken> SonioxToken::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue text = object.value(QLatin1String("text"));
    const QJsonValue isFinal = object.value(QLatin1String("is_final"));
    if (!text.isString() || !isFinal.isBool())
        return std::nullopt;

    SonioxToken token;
    token.text = text.toString();
    token.isFinal = isFinal.toBool();
    const QJsonValue confidence = object.value(QLatin1String("confidence"));
    // Any JSON number is taken as is, with no range check; a string or boolean confidence rejects
    // the token.
    if (confidence.isDouble())
        token.confidence = confidence.toDouble();
    else if (!confidence.isUndefined() && !confidence.isNull())
        return std::nullopt;
    if (!readInteger(object, "start_ms", token.startMs) || !readInteger(object, "end_ms", token.endMs)
        || !readString(object, "language", token.language)
        || !readString(object, "translation_status", token.translationStatus)
        || !readString(object, "speaker", token.speaker))
        return std::nullopt;
    return token;
}
