/*
 * Builds request addresses from pieces the caller has already percent-encoded, working on encoded
 * bytes so nothing is decoded or encoded twice on the way.
 */
#include "Network/UrlBuilder.h"

namespace UrlBuilder {

std::optional<QUrl> join(const QUrl &base, const QString &encodedPath, const QByteArray &encodedQuery)
{
    if (!base.isValid() || base.isRelative() || base.host().isEmpty())
        return std::nullopt;
    QByteArray text = base.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (text.endsWith('/'))
        text.chop(1);
    QString path = encodedPath;
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    text += '/' + path.toLatin1();
    if (!encodedQuery.isEmpty())
        text += '?' + encodedQuery;
    // StrictMode makes a badly escaped result come back invalid, and so nullopt rather than a
    // silently repaired address.
    const QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString segment(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

bool isUnsafeSegment(const QString &text)
{
    return text.isEmpty() || text == QLatin1String(".") || text == QLatin1String("..");
}

QByteArray query(const QList<QPair<QString, QString>> &items)
{
    QByteArray out;
    for (const auto &[name, value] : items) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

} // namespace UrlBuilder
