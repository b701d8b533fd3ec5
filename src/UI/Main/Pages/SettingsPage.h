#pragma once
#include "UI/Login/LoginView.h"
#include "UI/Main/Pages/PhoneBind/PhoneBindSheet.h"
#include "UI/Main/Pages/Settings/DisplayNameAlert.h"
#include "UI/Main/Pages/Settings/ManageAccountSheet.h"
#include "UI/Main/Pages/Settings/SettingsModel.h"

#include <QPointer>
#include <QWidget>

#include <map>

class AccountCard;
class AppState;
class AuthManager;
class AuthSession;
class QAbstractButton;
class QComboBox;
class QLabel;
class SessionController;

// The settings page: account, upgrade offer, audio, behaviour, privacy, about and quit, in one
// scrolling column, and the presentations that hang on the page (the display-name alert, the
// sign-in sheet, the manage-account sheet with its conflict alert and phone sheet) in the
// window's sheet host. It renders its SettingsModel and forwards the controls.
class SettingsPage final : public QWidget {
    Q_OBJECT
public:
    SettingsPage(AppState &appState, SessionController &sessionController, AuthManager &authManager,
                 AuthSession &authSession, QWidget *parent = nullptr);
    SettingsPage(AppState &appState, SessionController &sessionController, AuthManager &authManager,
                 AuthSession &authSession, SettingsModel::Environment environment, QWidget *parent = nullptr);
    ~SettingsPage() override;

    SettingsModel &model() const { return *m_model; }

    // The parts tests look at and click.
    AccountCard *accountCard() const { return m_accountCard; }
    QWidget *upgradeCard() const { return m_upgrade; }
    QComboBox *micPicker() const { return m_mic; }
    QAbstractButton *noiseToggle() const { return m_noise; }
    QAbstractButton *soundToggle() const { return m_sound; }
    QWidget *stylePicker() const { return m_stylePicker; }
    QWidget *stylePickerDivider() const { return m_styleDivider; }
    QAbstractButton *stylePickerHeader() const { return m_styleHeader; }
    QLabel *chosenStyleLabel() const { return m_chosenStyle; }
    QWidget *styleList() const { return m_styleList; }
    QAbstractButton *styleRow(SoundEffectStyle style) const;
    QAbstractButton *previewButton(SoundEffectStyle style) const;
    QAbstractButton *launchToggle() const { return m_launch; }
    QLabel *versionLabel() const { return m_version; }
    QAbstractButton *privacyLink() const { return m_privacyLink; }
    QAbstractButton *quitButton() const { return m_quit; }

    // What is presented now.
    DisplayNameAlert *nameAlert() const { return m_nameAlert; }
    LoginView *signInSheet() const { return m_signInSheet; }
    ManageAccountSheet *manageSheet() const { return m_manageSheet; }
    QWidget *conflictAlert() const { return m_conflictAlert; }
    PhoneBindSheet *phoneSheet() const { return m_phoneSheet; }

private:
    struct StyleRowParts {
        QAbstractButton *select = nullptr;
        QLabel *radio = nullptr;
        QAbstractButton *preview = nullptr;
    };

    QWidget *buildUpgradeCard();
    QWidget *buildAudioCard();
    QWidget *buildBehaviorCard();
    QWidget *buildStylePicker(QWidget *parent);
    QWidget *buildPrivacyCard();
    QWidget *buildAboutCard();
    QWidget *buildQuitButton();
    void refresh();
    void refreshMicPicker();
    void syncPresentations();
    void closePresented();

    AppState &m_appState;
    SessionController &m_sessionController;
    AuthManager &m_authManager;
    AuthSession &m_authSession;
    SettingsModel *m_model;

    AccountCard *m_accountCard = nullptr;
    QWidget *m_upgrade = nullptr;
    QComboBox *m_mic = nullptr;
    QAbstractButton *m_noise = nullptr;
    QAbstractButton *m_sound = nullptr;
    QWidget *m_styleDivider = nullptr;
    QWidget *m_stylePicker = nullptr;
    QAbstractButton *m_styleHeader = nullptr;
    QLabel *m_chevron = nullptr;
    QLabel *m_chosenStyle = nullptr;
    QWidget *m_styleList = nullptr;
    std::map<SoundEffectStyle, StyleRowParts> m_styleRows;
    QAbstractButton *m_launch = nullptr;
    QLabel *m_version = nullptr;
    QAbstractButton *m_privacyLink = nullptr;
    QAbstractButton *m_quit = nullptr;

    // The host the page presented in (looked up while presenting, never while the window goes).
    QPointer<SheetHost> m_host;
    QPointer<DisplayNameAlert> m_nameAlert;
    QPointer<LoginView> m_signInSheet;
    QPointer<ManageAccountSheet> m_manageSheet;
    QPointer<QWidget> m_conflictAlert;
    QPointer<PhoneBindSheet> m_phoneSheet;
    bool m_syncing = false;
};
