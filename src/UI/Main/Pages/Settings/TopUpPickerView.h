#pragma once
#include "UI/Main/Pages/Settings/TopUpPack.h"

#include <QList>
#include <QWidget>

#include <functional>

class KitButton;
class TopUpPackRow;

// The content of the top-up window (420 × 460), shown as the window itself: a header with a close
// button, the packs to choose from, two notes and the purchase button. The selection is its own
// and lasts as long as it does. Pressing its background moves the window.
class TopUpPickerView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 420;
    static constexpr int fixedHeight = 460;

    TopUpPickerView(std::function<void(const QString &productId)> onChoose, std::function<void()> onDismiss,
                    QString selected, const QList<TopUpPack> &packs, QWidget *parent = nullptr);

    QString selected() const { return m_selected; }
    // As a press on the pack's row.
    void select(const QString &productId);

    QList<TopUpPackRow *> rows() const { return m_rows; }
    KitButton *purchaseButton() const { return m_purchase; }
    KitButton *closeButton() const { return m_close; }

Q_SIGNALS:
    void selectedChanged(const QString &productId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *buildHeader();

    std::function<void(const QString &)> m_onChoose;
    std::function<void()> m_onDismiss;
    QString m_selected;
    QList<TopUpPackRow *> m_rows;
    KitButton *m_purchase = nullptr;
    KitButton *m_close = nullptr;
};
