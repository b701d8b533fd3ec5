/*
 * Measures and cuts text by grapheme clusters with QTextBoundaryFinder. A cluster count is first
 * turned into a UTF-16 offset, and the QStringView is sliced there. prefix and dropPrefix share
 * offsetAfter, while suffix walks back from the end. The space helpers test single UTF-16 units.
 */
#include "Utilities/Graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

bool isHorizontalSpace(QChar c)
{
    // Separator_Space covers the ordinary, no-break and ideographic spaces, while '\n' is a
    // control character and so never matches.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

qsizetype count(QStringView text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype n = 0;
    // Each boundary after the start closes one cluster, so "e" followed by a combining accent has
    // boundaries 0 and 2 and counts as 1.
    while (finder.toNextBoundary() != -1)
        ++n;
    return n;
}

qsizetype offsetAfter(QStringView text, qsizetype characters)
{
    if (characters <= 0 || text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype n = 0;
    qsizetype at = 0;
    while (n < characters) {
        const qsizetype next = finder.toNextBoundary();
        // When the text runs out first, the whole length is returned, so prefix gives everything
        // and dropPrefix gives an empty string.
        if (next == -1)
            return text.size();
        at = next;
        ++n;
    }
    return at;
}

QString prefix(QStringView text, qsizetype characters)
{
    return text.left(offsetAfter(text, characters)).toString();
}

QString dropPrefix(QStringView text, qsizetype characters)
{
    return text.mid(offsetAfter(text, characters)).toString();
}

QString suffix(QStringView text, qsizetype characters)
{
    if (characters <= 0 || text.isEmpty())
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.toEnd();
    qsizetype start = text.size();
    // The loop stops at offset 0, so asking for more clusters than the text holds returns the
    // whole text.
    for (qsizetype taken = 0; taken < characters && start > 0; ++taken) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0)
            break;
        start = previous;
    }
    return text.mid(start).toString();
}

QString trimHorizontal(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin).toString();
}

bool isHorizontalSpaceOnly(QStringView text)
{
    for (QChar c : text)
        if (!isHorizontalSpace(c))
            return false;
    // Empty text has no non-space unit, so it counts as space-only.
    return true;
}

} // namespace Graphemes
