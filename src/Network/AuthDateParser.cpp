#include "Network/AuthDateParser.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace AuthDateParser {

std::optional<QDateTime> parse(const QString &text)
{
    // Qt's ISO reader also takes texts without the fraction or with an offset: check the exact
    // shape first.
    static const QRegularExpression shape(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QString format(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

} // namespace AuthDateParser
