#pragma once
#include "Models/HotkeySpec.h"
#include "UI/Onboarding/OnboardingStep.h"
#include "UI/Onboarding/StepFlag.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <optional>

class AppState;
class PermissionChecker;
class SystemSettingsOpener;

// The navigation of the first-run flow: which step shows, when its forward control is enabled,
// Back, the two permission-driven advances, the microphone request, the hotkey capture sheet's role
// and the finish. The steps' pass flags live here so that going back and forth keeps them; the step
// views are made anew on every visit and report through those flags. Main thread only.
class OnboardingFlowModel final : public QObject {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const HotkeySpec &)> onUpdateRecordSpec;
        std::function<void(const HotkeySpec &)> onUpdateModeSpec;
        std::function<void()> onComplete;
    };

    // What the bottom bar's forward control is on a step.
    enum class ForwardControl { none, continueButton, micTestButton, getStartedButton };

    // Takes ownership of `permissionChecker` (used for the microphone request only).
    OnboardingFlowModel(AppState &appState, Callbacks callbacks, PermissionChecker *permissionChecker,
                        SystemSettingsOpener *settingsOpener = nullptr, QObject *parent = nullptr);
    ~OnboardingFlowModel() override;

    OnboardingStep currentStep() const { return m_currentStep; }
    bool canContinue() const;
    bool showsBack() const { return m_currentStep != OnboardingStep::accessibility; }
    ForwardControl forwardControl() const { return forwardControlFor(m_currentStep); }
    QString forwardTitle() const;
    static ForwardControl forwardControlFor(OnboardingStep step);

    bool recordHotkeyTested() const { return m_recordHotkeyTested; }
    bool modeHotkeyTested() const { return m_modeHotkeyTested; }
    bool micTestPassed() const { return m_micTestPassed; }
    bool micFault() const { return m_micFault; }
    bool modeIntroPassed() const { return m_modeIntroPassed; }
    bool polishTestPassed() const { return m_polishTestPassed; }
    bool translateTestPassed() const { return m_translateTestPassed; }
    bool requestingMic() const { return m_requestingMic; }
    std::optional<HotkeyRole> captureSheetRole() const { return m_captureSheetRole; }

    void setRecordHotkeyTested(bool value);
    void setModeHotkeyTested(bool value);
    void setMicTestPassed(bool value);
    void setMicFault(bool value);
    void setModeIntroPassed(bool value);
    void setPolishTestPassed(bool value);
    void setTranslateTestPassed(bool value);

    // The flags as the steps receive them.
    StepFlag flag(bool (OnboardingFlowModel::*getter)() const, void (OnboardingFlowModel::*setter)(bool));

    // One step forward / back; nothing at either end.
    void advance();
    void back();
    // The forward button of every step but the hotkey steps, the mic test and sign-in.
    void handleContinue();
    // The forward button of the mic test: the sound settings after a fault, else onward.
    void micTestAction();
    // The forward button of sign-in: stores that the flow was finished, then onComplete.
    void finish();
    // The current button's action, whichever it is.
    void forward();

    void requestCaptureSheet(HotkeyRole role);
    void saveCapturedChord(HotkeyRole role, const HotkeySpec &spec);
    void cancelCaptureSheet();

    PermissionChecker *permissionChecker() const { return m_permissionChecker; }

    // For the snapshot tool: a step shown directly.
    void showStepForPreview(OnboardingStep step);

Q_SIGNALS:
    void currentStepChanged(OnboardingStep step);
    // Anything the bottom bar shows may have changed (flags, permissions, sign-in).
    void navigationChanged();
    void captureSheetRoleChanged();

private:
    void setCurrentStep(OnboardingStep step);
    void setRequestingMic(bool value);
    void setFlag(bool &field, bool value);
    void onAccessibilityChanged();
    void onMicrophoneChanged();
    QCoro::Task<> requestMicrophone();

    AppState &m_appState;
    Callbacks m_callbacks;
    PermissionChecker *m_permissionChecker;
    SystemSettingsOpener *m_settingsOpener;

    OnboardingStep m_currentStep = OnboardingStep::accessibility;
    bool m_recordHotkeyTested = false;
    bool m_modeHotkeyTested = false;
    bool m_micTestPassed = false;
    bool m_micFault = false;
    bool m_modeIntroPassed = false;
    bool m_polishTestPassed = false;
    bool m_translateTestPassed = false;
    bool m_requestingMic = false;
    std::optional<HotkeyRole> m_captureSheetRole;
    // The permission values last seen, so that only real changes count.
    bool m_seenAccessibility = false;
    bool m_seenMicrophone = false;
};
