#pragma once
#include "Models/TranslationCaption.h"

#include <QJsonObject>
#include <QList>

#include <cstdint>

// Folds one "caption" message of the translated-call socket into the caption list. Each role has
// at most one open (not done) caption, which takes the partial results until one marks it done;
// the next message of that role opens a new caption. The list stays in ascending order of `at`.
namespace CaptionMerger {

struct Result {
    enum class Kind { dropped, updated, appended };
    Kind kind = Kind::dropped;
    qsizetype index = -1; // where the caption now stands; -1 when dropped
};

// `nowMs` stamps a new caption whose message carries no "at".
Result apply(QList<TranslationCaption> &captions, const QJsonObject &message, std::int64_t nowMs);

// The "at" of a message: whole milliseconds, saturating (NaN reads as 0); none when absent or not
// a number.
std::optional<std::int64_t> messageTime(const QJsonValue &value);

} // namespace CaptionMerger
