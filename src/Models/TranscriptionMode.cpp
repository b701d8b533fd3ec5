/*
 * Maps each dictation mode to its raw text and back, and builds localisation keys from that text
 * for the names and descriptions.
 */
#include "Models/TranscriptionMode.h"

#include "Utilities/L10n.h"

QString TranscriptionModes::rawValue(TranscriptionMode mode)
{
    switch (mode) {
    case TranscriptionMode::polish:
        return QStringLiteral("polish");
    case TranscriptionMode::direct:
        return QStringLiteral("direct");
    case TranscriptionMode::translate:
        return QStringLiteral("translate");
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer; it
    // falls back to the polish text.
    return QStringLiteral("polish");
}

std::optional<TranscriptionMode> TranscriptionModes::fromRawValue(const QString &raw)
{
    for (TranscriptionMode mode : all) {
        if (raw == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}

QString TranscriptionModes::displayName(TranscriptionMode mode)
{
    return L(QStringLiteral("mode.") + rawValue(mode));
}

QString TranscriptionModes::description(TranscriptionMode mode)
{
    return L(QStringLiteral("mode.") + rawValue(mode) + QStringLiteral(".desc"));
}
