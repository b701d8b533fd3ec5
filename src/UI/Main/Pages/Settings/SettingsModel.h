#pragma once
#include "Platform/AudioDeviceCatalog.h"
#include "UI/Main/Pages/Settings/AccountLinkingModel.h"
#include "Utilities/SoundEffectStyle.h"

#include <QObject>
#include <QString>

class AppState;
class AuthManager;
class AuthSession;
class LaunchAtLogin;
class SoundPlayer;

// What the settings page holds and does, without a window: the stored microphone choice and the
// list it is picked from, the sound style and its picker, launch at login, the display-name edit,
// which sheets are open, and the identity linking (an AccountLinkingModel it owns). Preferences
// that AppState keeps (noise reduction, sound cues) go through AppState. Main thread only.
class SettingsModel final : public QObject {
    Q_OBJECT
public:
    static inline const QString selectedMicKey = QStringLiteral("selectedMic");
    static inline const QString defaultMic = QStringLiteral("default");

    // What tests replace; empty members take the application's own.
    struct Environment {
        SoundPlayer *soundPlayer = nullptr;
        AudioDeviceCatalog *devices = nullptr;
        LaunchAtLogin *launchAtLogin = nullptr;
        AccountLinkingModel::Backend linking;
    };

    SettingsModel(AppState &appState, AuthManager &authManager, AuthSession &authSession, QObject *parent = nullptr);
    SettingsModel(AppState &appState, AuthManager &authManager, AuthSession &authSession, Environment environment,
                  QObject *parent = nullptr);
    ~SettingsModel() override;

    AppState &appState() const { return m_appState; }
    AuthManager &authManager() const { return m_authManager; }
    AuthSession &authSession() const { return m_authSession; }
    AccountLinkingModel &linking() const { return *m_linking; }

    // Microphone.
    QString selectedMic() const { return m_selectedMic; }
    QList<AudioInputDevice> availableMics() const { return m_availableMics; }
    // Asks the desktop for its capture devices (each time the page is displayed).
    void loadMicrophones();
    // A pick in the picker: stored at once ("default" for the default entry).
    void chooseMicrophone(const QString &id);

    // Sound style.
    SoundEffectStyle soundStyle() const { return m_soundStyle; }
    bool soundPickerExpanded() const { return m_soundPickerExpanded; }
    void setSoundPickerExpanded(bool expanded);
    // A style row: the style is stored and the cues rebuilt; nothing plays.
    void chooseStyle(SoundEffectStyle style);
    // A preview button: the style's two cues play; nothing is stored.
    void previewStyle(SoundEffectStyle style);

    // Launch at login, as the desktop records it.
    bool launchAtLogin() const { return m_launchAtLogin; }
    // The toggle: one attempt; a failure keeps the previous position and writes one log line.
    void requestLaunchAtLogin(bool enabled);

    // The display-name alert.
    bool editingName() const { return m_editingName; }
    QString nameDraft() const { return m_nameDraft; }
    void setNameDraft(const QString &draft);
    // The pencil: the field starts with the name shown now.
    void beginEditName();
    void saveName();
    void resetName();
    void cancelEditName();

    // Sheets.
    bool showingSignInSheet() const { return m_showingSignInSheet; }
    void setShowingSignInSheet(bool value);
    bool showingManageAccount() const { return m_showingManageAccount; }
    void setShowingManageAccount(bool value);

    // The usage row.
    void openUsageDetails();
    // The about card's link: the privacy page in the browser, when an address can be built.
    void openPrivacyPolicy();
    // The quit button: the application's one quit routine.
    void quit();

Q_SIGNALS:
    void changed();

private:
    void reannounceName();

    AppState &m_appState;
    AuthManager &m_authManager;
    AuthSession &m_authSession;
    SoundPlayer &m_soundPlayer;
    AudioDeviceCatalog &m_devices;
    LaunchAtLogin &m_launch;
    AccountLinkingModel *m_linking;

    QString m_selectedMic;
    QList<AudioInputDevice> m_availableMics;
    SoundEffectStyle m_soundStyle;
    bool m_soundPickerExpanded = false;
    bool m_launchAtLogin = false;
    bool m_editingName = false;
    QString m_nameDraft;
    bool m_showingSignInSheet = false;
    bool m_showingManageAccount = false;
};
