/*
 * Hosts the first-run flow: the progress strip at the top, the current step's view in the middle,
 * and a Back/forward bar at the bottom, all driven by an OnboardingFlowModel. Each time the step
 * changes, the old view is dropped and a new one is built, with its model wired to the flow's
 * flags through StepFlag. A picture of the old step fades out over the new one. The bar is rebuilt
 * on every navigationChanged, and the hotkey capture sheet is created and removed to follow the
 * model's captureSheetRole. Missing Environment members are filled with defaults in the
 * constructor, before anything reads them.
 */
#include "UI/Onboarding/OnboardingView.h"

#include "App/AppState.h"
#include "App/SessionController.h"
#include "Platform/AudioInput.h"
#include "Platform/InAppModifierSource.h"
#include "Platform/ModifierKeyMap.h"
#include "Platform/PermissionProbe.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Common/HotkeyCaptureSheet.h"
#include "UI/Login/LoginView.h"
#include "UI/Onboarding/HotkeyStepModel.h"
#include "UI/Onboarding/HotkeyStepView.h"
#include "UI/Onboarding/MicLevelMonitor.h"
#include "UI/Onboarding/MicTestStepModel.h"
#include "UI/Onboarding/MicTestStepView.h"
#include "UI/Onboarding/ModeIntroStepView.h"
#include "UI/Onboarding/OnboardingFlowModel.h"
#include "UI/Onboarding/OnboardingStyle.h"
#include "UI/Onboarding/PermissionsStepView.h"
#include "UI/Onboarding/PracticeStepModel.h"
#include "UI/Onboarding/PracticeStepView.h"
#include "UI/Onboarding/ProgressStrip.h"
#include "UI/Onboarding/WelcomeMicrophoneStepView.h"
#include "Utilities/L10n.h"
#include "Utilities/PermissionChecker.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Where no desktop probe is installed, neither permission is there.
class AbsentPermissions final : public PermissionProbe {
public:
    // Both answers are no, so the permission steps show as not granted.
    bool isAccessibilityTrusted() override { return false; }
    bool hasCaptureDevice() override { return false; }
};

} // namespace

// Delegates with a default Environment, whose empty members the other constructor fills.
OnboardingView::OnboardingView(AppState &appState, AuthManager &authManager, AuthSession &authSession,
                               Callbacks callbacks, QWidget *parent)
    : OnboardingView(appState, authManager, authSession, std::move(callbacks), Environment(), parent)
{
}

