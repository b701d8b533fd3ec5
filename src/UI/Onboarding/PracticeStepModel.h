#pragma once
#include "App/SessionController.h"
#include "Models/HotkeySpec.h"
#include "UI/Onboarding/StepFlag.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class AppState;
class TranscriptionSession;

// One visit of a practice step: the user dictates once with the real record chord, and the step
// shows what came of it. It passes when a dictation finished with text (the translate step only
// in translate mode) — or when an attempt made while it shows was refused, failed to start or lost
// the recognition service, so that a used-up quota or a dead connection is no dead end. Each
// visit starts unpassed.
class PracticeStepModel final : public QObject {
    Q_OBJECT
public:
    enum class Kind { polish, translate };

    // `controller`: where refused and failed attempts are reported, and whose dictation sessions
    // report a lost recognition service; may be null.
    PracticeStepModel(Kind kind, AppState &appState, StepFlag passed, SessionController *controller,
                      QObject *parent = nullptr);
    ~PracticeStepModel() override;

    Kind kind() const { return m_kind; }
    const AppState &appState() const { return m_appState; }
    QString finalResult() const { return m_finalResult; }
    std::optional<QString> notice() const { return m_notice; }
    bool isActive() const { return m_active; }
    // Whether the translate step shows its test (else the instructions to switch the mode).
    bool showsTest() const;

    void appear();
    void disappear();

    // What the result box shows.
    QString displayText() const;
    static QString displayText(Kind kind, const QString &finalResult, bool isPolishing, bool isRecording,
                               const std::optional<QString> &notice);
    // The target's own name, or the code in capitals when it is not a known target.
    static QString targetName(const QString &code);
    static QString hotkeyInstruction(const HotkeySpec &spec);
    static QString sampleSentence(Kind kind);

    // For the snapshot tool: a result shown directly.
    void showResultForPreview(const QString &text);

Q_SIGNALS:
    void changed();

private:
    void onPolishingChanged();
    void onAttemptFailed(SessionController::AttemptFailure reason);
    void followSession(TranscriptionSession *session);
    void onRecognitionLost(bool transcribed);
    void passAfterFailure(const QString &reason);

    Kind m_kind;
    AppState &m_appState;
    StepFlag m_passed;
    QString m_finalResult;
    std::optional<QString> m_notice;
    bool m_active = false;
    bool m_wasPolishing = false;
};
