#pragma once
#include "UI/Onboarding/AccessibilityTutorialMock.h"
#include "Utilities/TimerSource.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AccessibilityTutorialMock;
class AppState;
class KitButton;
class PermissionChecker;
class QLabel;

enum class PermissionType { microphone, accessibility };

// The step that asks for one permission. On this desktop "accessibility" means an X11 session with
// the input extensions the hotkeys and the paste need: the page shows at once whether it is there,
// polls every 0.5 s while it shows, and, when it appears, marks it in AppState and announces it
// once (the hotkey monitor restarts on that). Its button opens a help page on switching sessions.
class PermissionsStepView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double pollInterval = 0.5;

    // Takes ownership of `permissionChecker`. `timers` drive the mock's animation.
    PermissionsStepView(AppState &appState, PermissionType type, PermissionChecker *permissionChecker,
                        std::shared_ptr<TimerSource> timers, QWidget *parent = nullptr);
    ~PermissionsStepView() override;

    PermissionType permissionType() const { return m_type; }
    bool isGranted() const { return m_isGranted; }
    PermissionChecker *permissionChecker() const { return m_checker; }
    // Present only while the accessibility page is not granted.
    AccessibilityTutorialMock *mock() const { return m_mock; }
    KitButton *grantButton() const { return m_button; }

    // Reads the permission into the checker, the page and AppState.
    void checkPermission();
    // The grant button.
    void handleGrant();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void appear();
    void disappear();
    void setGranted(bool granted);
    void refresh();
    void onAccessibilityGranted();

    AppState &m_appState;
    PermissionType m_type;
    PermissionChecker *m_checker;
    std::shared_ptr<TimerSource> m_timers;
    bool m_isGranted = false;
    bool m_appeared = false;

    QLabel *m_icon = nullptr;
    QWidget *m_grantedRow = nullptr;
    KitButton *m_button = nullptr;
    QPointer<AccessibilityTutorialMock> m_mock;
    QLabel *m_hint = nullptr;
};
