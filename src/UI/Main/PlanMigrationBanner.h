#pragma once
#include <QWidget>

#include <functional>

class Banner;

// The banner telling the user that the backend moved the account to a new plan, with its close
// button.
class PlanMigrationBanner final : public QWidget {
    Q_OBJECT
public:
    explicit PlanMigrationBanner(std::function<void()> onClose, QWidget *parent = nullptr);

    Banner *banner() const { return m_banner; }

private:
    Banner *m_banner;
};
