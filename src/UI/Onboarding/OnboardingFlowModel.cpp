/*
 * Keeps the first-run flow's current step and decides when its forward control is enabled, from
 * pass flags it holds and from AppState's permission and sign-in values. Step views write those
 * flags through the getter/setter pairs that flag() hands out, and every flag setter emits
 * navigationChanged only on a real change, which is what the bottom bar listens to. advance() and
 * back() move by raw step value and emit currentStepChanged before navigationChanged. forward()
 * routes the bar's single button to handleContinue, micTestAction or finish, depending on the
 * current step. The microphone request runs as a coroutine on the owned PermissionChecker, and
 * m_requestingMic keeps Continue disabled while it is pending.
 */
#include "UI/Onboarding/OnboardingFlowModel.h"

#include "App/AppState.h"
#include "Platform/SystemSettingsOpener.h"
#include "Platform/UserDefaults.h"
#include "Utilities/L10n.h"
#include "Utilities/PermissionChecker.h"

namespace {
// The key that finish() sets to true in the user defaults once the user is signed in.
const QString hasCompletedOnboardingKey = QStringLiteral("hasCompletedOnboarding");
}

// The seen-permission fields start at the current AppState values, so the observers below count
// only later transitions.
OnboardingFlowModel::OnboardingFlowModel(AppState &appState, Callbacks callbacks, PermissionChecker *permissionChecker,
                                         SystemSettingsOpener *settingsOpener, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_callbacks(std::move(callbacks))
    , m_permissionChecker(permissionChecker ? permissionChecker : new PermissionChecker(this))
    , m_settingsOpener(settingsOpener)
    , m_seenAccessibility(appState.hasAccessibilityPermission())
    , m_seenMicrophone(appState.hasMicrophonePermission())
{
    // Makes the model the Qt parent of the checker, whether it was passed in or made here, so the
    // checker is deleted with the model.
    m_permissionChecker->setParent(this);
    // Only changes count: a permission already held when the flow opens advances nothing.
    connect(&appState, &AppState::hasAccessibilityPermissionChanged, this, &OnboardingFlowModel::onAccessibilityChanged);
    connect(&appState, &AppState::hasMicrophonePermissionChanged, this, &OnboardingFlowModel::onMicrophoneChanged);
    // Sign-in needs no handler of its own, because canContinue() reads isAuthenticated() directly;
    // a refresh of the bar is enough.
    connect(&appState, &AppState::isAuthenticatedChanged, this, &OnboardingFlowModel::navigationChanged);
}

OnboardingFlowModel::~OnboardingFlowModel() = default;

// The hotkey steps have no forward control, because they move on by themselves once a chord is
// confirmed. Every step not listed falls to Continue: accessibility, microphone, modeIntro,
// polishTest and translateTest.
OnboardingFlowModel::ForwardControl OnboardingFlowModel::forwardControlFor(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::recordHotkey:
    case OnboardingStep::modeHotkey:
        return ForwardControl::none;
    case OnboardingStep::micTest:
        return ForwardControl::micTestButton;
    case OnboardingStep::signIn:
        return ForwardControl::getStartedButton;
    default:
        return ForwardControl::continueButton;
    }
}

QString OnboardingFlowModel::forwardTitle() const
{
    switch (forwardControl()) {
    case ForwardControl::none:
        return {};
    case ForwardControl::micTestButton:
        // The title follows m_micFault, because after a fault the same button opens the sound
        // input settings (see micTestAction) instead of moving on.
        return m_micFault ? QStringLiteral("换个麦克风") : QStringLiteral("我看到波浪在动");
    case ForwardControl::getStartedButton:
        return L("nav.getStarted");
    case ForwardControl::continueButton:
        // Continue leaves the switch so that it shares the final return with any value outside the
        // enum.
        break;
    }
    return L("nav.continue");
}

