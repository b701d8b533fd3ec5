#pragma once
#include <QJsonObject>
#include <QString>

// The translation part of a recognition configuration: one-way translation into one language.
struct SonioxTranslation {
    QString type = QStringLiteral("one_way");
    QString targetLanguage;

    QJsonObject toJson() const
    {
        return QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("target_language"), targetLanguage}};
    }
    bool operator==(const SonioxTranslation &) const = default;
};
