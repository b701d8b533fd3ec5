#include "Core/CaptionMerger.h"

#include "Utilities/NumericConversions.h"

#include <QJsonValue>
#include <QVariant>

#include <algorithm>

namespace CaptionMerger {

namespace {

// A member of another JSON type counts as absent.
std::optional<QString> stringMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool boolMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

} // namespace

std::optional<std::int64_t> messageTime(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Integers that the parser kept exact stay exact; anything else is cut to its whole part.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    return wholeSeconds(value.toDouble());
}

Result apply(QList<TranslationCaption> &captions, const QJsonObject &message, std::int64_t nowMs)
{
    const auto roleText = stringMember(message, QStringLiteral("role"));
    const auto role = roleText ? captionRoleFromString(*roleText) : std::nullopt;
    if (!role)
        return {};

    const QString original = stringMember(message, QStringLiteral("original")).value_or(QString());
    std::optional<QString> translation = stringMember(message, QStringLiteral("translation"));
    if (translation && translation->isEmpty())
        translation.reset();
    const bool interim = boolMember(message, QStringLiteral("interim"));
    const bool done = boolMember(message, QStringLiteral("done"));

    // The open caption of this role stands near the end: search backwards.
    for (qsizetype i = captions.size() - 1; i >= 0; --i) {
        TranslationCaption &open = captions[i];
        if (open.role != *role || open.done)
            continue;
        if (!original.isEmpty())
            open.original = original;
        if (translation)
            open.translation = translation;
        open.interim = interim;
        open.done = done;
        return {Result::Kind::updated, i};
    }

    TranslationCaption caption;
    caption.id = QUuid::createUuid();
    caption.role = *role;
    caption.original = original;
    caption.translation = translation;
    caption.interim = interim;
    caption.done = done;
    caption.at = messageTime(message.value(QStringLiteral("at"))).value_or(nowMs);
    // The list is sorted already: a stable insert after every caption with the same or an earlier
    // "at" is the stable sort of the whole list.
    const auto position = std::upper_bound(captions.cbegin(), captions.cend(), caption.at,
                                           [](std::int64_t at, const TranslationCaption &c) { return at < c.at; });
    const qsizetype index = position - captions.cbegin();
    captions.insert(index, caption);
    return {Result::Kind::appended, index};
}

} // namespace CaptionMerger
