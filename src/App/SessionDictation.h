#pragma once
#include "Models/QuotaBucket.h"
#include "Models/TranscriptionMode.h"
#include "Models/UserPlan.h"
#include "Models/UserQuota.h"
#include "Network/QuotaEndpoint.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <optional>
#include <set>

class SessionController;
class TextInserter;
class TranscriptionSession;

// Dictation control and the quota rules of a SessionController: turns start, stop and next-mode
// requests into dictations, refuses a start when the quota is used up, keeps the cached quota
// current, shows a free-plan user the payment page once per mode when half the allowance is left
// (after the dictation's text is typed in), and turns failed starts into short messages. Owned by
// the controller, whose signals announce what changes here.
class SessionDictation {
public:
    explicit SessionDictation(SessionController &owner);

    QCoro::Task<> toggleRecording();
    QCoro::Task<> startRecording();
    QCoro::Task<> stopRecording();
    void cycleMode();
    QCoro::Task<> fetchQuota(QString userId);
    QCoro::Task<> refreshQuotaIfSignedIn();
    void enterQuotaExhaustedUX(QuotaBucket bucket);
    // The same once the dictation's paste has sent its keys and put the user's clipboard back (at
    // once when nothing is being pasted): the window and the browser would otherwise take the
    // paste, and the restore would then take the text off the clipboard too.
    void enterQuotaExhaustedUXWhenInserted(QuotaBucket bucket);
    // The pill's tap: stops a running dictation, else starts one.
    void pillTapped();
    // A dictation ended without a stop request (its quota watchdog, a lost connection).
    void recordingEnded();

    bool isStopping() const { return m_isStopping; }
    TranscriptionSession *session() const { return m_session; }
    std::set<TranscriptionMode> halfQuotaWarningShown() const { return m_halfQuotaWarningShown; }
    bool hasDeferredPaymentPrompt() const { return m_deferredPaymentPrompt; }

private:
    static UserQuota quotaFromAnswer(const QuotaEndpoint::Response &response, const std::optional<UserQuota> &old,
                                     UserPlan plan, bool isAuthenticated);
    QCoro::Task<> runStart(std::chrono::steady_clock::time_point perfStart);
    QCoro::Task<> startSession(TranscriptionMode mode, std::chrono::steady_clock::time_point perfStart);
    void handleStartFailure(TranscriptionMode mode, const std::exception_ptr &error);
    void playErrorTone();
    void setSession(TranscriptionSession *session);
    void dropSession();
    void setIsStopping(bool value);

    // The free-plan prompt opens only once the dictation's text is in the target application: a
    // browser that took the focus earlier would receive the paste.
    void openDeferredPaymentPromptWhenInserted();
    TextInserter &textInserter();

    SessionController &m_owner;
    QPointer<TranscriptionSession> m_session;
    bool m_isStopping = false;
    std::set<TranscriptionMode> m_halfQuotaWarningShown;
    bool m_deferredPaymentPrompt = false;
    bool m_deferredPromptScheduled = false;
    int m_startsInFlight = 0;
};
