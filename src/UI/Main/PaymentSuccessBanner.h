#pragma once
#include <QWidget>

#include <functional>

class Banner;

// The banner with the message of a completed payment (already localised) and its close button.
class PaymentSuccessBanner final : public QWidget {
    Q_OBJECT
public:
    PaymentSuccessBanner(const QString &message, std::function<void()> onClose, QWidget *parent = nullptr);

    Banner *banner() const { return m_banner; }

private:
    Banner *m_banner;
};
