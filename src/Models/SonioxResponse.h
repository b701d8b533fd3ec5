#pragma once
#include "Models/SonioxToken.h"

#include <QByteArray>

#include <optional>
#include <vector>

// One result message of the recognition service.
struct SonioxResponse {
    std::vector<SonioxToken> tokens;
    std::optional<qint64> finalAudioProcMs;
    std::optional<qint64> totalAudioProcMs;

    // Nothing for text that is not such a message: not a JSON object, no "tokens" array, or a
    // token or member that does not read (the service's error and end messages among them).
    static std::optional<SonioxResponse> decode(const QByteArray &utf8);
};
