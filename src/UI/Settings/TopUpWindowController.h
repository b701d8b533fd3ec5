#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The meeting top-up window: a small titled window listing the top-up packs, the recommended one
// chosen; buying a pack hands its product identifier to `onPurchase`. A plain placeholder of the
// full pack picker, kept to what the session controller relies on.
class TopUpWindowController final : public QObject {
    Q_OBJECT
public:
    static constexpr int windowWidth = 420;
    static constexpr int windowHeight = 460;

    explicit TopUpWindowController(QObject *parent = nullptr);
    ~TopUpWindowController() override;

    // Called with the chosen pack's product identifier.
    std::function<void(const QString &productId)> onPurchase;

    // Brings the window forward, building it first when there is none.
    void show();

    QWidget *window() const { return m_window; }
    QString selectedProductId() const { return m_selected; }
    // Buys the selected pack (the window's buy button).
    void purchaseSelected();

    static QStringList productIds();
    static QString recommendedProductId();

private:
    QPointer<QWidget> m_window;
    QString m_selected;
};
