#pragma once
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

class SessionController;

// The payment side of a SessionController: opens the web payment page, answers its two returns
// (the payment callback and the finished purchase) and opens the top-up window or, for a plan
// without top-ups, the prompt that they need Pro. Owned by the controller.
class SessionPayments {
public:
    explicit SessionPayments(SessionController &owner);

    void openPaymentPage(const std::optional<QString> &productId);
    void handlePaymentCallback(const QString &rawUrl);
    QCoro::Task<> handlePaymentComplete(QUrl url);
    void showTopUp();

private:
    QCoro::Task<> runPaymentCallback(std::optional<QString> orderId, std::optional<QString> plan);
    // Whether the backend says the order is paid; a failed check counts as not paid.
    QCoro::Task<bool> isOrderPaid(QString orderId);
    // The signed-in profile again after a purchase; a failure is only logged.
    QCoro::Task<> refreshProfile();
    void showPaymentSuccess(const QString &message);

    SessionController &m_owner;
};
