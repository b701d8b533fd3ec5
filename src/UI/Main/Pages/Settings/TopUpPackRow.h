#pragma once
#include "UI/Main/Pages/Settings/TopUpPack.h"

#include <QAbstractButton>

class QLabel;

// One pack of the picker: a radio mark, the pack's name and minutes, its price and, for the
// recommended pack, the recommended capsule. A checkable button: checked while selected.
class TopUpPackRow final : public QAbstractButton {
    Q_OBJECT
public:
    TopUpPackRow(const TopUpPack &pack, QWidget *parent = nullptr);

    const TopUpPack &pack() const { return m_pack; }
    // The recommended capsule, or nullptr.
    QLabel *recommendedMark() const { return m_recommended; }
    QLabel *priceLabel() const { return m_price; }
    QLabel *minutesLabel() const { return m_minutes; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void updateMark();

    TopUpPack m_pack;
    QLabel *m_mark;
    QLabel *m_minutes;
    QLabel *m_price;
    QLabel *m_recommended = nullptr;
};
