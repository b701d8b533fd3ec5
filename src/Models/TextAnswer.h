#pragma once
#include <QJsonObject>
#include <QString>

#include <optional>

// An answer that carries one text: {"text": string, required}. Polishing and translation answer
// in this form.
struct TextAnswer {
    QString text;

    bool operator==(const TextAnswer &) const = default;
    QJsonObject toJson() const;
    static std::optional<TextAnswer> fromJson(const QJsonObject &json);
};
