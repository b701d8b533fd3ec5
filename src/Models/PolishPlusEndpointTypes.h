#pragma once
#include "Models/TextAnswer.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// Body and answer of POST "/polish-plus": the raw transcript in, the polished text out.
namespace PolishPlusEndpoint {

struct Request {
    QString text;
    QString userId;

    bool operator==(const Request &) const = default;
    QJsonObject toJson() const;
    static std::optional<Request> fromJson(const QJsonObject &json);
};

using Response = TextAnswer;

} // namespace PolishPlusEndpoint
