/*
 * Follows one visit of a practice step through AppState and the session controller, and decides
 * when the step's StepFlag passes. A polishing run that ends with a non-empty transcript while the
 * step is active passes it with that text. A failed attempt, or a lost recognition service with no
 * text, passes it with a notice instead. appear resets the result, notice and flag, and disappear
 * blocks further passes, so the view must call them around each visit. The other AppState changes
 * only re-emit changed, so the view redraws from displayText.
 */
#include "UI/Onboarding/PracticeStepModel.h"

#include "App/AppState.h"
#include "Core/TranscriptionSession.h"
#include "Models/Language.h"
#include "Utilities/DebugLog.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include <QMetaEnum>

PracticeStepModel::PracticeStepModel(Kind kind, AppState &appState, StepFlag passed, SessionController *controller,
                                     QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_appState(appState)
    , m_passed(std::move(passed))
    , m_wasPolishing(appState.isPolishing())
{
    // isPolishingChanged gets its own handler because the end of polishing is what finishes a
    // dictation. The other signals only need a redraw.
    connect(&appState, &AppState::isPolishingChanged, this, &PracticeStepModel::onPolishingChanged);
    for (auto signal : {&AppState::isRecordingChanged, &AppState::currentModeChanged, &AppState::hotkeySpecChanged,
                        &AppState::modeHotkeySpecChanged, &AppState::translateTargetLanguageChanged})
        connect(&appState, signal, this, &PracticeStepModel::changed);
    // Without a controller, only a successful dictation can pass the step.
    if (!controller)
        return;
    connect(controller, &SessionController::dictationAttemptFailed, this, &PracticeStepModel::onAttemptFailed);
    // A dictation that did start reports a lost recognition service through its own session, and
    // the controller makes a new session for each recording.
    connect(controller, &SessionController::sessionChanged, this,
            [this, owner = QPointer<SessionController>(controller)] {
                if (owner)
                    followSession(owner->session());
            });
    // Follows the session that already exists, because sessionChanged fires only for later ones.
    followSession(controller->session());
}

PracticeStepModel::~PracticeStepModel() = default;

bool PracticeStepModel::showsTest() const
{
    // The polish step always tests; the translate step tests only while the current mode is
    // translate.
    return m_kind == Kind::polish || m_appState.currentMode() == TranscriptionMode::translate;
}

void PracticeStepModel::appear()
{
    // Every visit starts over: a result of an earlier visit is not kept.
    m_active = true;
    m_finalResult.clear();
    m_notice.reset();
    // A run already under way at appear is taken as the starting state, so its end still passes
    // the step.
    m_wasPolishing = m_appState.isPolishing();
    m_passed.assign(false);
    Q_EMIT changed();
}

void PracticeStepModel::disappear()
{
    m_active = false;
}

void PracticeStepModel::onPolishingChanged()
{
    // Polishing going true then false: the first call sees false to true and only redraws. The
    // second sees wasPolishing true and m_wasPolishing false, so it may pass.
    const bool wasPolishing = std::exchange(m_wasPolishing, m_appState.isPolishing());
    Q_EMIT changed();
    if (!m_active || !wasPolishing || m_wasPolishing)
        return;
    // In the translate step, a dictation finished in another mode does not count.
    if (m_kind == Kind::translate && m_appState.currentMode() != TranscriptionMode::translate)
        return;
    const QString text = m_appState.currentTranscript();
    // An empty transcript leaves the step unpassed.
    if (text.isEmpty())
        return;
    m_finalResult = text;
    m_notice.reset();
    m_passed.assign(true);
    Q_EMIT changed();
}

void PracticeStepModel::onAttemptFailed(SessionController::AttemptFailure reason)
{
    // valueToKey returns null for a value without a name, hence the "?" in the log.
    const char *name = QMetaEnum::fromType<SessionController::AttemptFailure>().valueToKey(int(reason));
    passAfterFailure(QLatin1String(name ? name : "?"));
}

void PracticeStepModel::followSession(TranscriptionSession *session)
{
    // A session is deleted after its recording, which ends this connection with it.
    if (session)
        connect(session, &TranscriptionSession::recognitionLost, this, &PracticeStepModel::onRecognitionLost,
                Qt::UniqueConnection);
}

void PracticeStepModel::onRecognitionLost(bool transcribed)
{
    // Text that arrived before the loss is still inserted at the stop, and that result passes the
    // step as any other; without it the stop would bring nothing.
    if (!transcribed)
        passAfterFailure(QStringLiteral("recognitionLost"));
}

void PracticeStepModel::passAfterFailure(const QString &reason)
{
    // Failures while the page is hidden, or while the translate step still shows its mode
    // instructions, do not pass it.
    if (!m_active || !showsTest())
        return;
    // The dictation cannot run now (quota, connection); the tutorial must not end here.
    vlog(QStringLiteral("Onboarding: practice step passed after a failed dictation (") + reason + QStringLiteral(")"));
    m_notice = L("onboarding.practice.attemptFailed");
    m_passed.assign(true);
    Q_EMIT changed();
}

QString PracticeStepModel::displayText() const
{
    return displayText(m_kind, m_finalResult, m_appState.isPolishing(), m_appState.isRecording(), m_notice);
}

QString PracticeStepModel::displayText(Kind kind, const QString &finalResult, bool isPolishing, bool isRecording,
                                       const std::optional<QString> &notice)
{
    // Order of precedence: the final result, then polishing, then recording, then the notice, then
    // the idle prompt. So a notice is hidden while a new recording runs.
    if (!finalResult.isEmpty())
        return finalResult;
    if (isPolishing)
        return kind == Kind::polish ? QStringLiteral("处理中…") : QStringLiteral("翻译中…");
    if (isRecording)
        return QStringLiteral("录音中…说完再按一次结束");
    if (notice)
        return *notice;
    return QStringLiteral("按下快捷键开始录音");
}

QString PracticeStepModel::targetName(const QString &code)
{
    for (const Language &language : Language::supportedTargets())
        if (language.code == code)
            return language.name;
    // An unknown code such as "xx" gives "XX".
    return code.toUpper();
}

QString PracticeStepModel::hotkeyInstruction(const HotkeySpec &spec)
{
    return fillFormat(L("按下 %@ 说出下面这句话，说完再按一次结束"), {spec.displayName()});
}

QString PracticeStepModel::sampleSentence(Kind kind)
{
    if (kind == Kind::polish)
        return L("「这是一个，这真的是一个非常好用的语音输入键盘。嗯呃，对它可以去掉无效重复，额那个啥，也可以过滤无效语气词。」");
    return L("「我下午有一个会议，请帮我准备一下相关的资料。」");
}

void PracticeStepModel::showResultForPreview(const QString &text)
{
    // Sets only the text and leaves the flag and notice untouched, so a preview never passes the
    // step.
    m_finalResult = text;
    Q_EMIT changed();
}
