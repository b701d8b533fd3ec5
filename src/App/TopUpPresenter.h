#pragma once
#include <QString>

#include <functional>

// The meeting top-up window as the session controller sees it. The views implement it; the
// controller keeps the one the composition root hands it.
class TopUpPresenter {
public:
    virtual ~TopUpPresenter() = default;

    // Called with the product identifier of the pack the user purchases.
    virtual void setOnPurchase(std::function<void(const QString &productId)> onPurchase) = 0;
    // Brings the window forward, building it first when there is none.
    virtual void show() = 0;
};
