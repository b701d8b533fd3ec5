/*
 * Turns each result message into at most one final and one partial result, keeping the end time of
 * the last delivered final in m_lastFinalEndMs between calls. Outside translate mode, final tokens
 * that end at or before that time are treated as repeats and skipped. In translate mode, final
 * translated tokens are all kept and the stored end time stays as it was.
 */
#include "Core/SonioxMessageParser.h"

#include "Utilities/DebugLog.h"
#include "Models/SonioxResponse.h"
#include "Utilities/Graphemes.h"

#include <algorithm>

namespace {

// Markers such as "<end>" are the service's, not speech.
bool isMarker(const QString &text)
{
    // Trimmed first, so " <end> " counts as a marker.
    const QString trimmed = Graphemes::trimHorizontal(text);
    return trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('<')) && trimmed.endsWith(QLatin1Char('>'));
}

} // namespace

std::vector<TranscriptionResult> SonioxMessageParser::parse(const QByteArray &utf8)
{
    std::vector<TranscriptionResult> results;
    const auto response = SonioxResponse::decode(utf8);
    if (!response || response->tokens.empty())
        return results;

    QString finalText;
    QString partialText;
    const qint64 stored = m_lastFinalEndMs;
    qint64 newLastFinal = stored;
    qint64 maxEndMs = 0;
    bool sawFinal = false;

    for (const SonioxToken &token : response->tokens) {
        if (isMarker(token.text))
            continue;
        // Tokens with any status other than "translation" are skipped. Translate mode also skips
        // tokens without a status, so only translated tokens remain.
        if (token.translationStatus && *token.translationStatus != QLatin1String("translation"))
            continue;
        if (m_isTranslateMode && !token.translationStatus)
            continue;
        if (!token.isFinal) {
            partialText += token.text;
            continue;
        }
        const qint64 end = token.endMs.value_or(0);
        maxEndMs = std::max(maxEndMs, end);
        sawFinal = true;
        // In translate mode newLastFinal stays at stored, so m_lastFinalEndMs does not change.
        if (m_isTranslateMode) {
            finalText += token.text;
        } else if (end > stored) { // not past `stored`: delivered by an earlier message
            finalText += token.text;
            newLastFinal = std::max(newLastFinal, end);
        }
    }

    if (!finalText.isEmpty()) {
        vlog(QStringLiteral("EMIT endMs %1→%2 len=%3: ").arg(stored).arg(newLastFinal).arg(Graphemes::count(finalText))
             + Graphemes::prefix(finalText, 30));
        m_lastFinalEndMs = newLastFinal;
        results.push_back(TranscriptionResult::final_(finalText));
    } else if (sawFinal) {
        vlog(QStringLiteral("SKIPPED finals: maxEndMs=%1 <= lastFinal=%2").arg(maxEndMs).arg(stored));
    }
    if (!partialText.isEmpty())
        results.push_back(TranscriptionResult::partial(partialText));
    return results;
}
