#pragma once
#include "Core/TranslationCallAudio.h"
#include "Core/TranslationCallSession.h"
#include "Platform/AudioInput.h"
#include "Platform/AudioOutputStream.h"
#include "UI/Main/Pages/TranslationCall/TranslationCallTexts.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The state and operations of the translated-call page: the dialler's inputs, placing the call
// through the call backend, the call's session and audio path, hanging up. Headless: the page
// only renders it and forwards clicks. No call outlives the model: destroying it, or the
// application quitting, hangs the call up and stops its audio.
class TranslationCallModel final : public QObject {
    Q_OBJECT

public:
    using Phase = TranslationCallTexts::PagePhase;

    struct Dependencies {
        std::function<std::unique_ptr<AudioInput>()> makeAudioInput;             // platform input when unset
        std::function<std::unique_ptr<AudioOutputStream>()> makeAudioOutput;     // platform output when unset
        std::function<QString()> newCallId;                                      // PhoneEndpoint's when unset
        TranslationCallSession::Options sessionOptions;
    };

    explicit TranslationCallModel(QObject *parent = nullptr);
    TranslationCallModel(Dependencies dependencies, QObject *parent = nullptr);
    ~TranslationCallModel() override;

    Phase phase() const { return m_phase; }
    const QString &phoneDigits() const { return m_phoneDigits; }
    const QString &countryCode() const { return m_countryCode; }
    const QString &myLanguage() const { return m_myLanguage; }
    const QString &theirLanguage() const { return m_theirLanguage; }
    const std::optional<QString> &activeCallId() const { return m_activeCallId; }
    const QString &statusMessage() const { return m_statusMessage; }
    const std::optional<QString> &dialError() const { return m_dialError; }
    // Why the call's audio did not start ("音频启动失败：…"); the call goes on with captions.
    const std::optional<QString> &audioFailure() const { return m_audioFailure; }
    TranslationCallSession *session() const { return m_session; }
    TranslationCallAudio *audio() const { return m_audio; }

    bool canCall() const;
    QString displayPhoneNumber() const;
    // The active view's status line: the audio failure while there is one, else the session's phase.
    QString statusLine() const;

    void setPhoneDigits(const QString &digits);
    void setCountryCode(const QString &code);
    void setMyLanguage(const QString &code);
    void setTheirLanguage(const QString &code);

    // Places a call from the dialler's values; nothing unless the dialler shows and can call.
    QCoro::Task<> dial();
    // Ends the current call (over the socket when it is open, else over HTTP) and shows the end.
    QCoro::Task<> hangup();
    // From the ended view back to a fresh dialler with the same inputs.
    void resetDialer();
    // Hangs up whatever call is under way and stops its audio, without waiting: for the end of
    // the page and of the application.
    void endCallForGood();
    // The same, for the application's quit routine: finishes when a needed HTTP hang-up has been
    // answered, so the far end is not left ringing when the process exits.
    QCoro::Task<> endCallBeforeQuit();

Q_SIGNALS:
    void phaseChanged();
    void inputsChanged();
    void statusMessageChanged();
    void dialErrorChanged();
    void statusLineChanged();
    // The current session was replaced (or cleared): the caption list starts afresh.
    void sessionChanged();
    void captionAdded(qsizetype index, const QUuid &id);
    void captionUpdated(qsizetype index, const QUuid &id);

private:
    friend struct TranslationCallPreview;

    void setPhase(Phase phase);
    void setStatusMessage(const QString &text);
    void setDialError(std::optional<QString> text);
    void setAudioFailure(std::optional<QString> text);
    void setSession(TranslationCallSession *session);
    void onSessionPhaseChanged(TranslationCallSession::Phase phase);
    void onSessionErrorChanged();
    void startAudioIfNeeded();
    void tearDownAudio();
    // One HTTP hang-up per call id, in the background.
    void hangUpOverHttp(const QString &callId);
    // Ends the session and the audio now; returns the call id that still needs an HTTP hang-up
    // (marked as sent, so it goes out once).
    std::optional<QString> endSessionNow();

    Dependencies m_deps;
    Phase m_phase = Phase::dialer;
    QString m_phoneDigits;
    QString m_countryCode = QStringLiteral("+66");
    QString m_myLanguage = QStringLiteral("zh");
    QString m_theirLanguage = QStringLiteral("th");
    std::optional<QString> m_activeCallId;
    QString m_statusMessage;
    std::optional<QString> m_dialError;
    std::optional<QString> m_audioFailure;
    QPointer<TranslationCallSession> m_session;
    QPointer<TranslationCallAudio> m_audio;

    // Each dial, hang-up, new call and teardown moves it on: a start answer for an older value
    // belongs to a call nobody waits for any more.
    quint64 m_generation = 0;
    bool m_hangupRunning = false;
    bool m_endingSessionOurselves = false;
    QSet<QString> m_hungUpOverHttp;
};
