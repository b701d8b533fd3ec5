/*
 * Splits a URL with a regular expression instead of QUrl, so the host keeps its written case; only
 * the scheme is lower-cased.
 */
#include "Utilities/RawUrlParts.h"

#include <QRegularExpression>

namespace {
const QRegularExpression &shape()
{
    static const QRegularExpression shape(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?://([^/?#]*))?"));
    return shape;
}
} // namespace

RawUrlParts RawUrlParts::of(const QString &text)
{
    const QRegularExpressionMatch m = shape().match(text);
    if (!m.hasMatch())
        return {};
    QString authority = m.captured(2);
    authority = authority.section(QLatin1Char('@'), -1); // drop user info
    static const QRegularExpression port(QStringLiteral(":[0-9]*$"));
    authority.remove(port);
    return {m.captured(1).toLower(), authority};
}

QString RawUrlParts::withLowerCaseScheme(const QString &text)
{
    const QRegularExpressionMatch m = shape().match(text);
    if (!m.hasMatch())
        return text;
    return m.captured(1).toLower() + text.mid(m.capturedEnd(1));
}
