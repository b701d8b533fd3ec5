#pragma once
#include <QWidget>

#include <functional>

// The sheet that offers the Pro plan to a user who asked for a meeting-minute top-up (380 × 460).
// A stand-in until the real prompt exists: a title and the two actions.
class ProUpgradePromptView final : public QWidget {
    Q_OBJECT
public:
    ProUpgradePromptView(std::function<void()> onUpgrade, std::function<void()> onCancel, QWidget *parent = nullptr);

    static constexpr QSize preferredSize() { return QSize(380, 460); }
};