OnboardingView::OnboardingView(AppState &appState, AuthManager &authManager, AuthSession &authSession,
                               Callbacks callbacks, Environment environment, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_authManager(authManager)
    , m_authSession(authSession)
    , m_callbacks(std::move(callbacks))
    , m_env(std::move(environment))
    , m_stepFade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("OnboardingView"));
    // The system window background, the one the sign-in step paints too: one colour to every edge.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::System::windowBackground());
    setPalette(palette);
    // Tries the system probe first, and falls back to AbsentPermissions if that gives none.
    // newChecker() below needs this to be set.
    if (!m_env.permissions)
        m_env.permissions = PermissionProbe::system();
    if (!m_env.permissions)
        m_env.permissions = std::make_shared<AbsentPermissions>();
    if (!m_env.timers)
        m_env.timers = TimerSource::qt();
    if (!m_env.accessibilityHelpPage)
        m_env.accessibilityHelpPage = PermissionChecker::helpPageAddress();
    if (!m_env.now)
        m_env.now = [] { return QDateTime::currentDateTime(); };

    // Only these three callbacks go to the model; the hotkey pause and resume callbacks go to the
    // hotkey step models in buildStep.
    OnboardingFlowModel::Callbacks flowCallbacks;
    flowCallbacks.onUpdateRecordSpec = m_callbacks.onUpdateRecordSpec;
    flowCallbacks.onUpdateModeSpec = m_callbacks.onUpdateModeSpec;
    flowCallbacks.onComplete = m_callbacks.onComplete;
    // Created after the Environment is complete, because newChecker() reads its probe, timers and
    // help page.
    m_model = new OnboardingFlowModel(appState, std::move(flowCallbacks), newChecker(), m_env.settingsOpener, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_strip = new ProgressStrip(m_model->currentStep(), this);
    auto *stripRow = new QHBoxLayout;
    stripRow->setContentsMargins(32, 24, 32, 0);
    stripRow->addWidget(m_strip);
    column->addLayout(stripRow);
    // The step takes the room between the strip and the buttons, less a clear gap to each, and
    // centres its content there.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("onboardingStepArea"));
    auto *content = new QVBoxLayout(m_content);
    // stepGap is applied both above and below, so the step keeps the same clearance from the strip
    // and from the bar.
    content->setContentsMargins(60, stepGap, 60, stepGap);
    content->setSpacing(0);
    column->addWidget(m_content, 1);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(60, 0, 60, 32);
    m_back = new KitButton(KitButton::Style::outlined, L("nav.back"), this);
    m_back->setObjectName(QStringLiteral("onboardingBack"));
    // The plain bordered style: a neutral outline and the text colour, no accent.
    m_back->setTint(Theme::outline());
    m_back->setTextColor(Theme::onSurface());
    m_back->setFont(OnboardingStyle::font(15));
    m_back->setPadding(QMargins(18, 9, 18, 9));
    // The forward button starts without text; refreshBar, called at the end of showStep, fills it
    // in.
    m_forward = new KitButton(KitButton::Style::filled, QString(), this);
    m_forward->setObjectName(QStringLiteral("onboardingForward"));
    m_forward->setTint(OnboardingStyle::talwenGreen());
    m_forward->setFont(OnboardingStyle::font(15, QFont::DemiBold));
    m_forward->setPadding(QMargins(18, 9, 18, 9));
    bar->addWidget(m_back);
    bar->addStretch(1);
    bar->addWidget(m_forward);
    // Keeps the bar's height when a step shows no button at all.
    auto *strut = new QWidget(this);
    // Measured while the button is still empty.
    strut->setFixedSize(0, m_forward->sizeHint().height());
    bar->addWidget(strut);
    column->addLayout(bar);

    m_stepFade->setObjectName(QStringLiteral("onboardingStepFade"));
    // The value runs from 0 to 1: the new step's opacity follows it and the old picture's opacity
    // follows 1 − t. Both pointers are checked because endCrossFade clears them.
    connect(m_stepFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        if (m_fadingIn)
            m_fadingIn->setOpacity(t);
        if (m_fadingPicture)
            if (auto *out = qobject_cast<QGraphicsOpacityEffect *>(m_fadingPicture->graphicsEffect()))
                out->setOpacity(1 - t);
    });
    // When the fade finishes, the picture is deleted and the new step's effect removed, just as
    // when a fade is cut short.
    connect(m_stepFade, &QVariantAnimation::finished, this, &OnboardingView::endCrossFade);

    // The buttons only call into the model; the view changes solely in response to the model's
    // signals.
    connect(m_back, &QAbstractButton::clicked, m_model, &OnboardingFlowModel::back);
    connect(m_forward, &QAbstractButton::clicked, m_model, &OnboardingFlowModel::forward);
    connect(m_model, &OnboardingFlowModel::currentStepChanged, this, &OnboardingView::showStep);
    connect(m_model, &OnboardingFlowModel::navigationChanged, this, &OnboardingView::refreshBar);
    connect(m_model, &OnboardingFlowModel::captureSheetRoleChanged, this, &OnboardingView::syncCaptureSheet);

    // Builds the first step and sets the bar, because setCurrentStep will not emit for the step
    // that is already current.
    showStep();
}

OnboardingView::~OnboardingView()
{
    // The step goes first, while the model whose flags it writes still exists.
    delete m_stepView.data();
    // Either pointer may already be null, and deleting null does nothing.
    delete m_captureSheet.data();
}

HotkeyCaptureSheet *OnboardingView::captureSheet() const
{
    // This file only ever stores a HotkeyCaptureSheet in m_captureSheet, which is what makes the
    // cast valid.
    return static_cast<HotkeyCaptureSheet *>(m_captureSheet.data());
}

PermissionChecker *OnboardingView::newChecker()
{
    // Each call makes a separate checker: one for the model and one for each permission step that
    // is built.
    return new PermissionChecker(m_env.permissions, m_env.timers, m_env.accessibilityHelpPage.value_or(QUrl()));
}

