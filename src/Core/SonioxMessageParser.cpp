#include "Core/SonioxMessageParser.h"

#include "App/DebugLog.h"
#include "Models/SonioxResponse.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

bool isHorizontalSpace(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

// Markers such as "<end>" are the service's, not speech.
bool isMarker(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isHorizontalSpace(text.at(from)))
        ++from;
    while (to > from && isHorizontalSpace(text.at(to - 1)))
        --to;
    return to - from >= 2 && text.at(from) == QLatin1Char('<') && text.at(to - 1) == QLatin1Char('>');
}

// Character count and prefix in user-perceived characters.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return text.left(end);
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
        if (m_isTranslateMode) {
            finalText += token.text;
        } else if (end > stored) { // not past `stored`: delivered by an earlier message
            finalText += token.text;
            newLastFinal = std::max(newLastFinal, end);
        }
    }

    if (!finalText.isEmpty()) {
        vlog(QStringLiteral("EMIT endMs %1→%2 len=%3: ").arg(stored).arg(newLastFinal).arg(graphemeCount(finalText))
             + graphemePrefix(finalText, 30));
        m_lastFinalEndMs = newLastFinal;
        results.push_back(TranscriptionResult::final_(finalText));
    } else if (sawFinal) {
        vlog(QStringLiteral("SKIPPED finals: maxEndMs=%1 <= lastFinal=%2").arg(maxEndMs).arg(stored));
    }
    if (!partialText.isEmpty())
        results.push_back(TranscriptionResult::partial(partialText));
    return results;
}
