#pragma once
#include "Models/TextAnswer.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// Body and answer of POST "/translate".
namespace TranslateEndpoint {

struct Request {
    QString text;
    QString targetLang; // the target as the caller names it (the dictation sends the language's name)
    QString userId;

    bool operator==(const Request &) const = default;
    QJsonObject toJson() const;
    static std::optional<Request> fromJson(const QJsonObject &json);
};

using Response = TextAnswer;

} // namespace TranslateEndpoint