void OnboardingView::showStep()
{
    m_strip->setCurrentStep(m_model->currentStep());
    // Stops any fade still running, so a quick second step change does not leave a stale picture
    // or effect behind.
    endCrossFade();
    QPixmap oldPicture;
    QRect oldGeometry;
    if (QWidget *old = m_stepView) {
        // The old step fades out as a picture: the step itself ends its visit now.
        if (old->isVisible() && !UiAnimation::frozen()) {
            // The picture is taken before hide(); a hidden step, or frozen animations, skip the
            // fade entirely.
            oldPicture = old->grab();
            oldGeometry = old->geometry();
        }
        // The old step may be the sender of what moved the flow on: it goes once that returns.
        // Hiding it now ends its visit (the hotkey pause, the microphone, the poll).
        old->hide();
        old->deleteLater();
    }
    // Always a freshly built view: state that must survive a revisit lives in the model's flags.
    m_stepView = buildStep(m_model->currentStep());
    m_content->layout()->addWidget(m_stepView);
    m_stepView->show();
    // With no picture, the new step simply appears at full opacity.
    if (!oldPicture.isNull())
        crossFade(oldPicture, oldGeometry);
    refreshBar();
}

QLabel *OnboardingView::fadingStepPicture() const
{
    return m_fadingPicture;
}

// The picture is placed in the content area at the old step's geometry but outside the layout, so
// it does not push the new step aside. It passes clicks through to the new step and is raised
// above it, while the new step starts fully transparent.
void OnboardingView::crossFade(const QPixmap &oldStep, const QRect &geometry)
{
    auto *picture = new QLabel(m_content);
    picture->setObjectName(QStringLiteral("onboardingFadingStep"));
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setPixmap(oldStep);
    picture->setGeometry(geometry);
    picture->setGraphicsEffect(new QGraphicsOpacityEffect(picture));
    picture->show();
    picture->raise();
    m_fadingPicture = picture;
    auto *fadeIn = new QGraphicsOpacityEffect(m_stepView);
    fadeIn->setOpacity(0);
    m_stepView->setGraphicsEffect(fadeIn);
    m_fadingIn = fadeIn;
    UiAnimation::run(m_stepFade, 0.0, 1.0, stepFadeMilliseconds, QEasingCurve::InOutQuad);
}

void OnboardingView::endCrossFade()
{
    m_stepFade->stop();
    // The pointer is cleared before the picture goes, so a repeated call finds nothing to do.
    if (QLabel *picture = m_fadingPicture) {
        m_fadingPicture = nullptr;
        picture->hide();
        picture->deleteLater();
    }
    // The effect is removed only while it is still the one this fade installed, so an effect the
    // step set for itself is left alone.
    if (m_fadingIn && m_stepView && m_stepView->graphicsEffect() == m_fadingIn)
        m_stepView->setGraphicsEffect(nullptr); // deletes the effect
    m_fadingIn = nullptr;
}

