#pragma once
#include "Utilities/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AuthSession;
struct BindRequestBody;

// What the phone binding sheet holds and does, without a window: the number and the code as
// typed (digits only), the send-code request with its 60-second countdown, the bind request with
// the account's bearer token, and the texts of its failures. It never closes the sheet itself:
// it ends by calling `onDone`, at most once, after a bind or the close button. Main thread only.
class PhoneBindModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY phoneChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool binding READ binding NOTIFY bindingChanged)
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(bool showConflictAlert READ showConflictAlert WRITE setShowConflictAlert NOTIFY showConflictAlertChanged)

public:
    static constexpr qsizetype phoneLength = 11;
    static constexpr qsizetype codeLength = 6;
    static constexpr int resendSeconds = 60;
    static constexpr std::chrono::seconds tickInterval{1};

    // The three requests the sheet makes; by default the account session's token and the account API.
    struct Backend {
        std::function<QCoro::Task<QString>()> accessToken;
        std::function<QCoro::Task<void>(QString phone)> sendCode;
        std::function<QCoro::Task<void>(QString accessToken, BindRequestBody body)> bind;
    };

    PhoneBindModel(AuthSession *authSession, std::function<void()> onDone,
                   std::shared_ptr<TimerSource> timers = nullptr, QObject *parent = nullptr);
    ~PhoneBindModel() override;

    QString phone() const { return m_phone; }
    // Keeps the digits (any script's decimal digits, as ASCII) and at most the first 11 of them.
    void setPhone(const QString &typed);
    QString code() const { return m_code; }
    // Keeps the digits and at most the first 6 of them.
    void setCode(const QString &typed);
    bool sending() const { return m_sending; }
    bool binding() const { return m_binding; }
    int countdown() const { return m_countdown; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool showConflictAlert() const { return m_showConflictAlert; }
    // The alert's only button dismisses it.
    void setShowConflictAlert(bool value);
    // Other requests (the snapshot tool's sheets that never reach a network).
    void setBackend(Backend backend);

    bool isTimerRunning() const { return m_timer != nullptr; }
    bool isDone() const { return m_done; }

    bool isValidPhone() const { return isValidPhone(m_phone); }
    bool sendEnabled() const;
    // A six-digit code is enough: the number's validity is not part of this test.
    bool confirmEnabled() const;
    QString sendButtonText() const { return sendButtonText(m_countdown); }
    QString confirmButtonText() const { return confirmButtonText(m_binding); }

    // Requests an SMS code for the number; a success starts the countdown.
    QCoro::Task<> sendCode();
    // Binds the number with the code to the signed-in account; a success calls `onDone`.
    QCoro::Task<> performBind();
    // The buttons: start the operation and return at once.
    void startSendCode();
    void startBind();
    // The close button: stops the countdown and calls `onDone`.
    void close();
    // The sheet left the screen: the countdown stops.
    void stopTimer();

    // Any script's decimal digits as ASCII, every other character dropped, cut to `limit` digits.
    static QString keepDigits(QStringView typed, qsizetype limit);
    // Eleven digits beginning with "1": a mainland-China mobile number.
    static bool isValidPhone(QStringView phone);
    static QString sendButtonText(int countdown);
    static QString confirmButtonText(bool binding);

    // How a failed bind ends: an error line, or the conflict alert.
    struct BindFailure {
        std::optional<QString> message;
        bool conflict = false;
    };
    static BindFailure describeBindFailure(const std::exception_ptr &error);
    static QString sendFailureText();

Q_SIGNALS:
    void phoneChanged();
    void codeChanged();
    void sendingChanged();
    void bindingChanged();
    void countdownChanged();
    void errorMessageChanged();
    void showConflictAlertChanged();
    void timerRunningChanged();

private:
    void setSending(bool value);
    void setBinding(bool value);
    void setCountdown(int value);
    void setErrorMessage(const std::optional<QString> &value);
    void startTimer();
    void tick();
    // Calls onDone the first time only; the presenter may delete this model from there.
    void finish();

    Backend m_backend;
    std::function<void()> m_onDone;
    std::shared_ptr<TimerSource> m_timers;
    QString m_phone;
    QString m_code;
    bool m_sending = false;
    bool m_binding = false;
    int m_countdown = 0;
    std::optional<QString> m_errorMessage;
    bool m_showConflictAlert = false;
    bool m_done = false;
    TimerSource::HandlePtr m_timer;
};
