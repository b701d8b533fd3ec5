#include "Utilities/RawUrlParts.h"

#include <QRegularExpression>

RawUrlParts RawUrlParts::of(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?://([^/?#]*))?"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return {};
    QString authority = m.captured(2);
    authority = authority.section(QLatin1Char('@'), -1); // drop user info
    static const QRegularExpression port(QStringLiteral(":[0-9]*$"));
    authority.remove(port);
    return {m.captured(1), authority};
}
