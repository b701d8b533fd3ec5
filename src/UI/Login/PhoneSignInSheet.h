#pragma once
#include "UI/Login/PhoneSignInModel.h"
#include "Utilities/TimerSource.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AppState;
class AuthManager;
class AuthSession;
class QAbstractButton;
class QLabel;
class QLineEdit;

// The phone sign-in sheet, 380 wide: a mainland number, the SMS code with its send button and
// countdown, the login button, the error line and a hint. It renders its PhoneSignInModel and
// forwards input; the model's requests outlive the sheet (see PhoneSignInModel).
class PhoneSignInSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 380;

    PhoneSignInSheet(AppState &appState, AuthSession &authSession, AuthManager &authManager,
                     std::function<void()> onDone, std::shared_ptr<TimerSource> timers = TimerSource::qt(),
                     QWidget *parent = nullptr);
    ~PhoneSignInSheet() override;

    // Nothing once the model has gone (it never goes while the sheet lives).
    PhoneSignInModel *model() const { return m_model; }

    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *codeField() const { return m_code; }
    QAbstractButton *sendButton() const { return m_send; }
    QAbstractButton *loginButton() const { return m_login; }
    QAbstractButton *closeButton() const { return m_close; }
    QLabel *errorLabel() const { return m_error; }

private:
    void render();

    QPointer<PhoneSignInModel> m_model;
    QLineEdit *m_phone;
    QLineEdit *m_code;
    QAbstractButton *m_send;
    QAbstractButton *m_login;
    QAbstractButton *m_close;
    QLabel *m_error;
};
