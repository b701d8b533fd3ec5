#pragma once
#include "Models/QuotaBucket.h"

#include <QWidget>

#include <functional>

class QLabel;
class KitButton;

// The sheet shown when a dictation or a meeting ran out of minutes: a clock symbol, the bucket's
// title and detail, and two actions (upgrade, later) that the presenter supplies. 360 wide, as
// high as its content. It holds no state and calls nothing but its two actions.
class QuotaExhaustedSheet final : public QWidget {
    Q_OBJECT
public:
    QuotaExhaustedSheet(QuotaBucket bucket, std::function<void()> onUpgrade, std::function<void()> onDismiss,
                        QWidget *parent = nullptr);

    QuotaBucket bucket() const { return m_bucket; }
    static constexpr QSize preferredSize() { return QSize(360, 0); }

    // The title and detail keys of a bucket.
    static QString titleKey(QuotaBucket bucket);
    static QString detailKey(QuotaBucket bucket);

    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }
    KitButton *upgradeButton() const { return m_upgrade; }
    KitButton *laterButton() const { return m_later; }

private:
    QuotaBucket m_bucket;
    QLabel *m_title;
    QLabel *m_detail;
    KitButton *m_upgrade;
    KitButton *m_later;
};
