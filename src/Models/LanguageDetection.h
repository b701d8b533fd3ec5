#pragma once
#include <QString>
#include <QStringView>

#include <optional>

// A guess of "ja", "ko" or "zh" from the share of characteristic scripts in a text; nothing when
// the text is too short or no script dominates. White space does not count; every other code
// point, punctuation included, counts toward the total.
std::optional<QString> detectLanguageFromCharacters(QStringView text);
