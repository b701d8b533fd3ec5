#pragma once
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

// Whose speech a caption of a translated call holds.
enum class CaptionRole {
    user,   // "user": the application's user, speaking the call's own language
    target, // "target": the called party
};

// "user" / "target"; none for any other text.
std::optional<CaptionRole> captionRoleFromString(const QString &text);
QString captionRoleString(CaptionRole role);

// One caption of a translated call: the recognised text of one utterance and its translation,
// filled in by the backend's partial results until it is done.
struct TranslationCaption {
    QUuid id;
    CaptionRole role = CaptionRole::user;
    QString original;                   // may be empty while the recogniser has nothing yet
    std::optional<QString> translation; // absent until a non-empty one arrives
    bool interim = false;
    bool done = false;
    std::int64_t at = 0; // milliseconds since 1970, from the caption's first message

    friend bool operator==(const TranslationCaption &, const TranslationCaption &) = default;
};
