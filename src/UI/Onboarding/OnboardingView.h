#pragma once
#include "Models/HotkeySpec.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppState;
class AuthManager;
class AuthSession;
class PermissionChecker;

// The first-run flow. A stand-in until the real onboarding exists: one button that stores
// "hasCompletedOnboarding" = true and then calls onComplete.
class OnboardingView final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const HotkeySpec &)> onUpdateRecordSpec;
        std::function<void(const HotkeySpec &)> onUpdateModeSpec;
        std::function<void()> onPauseHotkey;
        std::function<void()> onResumeHotkey;
        std::function<void()> onComplete;
    };

    // Takes ownership of `permissionChecker` (a new one when none is given).
    OnboardingView(AppState &appState, AuthManager &authManager, AuthSession &authSession, Callbacks callbacks,
                   PermissionChecker *permissionChecker = nullptr, QWidget *parent = nullptr);

    PermissionChecker *permissionChecker() const { return m_permissionChecker; }

    // What the finish button does.
    void finish();

private:
    AppState &m_appState;
    Callbacks m_callbacks;
    PermissionChecker *m_permissionChecker;
};
