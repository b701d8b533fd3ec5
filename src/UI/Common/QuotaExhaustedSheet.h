#pragma once
#include "Models/QuotaBucket.h"

#include <QWidget>

#include <functional>

// The sheet shown when a dictation or a meeting ran out of minutes (360 wide, height of its
// content). A stand-in until the real sheet exists: the bucket's title and the two actions.
class QuotaExhaustedSheet final : public QWidget {
    Q_OBJECT
public:
    QuotaExhaustedSheet(QuotaBucket bucket, std::function<void()> onUpgrade, std::function<void()> onDismiss,
                        QWidget *parent = nullptr);

    QuotaBucket bucket() const { return m_bucket; }
    static constexpr QSize preferredSize() { return QSize(360, 0); }

private:
    QuotaBucket m_bucket;
};
