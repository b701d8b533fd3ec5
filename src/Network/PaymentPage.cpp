#include "Network/PaymentPage.h"

#include <QStringList>

std::optional<QUrl> PaymentPage::address(const QUrl &origin, const QString &userId, const std::optional<QString> &productId)
{
    if (origin.isEmpty() || !origin.isValid())
        return std::nullopt;
    QUrl url(origin.toString(QUrl::FullyEncoded) + QStringLiteral("/pay.html"), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;

    // Query values keep the characters a query may hold as they are (":" and "/" of the callback),
    // while "&", "=", "+" and "#" are encoded so that no value can add or cut off an item.
    static const QByteArray literal = "!$'()*,;:@/?";
    auto item = [](const char *name, const QString &value) {
        return QString::fromLatin1(name) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value, literal));
    };
    QStringList items{item("userId", userId), item("callback", callback)};
    if (productId)
        items << item("productId", *productId);
    url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}
