#pragma once
#include "Models/HotkeySpec.h"
#include "UI/Onboarding/OnboardingStep.h"
#include "Utilities/TimerSource.h"

#include <QDateTime>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class AudioInput;
class AuthManager;
class AuthSession;
class HotkeyCaptureSheet;
class KitButton;
class QGraphicsOpacityEffect;
class QLabel;
class QPixmap;
class QVariantAnimation;
class ModifierSource;
class OnboardingFlowModel;
class PermissionChecker;
class PermissionProbe;
class ProgressStrip;
class SessionController;
class SystemSettingsOpener;

// The first-run flow in the main window: the progress strip, the current step's view (a new one
// on every visit; the old one goes with deleteLater), Back and the step's forward control, and the
// hotkey capture sheet while the flow asks for it. Navigation lives in OnboardingFlowModel.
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

    // What the steps work with; empty members mean the desktop's own. Tests put fakes here.
    struct Environment {
        std::shared_ptr<PermissionProbe> permissions;
        std::shared_ptr<TimerSource> timers;
        std::optional<QUrl> accessibilityHelpPage;
        std::function<std::unique_ptr<AudioInput>()> makeAudioInput;
        // The modifier keys a hotkey step watches (this application's key events by default).
        std::function<std::unique_ptr<ModifierSource>()> makeModifierSource;
        // The capture sheet's source (the sheet's own default when empty).
        std::function<std::unique_ptr<ModifierSource>()> makeCaptureSource;
        SystemSettingsOpener *settingsOpener = nullptr;
        // Reports refused and failed dictations to the practice steps.
        QPointer<SessionController> sessionController;
        std::optional<bool> trayAvailable;
        std::function<QDateTime()> now;
    };

    OnboardingView(AppState &appState, AuthManager &authManager, AuthSession &authSession, Callbacks callbacks,
                   Environment environment, QWidget *parent = nullptr);
    OnboardingView(AppState &appState, AuthManager &authManager, AuthSession &authSession, Callbacks callbacks,
                   QWidget *parent = nullptr);
    ~OnboardingView() override;

    OnboardingFlowModel *model() const { return m_model; }
    ProgressStrip *progressStrip() const { return m_strip; }
    QWidget *stepView() const { return m_stepView; }
    // The least room between the progress strip and the step, and between the step and the buttons.
    static constexpr int stepGap = 24;
    // The cross-fade between two steps: a picture of the old step fading out over the new one
    // fading in; there is no picture outside a fade.
    QVariantAnimation *stepFade() const { return m_stepFade; }
    QLabel *fadingStepPicture() const;
    static constexpr int stepFadeMilliseconds = 350;
    KitButton *backButton() const { return m_back; }
    KitButton *forwardButton() const { return m_forward; }
    HotkeyCaptureSheet *captureSheet() const;

private:
    void showStep();
    QWidget *buildStep(OnboardingStep step);
    void refreshBar();
    void syncCaptureSheet();
    void crossFade(const QPixmap &oldStep, const QRect &geometry);
    void endCrossFade();
    PermissionChecker *newChecker();

    AppState &m_appState;
    AuthManager &m_authManager;
    AuthSession &m_authSession;
    Callbacks m_callbacks;
    Environment m_env;
    OnboardingFlowModel *m_model;
    ProgressStrip *m_strip;
    QWidget *m_content;
    QPointer<QWidget> m_stepView;
    QVariantAnimation *m_stepFade;
    QPointer<QLabel> m_fadingPicture;
    QPointer<QGraphicsOpacityEffect> m_fadingIn;
    KitButton *m_back;
    KitButton *m_forward;
    QPointer<QWidget> m_captureSheet; // a HotkeyCaptureSheet
};
