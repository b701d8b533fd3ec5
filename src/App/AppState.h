#pragma once
#include "Models/HotkeySpec.h"
#include "Models/QuotaBucket.h"
#include "Models/TranscriptionMode.h"
#include "Models/UserPlan.h"
#include "Models/UserQuota.h"

#include <QObject>
#include <QString>

#include <optional>

class MeetingCoordinator;
class OutboundTaskStore;
class UserDefaults;

// The one shared model of the running application: the current dictation, the signed-in user and
// the quota, the voice-typing settings, permission flags and a few requests from controllers to
// views. Lives on the main thread for the life of the process. Assigning a field its current value
// notifies nobody, except userQuota, which notifies on every assignment.
class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOnboarding READ isOnboarding WRITE setIsOnboarding NOTIFY isOnboardingChanged)
    Q_PROPERTY(bool isRecording READ isRecording WRITE setIsRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(QString currentTranscript READ currentTranscript WRITE setCurrentTranscript NOTIFY currentTranscriptChanged)
    Q_PROPERTY(QString partialTranscript READ partialTranscript WRITE setPartialTranscript NOTIFY partialTranscriptChanged)
    Q_PROPERTY(float audioLevel READ audioLevel WRITE setAudioLevel NOTIFY audioLevelChanged)
    Q_PROPERTY(double recordingDuration READ recordingDuration WRITE setRecordingDuration NOTIFY recordingDurationChanged)
    Q_PROPERTY(bool isPolishing READ isPolishing WRITE setIsPolishing NOTIFY isPolishingChanged)
    Q_PROPERTY(bool fairUseWarningPending READ fairUseWarningPending WRITE setFairUseWarningPending NOTIFY fairUseWarningPendingChanged)
    Q_PROPERTY(qint64 inviteRewardJustGranted READ inviteRewardJustGranted WRITE setInviteRewardJustGranted NOTIFY inviteRewardJustGrantedChanged)
    Q_PROPERTY(bool showingProUpgradePrompt READ showingProUpgradePrompt WRITE setShowingProUpgradePrompt NOTIFY showingProUpgradePromptChanged)
    Q_PROPERTY(bool showingUsageDetails READ showingUsageDetails WRITE setShowingUsageDetails NOTIFY showingUsageDetailsChanged)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated WRITE setIsAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(QString translateTargetLanguage READ translateTargetLanguage WRITE setTranslateTargetLanguage NOTIFY translateTargetLanguageChanged)
    Q_PROPERTY(bool soundEnabled READ soundEnabled WRITE setSoundEnabled NOTIFY soundEnabledChanged)
    Q_PROPERTY(bool hasMicrophonePermission READ hasMicrophonePermission WRITE setHasMicrophonePermission NOTIFY hasMicrophonePermissionChanged)
    Q_PROPERTY(bool hasAccessibilityPermission READ hasAccessibilityPermission WRITE setHasAccessibilityPermission NOTIFY hasAccessibilityPermissionChanged)
    Q_PROPERTY(bool noiseCancellation READ noiseCancellation WRITE setNoiseCancellation NOTIFY noiseCancellationChanged)
    Q_PROPERTY(QString displayTranscript READ displayTranscript NOTIFY displayTranscriptChanged)

public:
    explicit AppState(UserDefaults &defaults, QObject *parent = nullptr);
    ~AppState() override;

    UserDefaults &defaults() const { return m_defaults; }

    bool isOnboarding() const { return m_isOnboarding; }
    void setIsOnboarding(bool value);
    bool isRecording() const { return m_isRecording; }
    void setIsRecording(bool value);
    TranscriptionMode currentMode() const { return m_currentMode; }
    void setCurrentMode(TranscriptionMode value);
    QString currentTranscript() const { return m_currentTranscript; }
    void setCurrentTranscript(const QString &value);
    QString partialTranscript() const { return m_partialTranscript; }
    void setPartialTranscript(const QString &value);
    float audioLevel() const { return m_audioLevel; }
    void setAudioLevel(float value);
    double recordingDuration() const { return m_recordingDuration; }
    void setRecordingDuration(double value);
    bool isPolishing() const { return m_isPolishing; }
    void setIsPolishing(bool value);
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // Sets the message slot to an error (or clears it); the slot then holds no confirmation.
    void setErrorMessage(const std::optional<QString> &value);
    // The message slot holds a confirmation (a finished payment), not an error: shown as good news.
    bool errorMessageIsConfirmation() const { return m_errorMessageIsConfirmation; }
    // Puts a confirmation into the message slot: the flag is set before the message changes.
    void setConfirmationMessage(const QString &value);
    bool fairUseWarningPending() const { return m_fairUseWarningPending; }
    void setFairUseWarningPending(bool value);
    qint64 inviteRewardJustGranted() const { return m_inviteRewardJustGranted; }
    void setInviteRewardJustGranted(qint64 value);
    bool showingProUpgradePrompt() const { return m_showingProUpgradePrompt; }
    void setShowingProUpgradePrompt(bool value);
    bool showingUsageDetails() const { return m_showingUsageDetails; }
    void setShowingUsageDetails(bool value);
    std::optional<QuotaBucket> quotaExhaustedBucket() const { return m_quotaExhaustedBucket; }
    void setQuotaExhaustedBucket(std::optional<QuotaBucket> value);
    std::optional<QString> paymentSuccessMessage() const { return m_paymentSuccessMessage; }
    void setPaymentSuccessMessage(const std::optional<QString> &value);
    bool isAuthenticated() const { return m_isAuthenticated; }
    void setIsAuthenticated(bool value);
    std::optional<QString> userId() const { return m_userId; }
    void setUserId(const std::optional<QString> &value);
    std::optional<QString> userName() const { return m_userName; }
    void setUserName(const std::optional<QString> &value);
    std::optional<QString> userEmail() const { return m_userEmail; }
    void setUserEmail(const std::optional<QString> &value);
    UserPlan userPlan() const { return m_userPlan; }
    void setUserPlan(UserPlan value);
    std::optional<UserQuota> userQuota() const { return m_userQuota; }
    void setUserQuota(const std::optional<UserQuota> &value); // always notifies and persists
    QString translateTargetLanguage() const { return m_translateTargetLanguage; }
    void setTranslateTargetLanguage(const QString &value);
    bool soundEnabled() const { return m_soundEnabled; }
    void setSoundEnabled(bool value);
    HotkeySpec hotkeySpec() const { return m_hotkeySpec; }
    void setHotkeySpec(const HotkeySpec &value);
    HotkeySpec modeHotkeySpec() const { return m_modeHotkeySpec; }
    void setModeHotkeySpec(const HotkeySpec &value);
    // The one call store and the one meeting coordinator, built and owned next to the state
    // (AppEngines), which hands them over before anything reads them and takes them back (null)
    // before they go.
    OutboundTaskStore *outboundTasks() const { return m_outboundTasks; }
    MeetingCoordinator *meeting() const { return m_meeting; }
    void setEngines(OutboundTaskStore *outboundTasks, MeetingCoordinator *meeting);
    bool hasMicrophonePermission() const { return m_hasMicrophonePermission; }
    void setHasMicrophonePermission(bool value);
    bool hasAccessibilityPermission() const { return m_hasAccessibilityPermission; }
    void setHasAccessibilityPermission(bool value);
    bool noiseCancellation() const { return m_noiseCancellation; }
    void setNoiseCancellation(bool value);

    // The transcript shown while recording: the final text, then the partial one.
    QString displayTranscript() const;
    // Whether the menu bar shows one quota line for all modes, that line, and a mode card's text.
    bool isSharedQuota() const;
    std::optional<QString> sharedQuotaText() const;
    std::optional<QString> perModeRemainingText(TranscriptionMode mode) const;

    // The user named in requests: userId when signed in, else the anonymous key.
    QString userKey() const;

    // "anon_" + SHA-256 of the machine identifier, computed once per process and kept in the
    // standard user defaults under "anonUserId".
    static QString anonymousUserId();
    // The chords as stored in the settings (a missing or unreadable one gives the default chord).
    static HotkeySpec loadRecordHotkey(const UserDefaults &defaults);
    static HotkeySpec loadModeHotkey(const UserDefaults &defaults);
    static void saveRecordHotkey(UserDefaults &defaults, const HotkeySpec &spec);
    static void saveModeHotkey(UserDefaults &defaults, const HotkeySpec &spec);
    // The rule behind it, for a given store and machine identifier (a random UUID when absent).
    static QString computeAnonymousUserId(UserDefaults &defaults, const std::optional<QString> &platformId);

Q_SIGNALS:
    void isOnboardingChanged();
    void isRecordingChanged();
    void currentModeChanged();
    void currentTranscriptChanged();
    void partialTranscriptChanged();
    void displayTranscriptChanged();
    void audioLevelChanged();
    void recordingDurationChanged();
    void isPolishingChanged();
    void errorMessageChanged();
    void errorMessageIsConfirmationChanged();
    void fairUseWarningPendingChanged();
    void inviteRewardJustGrantedChanged();
    void showingProUpgradePromptChanged();
    void showingUsageDetailsChanged();
    void quotaExhaustedBucketChanged();
    void paymentSuccessMessageChanged();
    void isAuthenticatedChanged();
    void userIdChanged();
    void userNameChanged();
    void userEmailChanged();
    void userPlanChanged();
    void userQuotaChanged();
    void translateTargetLanguageChanged();
    void soundEnabledChanged();
    void hotkeySpecChanged();
    void modeHotkeySpecChanged();
    void hasMicrophonePermissionChanged();
    void hasAccessibilityPermissionChanged();
    void noiseCancellationChanged();
    // The derived quota texts may have changed (quota, plan or sign-in state changed).
    void quotaTextsChanged();

private:
    void persistUserQuota(const std::optional<UserQuota> &quota);
    std::optional<UserQuota> loadCachedUserQuota() const;

    UserDefaults &m_defaults;
    bool m_isOnboarding = false;
    bool m_isRecording = false;
    TranscriptionMode m_currentMode = TranscriptionMode::polish;
    QString m_currentTranscript;
    QString m_partialTranscript;
    float m_audioLevel = 0;
    double m_recordingDuration = 0;
    bool m_isPolishing = false;
    std::optional<QString> m_errorMessage;
    bool m_errorMessageIsConfirmation = false;
    bool m_fairUseWarningPending = false;
    qint64 m_inviteRewardJustGranted = 0;
    bool m_showingProUpgradePrompt = false;
    bool m_showingUsageDetails = false;
    std::optional<QuotaBucket> m_quotaExhaustedBucket;
    std::optional<QString> m_paymentSuccessMessage;
    bool m_isAuthenticated = false;
    std::optional<QString> m_userId;
    std::optional<QString> m_userName;
    std::optional<QString> m_userEmail;
    UserPlan m_userPlan = UserPlan::free;
    std::optional<UserQuota> m_userQuota;
    QString m_translateTargetLanguage;
    bool m_soundEnabled = true;
    HotkeySpec m_hotkeySpec;
    HotkeySpec m_modeHotkeySpec;
    OutboundTaskStore *m_outboundTasks = nullptr;
    MeetingCoordinator *m_meeting = nullptr;
    bool m_hasMicrophonePermission = false;
    bool m_hasAccessibilityPermission = false;
    bool m_noiseCancellation = true;
};
