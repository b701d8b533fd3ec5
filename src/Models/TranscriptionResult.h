#pragma once
#include <QString>

// A result of the recognition socket: `partial` text replaces the earlier partial text; `final_`
// text is appended to what came before.
struct TranscriptionResult {
    enum class Kind { partial, final_ };

    Kind kind = Kind::partial;
    QString text;

    static TranscriptionResult partial(QString text) { return {Kind::partial, std::move(text)}; }
    static TranscriptionResult final_(QString text) { return {Kind::final_, std::move(text)}; }
    bool isFinal() const { return kind == Kind::final_; }
    bool operator==(const TranscriptionResult &) const = default;
};
