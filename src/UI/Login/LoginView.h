#pragma once
#include "UI/Login/LoginModel.h"
#include "UI/Common/SheetHost.h"
#include "UI/Login/PhoneSignInSheet.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppState;
class AuthManager;
class AuthSession;
class QAbstractButton;
class SheetHost;
class QLabel;

// The sign-in page: Apple, Google, a WeChat button that announces what is coming, and the phone
// sheet. Embedded by the main window while nobody is signed in, by the settings and meeting
// sign-in sheets (whose onSignedIn closes them) and by the last onboarding step. It renders its
// LoginModel and forwards clicks; an attempt outlives the page (see LoginModel).
class LoginView final : public QWidget {
    Q_OBJECT
public:
    LoginView(AppState &appState, AuthSession &authSession, AuthManager &authManager,
              std::function<void()> onSignedIn = {}, QWidget *parent = nullptr);
    ~LoginView() override;

    static constexpr int buttonColumnWidth = 360;

    // Nothing once the model has gone (it never goes while the page lives).
    LoginModel *model() const { return m_model; }

    QAbstractButton *appleButton() const { return m_apple; }
    QAbstractButton *googleButton() const { return m_google; }
    QAbstractButton *weChatButton() const { return m_weChat; }
    QAbstractButton *phoneButton() const { return m_phone; }
    QLabel *errorLabel() const { return m_error; }
    // The coming-soon alert while it shows: an alert of the window's sheet layer, or a message box
    // of its own where the page stands without one.
    QWidget *comingSoonAlert() const { return m_alert; }
    // The phone sheet while it shows.
    PhoneSignInSheet *phoneSheet() const { return m_sheet; }

private:
    void render();
    void syncAlert();
    void syncPhoneSheet();
    void presentPhoneSheet();
    void dismissPhoneSheet();

    QPointer<LoginModel> m_model;
    QAbstractButton *m_apple;
    QAbstractButton *m_google;
    QAbstractButton *m_weChat;
    QAbstractButton *m_phone;
    QLabel *m_error;
    QPointer<QWidget> m_alert;
    QPointer<PhoneSignInSheet> m_sheet;
    QPointer<QWidget> m_sheetFrame;
    QPointer<SheetHost> m_sheetHost;
};
