#pragma once
#include "UI/Common/KitButton.h"
#include "UI/Main/Pages/Settings/UsageRows.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class AppState;
class CapsuleBadge;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SessionController;

// The sheet with the month's voice and meeting usage (460 × 520): a header with the plan badge and
// a close button, the two buckets' rows in a scroll area, and the buttons to upgrade or buy a
// top-up. It reads the plan and the quota from AppState and follows their changes while open,
// updating its rows in place. Every way out runs `onDismiss` first.
class UsageDetailsView final : public QWidget {
    Q_OBJECT
public:
    UsageDetailsView(AppState &appState, SessionController &sessionController, std::function<void()> onDismiss,
                     QWidget *parent = nullptr);

    static constexpr QSize preferredSize() { return QSize(460, 520); }

    // What the sheet shows now.
    const UsageRows::Content &content() const { return m_content; }
    QLabel *planBadge() const;
    QWidget *scrollContent() const { return m_scrollContent; }
    KitButton *upgradeButton() const { return m_upgrade; }
    KitButton *topUpButton() const { return m_topUp; }
    // The value label of a stat row, by section and row, or nullptr.
    QLabel *statValue(int section, int row) const;

Q_SIGNALS:
    // The rows were brought up to date with AppState (once per burst of changes).
    void contentApplied();

private:
    QWidget *buildHeader();
    void rebuildScrollContent();
    void rebuildCtaRow();
    void refresh();
    void apply(const UsageRows::Content &content);

    AppState &m_appState;
    QPointer<SessionController> m_sessionController;
    std::function<void()> m_onDismiss;
    UsageRows::Content m_content;
    QTimer m_refresh;

    CapsuleBadge *m_badge = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_scrollContent;
    QList<QList<QLabel *>> m_statValues; // per section, per row
    QHBoxLayout *m_ctaRow = nullptr;
    QPointer<KitButton> m_upgrade;
    QPointer<KitButton> m_topUp;
};