bool OnboardingFlowModel::canContinue() const
{
    switch (m_currentStep) {
    case OnboardingStep::accessibility:
        return m_appState.hasAccessibilityPermission();
    case OnboardingStep::microphone:
        // The microphone step stays enabled even without permission, because pressing Continue
        // there is what starts the request; it is disabled only while a request is pending.
        return !m_requestingMic;
    case OnboardingStep::micTest:
        // A pass or a fault both enable the button, and micTestAction treats the two differently.
        return m_micTestPassed || m_micFault;
    case OnboardingStep::recordHotkey:
        return m_recordHotkeyTested;
    case OnboardingStep::modeHotkey:
        return m_modeHotkeyTested;
    case OnboardingStep::modeIntro:
        return m_modeIntroPassed;
    case OnboardingStep::polishTest:
        return m_polishTestPassed;
    case OnboardingStep::translateTest:
        return m_translateTestPassed;
    case OnboardingStep::signIn:
        return m_appState.isAuthenticated();
    }
    // Only reached for a value outside the enum.
    return false;
}

void OnboardingFlowModel::setFlag(bool &field, bool value)
{
    // An unchanged value returns without a signal, so a step that writes the same flag repeatedly
    // does not refresh the bar each time.
    if (field == value)
        return;
    field = value;
    Q_EMIT navigationChanged();
}

void OnboardingFlowModel::setRecordHotkeyTested(bool value) { setFlag(m_recordHotkeyTested, value); }
void OnboardingFlowModel::setModeHotkeyTested(bool value) { setFlag(m_modeHotkeyTested, value); }
void OnboardingFlowModel::setMicTestPassed(bool value) { setFlag(m_micTestPassed, value); }
void OnboardingFlowModel::setMicFault(bool value) { setFlag(m_micFault, value); }
void OnboardingFlowModel::setModeIntroPassed(bool value) { setFlag(m_modeIntroPassed, value); }
void OnboardingFlowModel::setPolishTestPassed(bool value) { setFlag(m_polishTestPassed, value); }
void OnboardingFlowModel::setTranslateTestPassed(bool value) { setFlag(m_translateTestPassed, value); }

void OnboardingFlowModel::setRequestingMic(bool value)
{
    setFlag(m_requestingMic, value);
}

StepFlag OnboardingFlowModel::flag(bool (OnboardingFlowModel::*getter)() const, void (OnboardingFlowModel::*setter)(bool))
{
    QPointer<OnboardingFlowModel> self(this);
    // The lambdas hold a QPointer, so a step view that outlives the model reads false and its
    // writes go nowhere. For example, flag(&micTestPassed, &setMicTestPassed) reads and writes
    // m_micTestPassed, and the write notifies the bar.
    return StepFlag{[self, getter] { return self ? (self.data()->*getter)() : false; },
                    [self, setter](bool value) {
                        if (self)
                            (self.data()->*setter)(value);
                    }};
}

void OnboardingFlowModel::setCurrentStep(OnboardingStep step)
{
    // Setting the step already shown emits nothing, so the view does not rebuild that step.
    if (m_currentStep == step)
        return;
    m_currentStep = step;
    Q_EMIT currentStepChanged(step);
    Q_EMIT navigationChanged();
}

void OnboardingFlowModel::advance()
{
    // Past the last step the raw value is 9, which fromRawValue rejects, so advancing on signIn
    // does nothing. In the same way, back() on accessibility asks for -1 and stays put.
    if (const std::optional<OnboardingStep> next = OnboardingSteps::fromRawValue(OnboardingSteps::rawValue(m_currentStep) + 1))
        setCurrentStep(*next);
}

void OnboardingFlowModel::back()
{
    if (const std::optional<OnboardingStep> previous = OnboardingSteps::fromRawValue(OnboardingSteps::rawValue(m_currentStep) - 1))
        setCurrentStep(*previous);
}

void OnboardingFlowModel::showStepForPreview(OnboardingStep step)
{
    // Jumps straight to the step, without checking canContinue() or any flag.
    setCurrentStep(step);
}

void OnboardingFlowModel::handleContinue()
{
    if (!canContinue())
        return;
    // On any step other than microphone, or when the permission is already held, Continue simply
    // advances.
    if (m_currentStep != OnboardingStep::microphone || m_appState.hasMicrophonePermission()) {
        advance();
        return;
    }
    // The flag goes up first so that the bar disables Continue before the request starts. The
    // returned task is not kept, so the coroutine finishes on its own.
    setRequestingMic(true);
    requestMicrophone();
}

