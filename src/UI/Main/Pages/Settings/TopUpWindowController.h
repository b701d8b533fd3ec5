#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;
class TopUpPickerView;

// The meeting top-up window: a small window of its own (420 × 460) in which a pro user picks a
// pack and purchases it; the pack's product identifier goes to `onPurchase`. The picker's close
// button and a purchase close the window and forget it (the next show() builds a fresh one); the
// window manager's close only hides it, and the next show() brings the same window back with its
// selection. One controller lives as long as the session controller.
class TopUpWindowController final : public QObject {
    Q_OBJECT
public:
    static constexpr int windowWidth = 420;
    static constexpr int windowHeight = 460;

    explicit TopUpWindowController(QObject *parent = nullptr);
    ~TopUpWindowController() override;

    // Called with the chosen pack's product identifier. A window takes the value held when it
    // is built.
    std::function<void(const QString &productId)> onPurchase;

    // Brings the window forward, building it first when there is none.
    void show();

    QWidget *window() const;
    // The window's content (the window itself), or nullptr.
    TopUpPickerView *picker() const;
    // The selection of the current window; empty without one.
    QString selectedProductId() const;

private:
    void dismiss();

    QPointer<QWidget> m_window;
};
