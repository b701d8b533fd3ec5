#pragma once
#include <QString>
#include <QUrl>

#include <optional>

// The address of the payment page: the payment origin's text + "/pay.html", with the user, the
// address the page returns to and, when one is chosen, the product. Built in this one place for
// every way to the page (the plan prompts, the top-up window, the recording panel's banner).
namespace PaymentPage {

inline const QString callback = QStringLiteral("talwen://payment-success");

// Nothing when the origin is not an absolute address with a host.
std::optional<QUrl> address(const QUrl &origin, const QString &userId, const std::optional<QString> &productId = std::nullopt);

} // namespace PaymentPage
