#pragma once
#include "UI/Login/SignInCompletion.h"
#include "Utilities/TimerSource.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class AuthManager;
class AuthSession;

// The state and requests of the phone sign-in sheet: the number and SMS code as typed (numbers
// only), the send-code request with its 60 s countdown on one 1 s timer, and the login that ends
// in the shared sign-in completion. The sheet renders it; tests drive it without a window.
//
// Requests outlive the sheet: once the sheet lets go (release), the model stays until its
// requests have ended and then deletes itself. A login that succeeds after the sheet closed still
// signs the user in; onDone runs at most once and never after release.
class PhoneSignInModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY phoneChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool loggingIn READ loggingIn NOTIFY loggingInChanged)
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)

public:
    static constexpr int phoneLength = 11;
    static constexpr int codeLength = 6;
    static constexpr int countdownSeconds = 60;

    PhoneSignInModel(AppState &appState, AuthSession &authSession, AuthManager &authManager,
                     std::function<void()> onDone,
                     std::shared_ptr<TimerSource> timers = TimerSource::qt(), QObject *parent = nullptr);
    ~PhoneSignInModel() override;

    QString phone() const { return m_phone; }
    // Keeps the first 11 characters that are numbers (of any script); the rest is dropped.
    void setPhone(const QString &value);
    QString code() const { return m_code; }
    // The same with 6 characters.
    void setCode(const QString &value);
    bool sending() const { return m_sending; }
    bool loggingIn() const { return m_loggingIn; }
    int countdown() const { return m_countdown; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }

    // 11 characters, all numbers, the first an ASCII "1".
    bool isValidPhone() const { return isValidPhone(m_phone); }
    bool canSend() const { return isValidPhone() && !m_sending && m_countdown <= 0; }
    // Only the code is checked here: the backend judges the number.
    bool canLogin() const;
    QString sendButtonText() const { return sendButtonText(m_countdown); }
    QString loginButtonText() const { return loginButtonText(m_loggingIn); }
    // Whether a countdown timer is armed (tests).
    bool hasTimer() const { return m_timer != nullptr; }

    // The button actions: each starts its request and returns at once.
    void sendCode();
    void performLogin();
    // The close button: stops the countdown and calls onDone.
    void close();
    // The sheet is going away: the timer stops, onDone is dropped, and the model deletes itself
    // now or when its requests have ended.
    void release();

    // Shows a state without running any request or timer, for the snapshot tool's pictures.
    void showStateForPreview(int countdown, bool loggingIn, const std::optional<QString> &errorMessage)
    {
        setCountdown(countdown);
        setLoggingIn(loggingIn);
        setErrorMessage(errorMessage);
    }

    // The pure rules behind the state (tested by tables).
    static QString filtered(const QString &text, int limit);
    static bool isValidPhone(const QString &phone);
    static QString sendButtonText(int countdown);
    static QString loginButtonText(bool loggingIn);
    // The error line after a failed send or login.
    static QString sendFailureText(const std::exception_ptr &error);
    static QString loginFailureText(const std::exception_ptr &error);

Q_SIGNALS:
    void phoneChanged();
    void codeChanged();
    void sendingChanged();
    void loggingInChanged();
    void countdownChanged();
    void errorMessageChanged();
    // The login completed: AppState holds the user. Emitted before onDone.
    void signedIn();

private:
    static QCoro::Task<void> runSend(QPointer<PhoneSignInModel> self, QString phone);
    static QCoro::Task<void> runLogin(QPointer<PhoneSignInModel> self, SignInAccounts accounts, QString phone,
                                      QString code);

    void startCountdown();
    void tick();
    void stopTimer() { m_timer.reset(); }
    void callOnDone();
    void requestEnded();
    void setSending(bool value);
    void setLoggingIn(bool value);
    void setCountdown(int value);
    void setErrorMessage(const std::optional<QString> &value);

    SignInAccounts m_accounts;
    std::function<void()> m_onDone;
    std::shared_ptr<TimerSource> m_timers;
    TimerSource::HandlePtr m_timer;
    QString m_phone;
    QString m_code;
    bool m_sending = false;
    bool m_loggingIn = false;
    int m_countdown = 0;
    std::optional<QString> m_errorMessage;
    bool m_released = false;
};
