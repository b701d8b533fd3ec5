#pragma once
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The three dictation modes, in the order of the mode cycle.
enum class TranscriptionMode { polish, direct, translate };

namespace TranscriptionModes {
inline constexpr std::array<TranscriptionMode, 3> all{TranscriptionMode::polish, TranscriptionMode::direct,
                                                      TranscriptionMode::translate};
// The raw text ("polish", "direct", "translate"): the identifier, the JSON form and the wire form.
QString rawValue(TranscriptionMode mode);
// Exact, case-sensitive reading; any other text gives no mode.
std::optional<TranscriptionMode> fromRawValue(const QString &raw);
// The user-visible name and one-line description, looked up by key ("mode.polish", "mode.polish.desc").
QString displayName(TranscriptionMode mode);
QString description(TranscriptionMode mode);
} // namespace TranscriptionModes