QWidget *OnboardingView::buildStep(OnboardingStep step)
{
    // Every case builds a new step model and a new view, parented to the content area.
    OnboardingFlowModel *flow = m_model;
    switch (step) {
    case OnboardingStep::accessibility:
        return new PermissionsStepView(m_appState, PermissionType::accessibility, newChecker(), m_env.timers, m_content);
    case OnboardingStep::microphone:
        return new WelcomeMicrophoneStepView(m_appState, newChecker(), m_content);
    case OnboardingStep::micTest: {
        // Without a factory, the monitor receives an empty input.
        std::unique_ptr<AudioInput> input = m_env.makeAudioInput ? m_env.makeAudioInput() : nullptr;
        auto *monitor = new MicLevelMonitor(std::move(input));
        auto *model = new MicTestStepModel(monitor, flow->flag(&OnboardingFlowModel::micTestPassed, &OnboardingFlowModel::setMicTestPassed),
                                           flow->flag(&OnboardingFlowModel::micFault, &OnboardingFlowModel::setMicFault),
                                           m_env.timers);
        return new MicTestStepView(model, m_content);
    }
    case OnboardingStep::recordHotkey:
    case OnboardingStep::modeHotkey: {
        // The mode hotkey step tests the cycle chord, and the record hotkey step tests the record
        // chord.
        const HotkeyRole role = step == OnboardingStep::modeHotkey ? HotkeyRole::cycle : HotkeyRole::record;
        std::unique_ptr<ModifierSource> source = m_env.makeModifierSource
            ? m_env.makeModifierSource()
            : std::make_unique<InAppModifierSource>(ModifierKeyMap::fromDefaults(m_appState.defaults()));
        auto *model = new HotkeyStepModel(role, m_appState, {m_callbacks.onPauseHotkey, m_callbacks.onResumeHotkey},
                                          std::move(source));
        // A replace request opens the capture sheet through the model, which stores the role that
        // syncCaptureSheet reads.
        connect(model, &HotkeyStepModel::replaceRequested, flow, &OnboardingFlowModel::requestCaptureSheet);
        // Setting the flag before advance() means that on a later Back to this step, the flag is
        // still set. Because the context object is flow, the connection ends with the model.
        connect(model, &HotkeyStepModel::confirmed, flow, [flow, role] {
            if (role == HotkeyRole::cycle)
                flow->setModeHotkeyTested(true);
            else
                flow->setRecordHotkeyTested(true);
            flow->advance();
        });
        return new HotkeyStepView(model, m_env.timers, m_content);
    }
    case OnboardingStep::modeIntro: {
        // The Environment's value takes precedence; otherwise the desktop is asked whether a tray
        // is available.
        const bool tray = m_env.trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable());
        // The clock is read once here, so the strip shows the moment the step was built.
        return new ModeIntroStepView(m_appState,
                                     flow->flag(&OnboardingFlowModel::modeIntroPassed, &OnboardingFlowModel::setModeIntroPassed),
                                     tray, m_env.now(), m_content);
    }
    case OnboardingStep::polishTest:
    case OnboardingStep::translateTest: {
        const bool translate = step == OnboardingStep::translateTest;
        // Picks the pass flag that matches the kind of practice step.
        StepFlag passed = translate
            ? flow->flag(&OnboardingFlowModel::translateTestPassed, &OnboardingFlowModel::setTranslateTestPassed)
            : flow->flag(&OnboardingFlowModel::polishTestPassed, &OnboardingFlowModel::setPolishTestPassed);
        auto *model = new PracticeStepModel(translate ? PracticeStepModel::Kind::translate : PracticeStepModel::Kind::polish,
                                            m_appState, std::move(passed), m_env.sessionController.data());
        return new PracticeStepView(model, m_content);
    }
    case OnboardingStep::signIn:
        return new LoginView(m_appState, m_authSession, m_authManager, {}, m_content);
    }
    // Only reached for a value outside the enum: an empty page.
    return new QWidget(m_content);
}

// All four properties are recomputed from the model on every call, so the order of signals never
// leaves the bar stale.
void OnboardingView::refreshBar()
{
    m_back->setVisible(m_model->showsBack());
    const bool hasForward = m_model->forwardControl() != OnboardingFlowModel::ForwardControl::none;
    m_forward->setVisible(hasForward);
    m_forward->setText(m_model->forwardTitle());
    m_forward->setEnabled(m_model->canContinue());
}

void OnboardingView::syncCaptureSheet()
{
    // No role means the sheet goes. A role while a sheet is open keeps that sheet. Otherwise a new
    // sheet is built for the role.
    const std::optional<HotkeyRole> role = m_model->captureSheetRole();
    if (!role) {
        if (QWidget *sheet = m_captureSheet) {
            m_captureSheet = nullptr;
            sheet->hide();
            sheet->deleteLater(); // we may be inside one of its signals
        }
        return;
    }
    if (m_captureSheet)
        return;
    QPointer<OnboardingFlowModel> flow(m_model);
    // The role is fixed when the sheet is built, so Save always writes the chord the sheet was
    // opened for.
    const HotkeyRole shownRole = *role;
    // Save runs saveCapturedChord, which cancels the sheet; the role reset it causes brings this
    // function back to remove the sheet, from inside the sheet's own signal.
    auto onSave = [flow, shownRole](const HotkeySpec &spec) {
        if (flow)
            flow->saveCapturedChord(shownRole, spec);
    };
    auto onCancel = [flow] {
        if (flow)
            flow->cancelCaptureSheet();
    };
    using Mode = HotkeyCaptureSheet::CommitMode;
    // An injected capture source is used when the Environment provides a factory for one.
    HotkeyCaptureSheet *sheet = m_env.makeCaptureSource
        ? new HotkeyCaptureSheet(shownRole, Mode::automatic, onSave, onCancel, m_env.makeCaptureSource(), this)
        : new HotkeyCaptureSheet(shownRole, Mode::automatic, onSave, onCancel, this);
    // Closing does not delete the sheet; it is removed only by the deleteLater above or in the
    // destructor, so m_captureSheet never dangles.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    m_captureSheet = sheet;
    sheet->open();
}