QCoro::Task<> OnboardingFlowModel::requestMicrophone()
{
    QPointer<OnboardingFlowModel> self(this);
    QPointer<PermissionChecker> checker(m_permissionChecker);
    bool granted = false;
    try {
        // The model or the checker can be destroyed while this await is pending, which is why both
        // are held as QPointers.
        granted = co_await checker->requestMicrophone();
    } catch (...) {
        // A thrown request counts as a denial.
        granted = false;
    }
    // If the model is gone, its AppState reference cannot be used, so the coroutine ends here.
    if (!self)
        co_return;
    // A grant reaches the microphone observer through this write, which moves on from the
    // microphone step; whatever step shows by now, the request is over once its answer is handled.
    m_appState.setHasMicrophonePermission(granted);
    // The write above runs the permission observers synchronously, and they can delete the model,
    // so it is checked again. After a grant the observer has already cleared the flag, and setFlag
    // ignores the repeat; after a denial this re-enables Continue so the user can retry.
    if (self)
        setRequestingMic(false);
}

void OnboardingFlowModel::onAccessibilityChanged()
{
    const bool now = m_appState.hasAccessibilityPermission();
    const bool changed = now != m_seenAccessibility;
    m_seenAccessibility = now;
    // Only a false-to-true change while the accessibility step shows will advance. A re-emitted
    // true that was already seen does nothing.
    if (changed && now && m_currentStep == OnboardingStep::accessibility)
        advance();
    // Emitted on every notification, because the accessibility step's canContinue() reads the
    // permission itself.
    Q_EMIT navigationChanged();
}

void OnboardingFlowModel::onMicrophoneChanged()
{
    const bool now = m_appState.hasMicrophonePermission();
    const bool changed = now != m_seenMicrophone;
    m_seenMicrophone = now;
    // A request must also be pending, so a grant that arrives without one only changes the bar and
    // does not advance.
    if (changed && now && m_currentStep == OnboardingStep::microphone && m_requestingMic) {
        setRequestingMic(false);
        advance();
    }
    Q_EMIT navigationChanged();
}

void OnboardingFlowModel::micTestAction()
{
    if (!canContinue())
        return;
    if (m_micFault) {
        // Without an injected opener, the shared instance is used.
        SystemSettingsOpener &opener = m_settingsOpener ? *m_settingsOpener : SystemSettingsOpener::shared();
        opener.openSoundInput();
        return;
    }
    advance();
}

void OnboardingFlowModel::finish()
{
    // Not signed in: nothing is stored and onComplete is not called.
    if (!m_appState.isAuthenticated())
        return;
    // Stored before onComplete runs, so the completion is already saved by the time the callback
    // acts.
    m_appState.defaults().setBool(hasCompletedOnboardingKey, true);
    if (m_callbacks.onComplete)
        m_callbacks.onComplete();
}

void OnboardingFlowModel::forward()
{
    // Uses the same step-to-control mapping that the bar uses for its title and visibility.
    switch (forwardControl()) {
    case ForwardControl::none:
        return;
    case ForwardControl::micTestButton:
        micTestAction();
        return;
    case ForwardControl::getStartedButton:
        finish();
        return;
    case ForwardControl::continueButton:
        handleContinue();
        return;
    }
}

void OnboardingFlowModel::requestCaptureSheet(HotkeyRole role)
{
    // If a sheet is already open, a different role only changes the value; the view keeps the open
    // sheet.
    if (m_captureSheetRole == role)
        return;
    m_captureSheetRole = role;
    Q_EMIT captureSheetRoleChanged();
}

void OnboardingFlowModel::saveCapturedChord(HotkeyRole role, const HotkeySpec &spec)
{
    // The cycle role updates the mode chord, and any other role updates the record chord. A
    // missing callback saves nothing, but the sheet still closes.
    const auto &update = role == HotkeyRole::cycle ? m_callbacks.onUpdateModeSpec : m_callbacks.onUpdateRecordSpec;
    if (update)
        update(spec);
    cancelCaptureSheet();
}

void OnboardingFlowModel::cancelCaptureSheet()
{
    // With no role set, nothing is emitted, so a cancel after a save, or a second cancel, does
    // nothing.
    if (!m_captureSheetRole)
        return;
    m_captureSheetRole.reset();
    Q_EMIT captureSheetRoleChanged();
}
