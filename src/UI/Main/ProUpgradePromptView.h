#pragma once
#include <QWidget>

#include <functional>

class KitButton;

// The sheet that offers the Pro plan to a user who asked for a meeting-minute top-up: a lock, a
// title and body, three perks of Pro and the two actions the presenter supplies (380 × 460). It
// owns no state.
class ProUpgradePromptView final : public QWidget {
    Q_OBJECT
public:
    ProUpgradePromptView(std::function<void()> onUpgrade, std::function<void()> onCancel, QWidget *parent = nullptr);

    static constexpr QSize preferredSize() { return QSize(380, 460); }

    // One perk: a check mark beside the already localised text, which wraps.
    static QWidget *proPerk(const QString &text, QWidget *parent = nullptr);

    KitButton *upgradeButton() const { return m_upgrade; }
    KitButton *cancelButton() const { return m_cancel; }

private:
    KitButton *m_upgrade;
    KitButton *m_cancel;
};
