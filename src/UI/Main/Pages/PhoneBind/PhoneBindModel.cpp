/*
 * Holds the phone-binding sheet's state and requests: it filters typed input to digits, sends the
 * code with a countdown, binds with a bearer token, and turns failures into texts. The three
 * requests go through `Backend` functions that default to the AuthSession token and the
 * AuthEndpoint calls, and `setBackend` can replace them. The buttons start `sendCode` and
 * `performBind` detached, after the same enablement checks the sheet uses. Each coroutine copies
 * what it needs before awaiting and checks a QPointer to itself afterwards, because `onDone` or
 * the sheet may delete the model meanwhile. The setters emit their change signal only on a real
 * change, and `finish` calls `onDone` at most once.
 */
#include "UI/Main/Pages/PhoneBind/PhoneBindModel.h"

#include "Auth/AuthSession.h"
#include "Network/AuthEndpoint.h"
#include "Network/AuthError.h"
#include "Network/BindRequestBody.h"
#include "Utilities/LocalizedError.h"
#include "Utilities/DetachedTask.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include <QChar>

#include <utility>

namespace {

// A session that is gone throws missingToken, which `performBind`'s catch treats like any other
// failure to get a token.
QCoro::Task<QString> accessTokenOf(QPointer<AuthSession> session)
{
    if (!session)
        throw AuthError::plain(AuthError::Case::missingToken);
    QString token = co_await session->validAccessToken();
    co_return token;
}

QCoro::Task<void> bindWithAuthEndpoint(QString accessToken, BindRequestBody body)
{
    co_await AuthEndpoint::bind(std::move(accessToken), std::move(body));
}

} // namespace

PhoneBindModel::PhoneBindModel(AuthSession *authSession, std::function<void()> onDone,
                               std::shared_ptr<TimerSource> timers, QObject *parent)
    : QObject(parent)
    , m_onDone(std::move(onDone))
    , m_timers(timers ? std::move(timers) : TimerSource::qt())
{
    // The session is held by QPointer, so a deleted session becomes the missingToken error rather
    // than a dangling call.
    QPointer<AuthSession> session(authSession);
    m_backend.accessToken = [session] { return accessTokenOf(session); };
    m_backend.sendCode = [](QString phone) { return AuthEndpoint::sendCode(std::move(phone)); };
    m_backend.bind = [](QString token, BindRequestBody body) {
        return bindWithAuthEndpoint(std::move(token), std::move(body));
    };
}

void PhoneBindModel::setBackend(Backend backend)
{
    // Only non-empty fields replace the defaults, so a Backend with just `bind` set keeps the
    // default token and send-code requests.
    if (backend.accessToken)
        m_backend.accessToken = std::move(backend.accessToken);
    if (backend.sendCode)
        m_backend.sendCode = std::move(backend.sendCode);
    if (backend.bind)
        m_backend.bind = std::move(backend.bind);
}

PhoneBindModel::~PhoneBindModel() = default;

QString PhoneBindModel::keepDigits(QStringView typed, qsizetype limit)
{
    QString digits;
    // `toUcs4` walks whole code points, so digits outside the 16-bit range are not split. For
    // example, "abc１２345" with limit 3 gives "123", because the limit is tested before each
    // character.
    for (const char32_t c : typed.toUcs4()) {
        if (digits.size() >= limit)
            break;
        // Decimal digits of every script (full-width, Arabic-Indic, …) count as the digit they
        // stand for; other number characters (½, ², Ⅻ) are no digit a backend could read.
        if (!QChar::isDigit(c))
            continue;
        const int value = QChar::digitValue(c);
        if (value >= 0 && value <= 9)
            digits += QLatin1Char(char('0' + value));
    }
    return digits;
}

bool PhoneBindModel::isValidPhone(QStringView phone)
{
    // For example, "13800138000" passes, while "23800138000" fails on its first character and a
    // ten-digit number fails on its length. The per-character test also covers callers that pass
    // text not built by `keepDigits`.
    if (phone.size() != phoneLength || !phone.startsWith(QLatin1Char('1')))
        return false;
    for (const QChar c : phone)
        if (!c.isNumber())
            return false;
    return true;
}

QString PhoneBindModel::sendButtonText(int countdown)
{
    // Zero or a negative count gives the idle text; otherwise the count fills the format, so 42
    // puts "42" into it.
    if (countdown < 1)
        return L("发送验证码");
    return fillFormat(L("%llds"), {QString::number(countdown)});
}

QString PhoneBindModel::confirmButtonText(bool binding)
{
    return binding ? L("绑定中...") : L("确认绑定");
}

QString PhoneBindModel::sendFailureText()
{
    return QStringLiteral("发送失败，请检查手机号或稍后重试");
}

// The error is rethrown so it can be dispatched on its type. Two code errors get fixed texts, and
// an identity already registered gives the conflict alert with no line. Other AuthError cases use
// their own description, and anything else gets a prefix plus `describeError`.
PhoneBindModel::BindFailure PhoneBindModel::describeBindFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AuthError &e) {
        switch (e.errorCase()) {
        case AuthError::Case::invalidCode:
            return BindFailure{QStringLiteral("验证码错误"), false};
        case AuthError::Case::codeExpired:
            return BindFailure{QStringLiteral("验证码已过期，请重新发送"), false};
        case AuthError::Case::identityAlreadyRegistered:
            return BindFailure{std::nullopt, true};
        default:
            return BindFailure{e.errorDescription(), false};
        }
    } catch (...) {
        // Our own short description: Qt's error strings would show the backend's address.
        return BindFailure{QStringLiteral("绑定失败：") + describeError(std::current_exception()), false};
    }
}

void PhoneBindModel::setPhone(const QString &typed)
{
    // For example, typing "138 0013 8000 99" keeps "13800138000"; a result equal to the current
    // number emits nothing.
    const QString digits = keepDigits(typed, phoneLength);
    if (digits == m_phone)
        return;
    m_phone = digits;
    Q_EMIT phoneChanged();
}

void PhoneBindModel::setCode(const QString &typed)
{
    const QString digits = keepDigits(typed, codeLength);
    if (digits == m_code)
        return;
    m_code = digits;
    Q_EMIT codeChanged();
}

bool PhoneBindModel::sendEnabled() const
{
    // Sending needs a valid number, no send in flight, and a countdown that has reached zero.
    return isValidPhone() && !m_sending && m_countdown <= 0;
}

bool PhoneBindModel::confirmEnabled() const
{
    return m_code.size() == codeLength && !m_binding;
}

void PhoneBindModel::setSending(bool value)
{
    if (m_sending == value)
        return;
    m_sending = value;
    Q_EMIT sendingChanged();
}

void PhoneBindModel::setBinding(bool value)
{
    if (m_binding == value)
        return;
    m_binding = value;
    Q_EMIT bindingChanged();
}

void PhoneBindModel::setCountdown(int value)
{
    if (m_countdown == value)
        return;
    m_countdown = value;
    Q_EMIT countdownChanged();
}

void PhoneBindModel::setErrorMessage(const std::optional<QString> &value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}

void PhoneBindModel::setShowConflictAlert(bool value)
{
    if (m_showConflictAlert == value)
        return;
    m_showConflictAlert = value;
    Q_EMIT showConflictAlertChanged();
}

QCoro::Task<> PhoneBindModel::sendCode()
{
    QPointer<PhoneBindModel> self(this);
    // The sending flag is set before the await, so `sendEnabled` turns false and a second click is
    // ignored by `startSendCode`.
    setSending(true);
    setErrorMessage(std::nullopt);
    // The number is copied, so edits made while the request runs do not change what was sent.
    const QString phone = m_phone;
    bool sent = false;
    try {
        const auto request = m_backend.sendCode; // this model may go while the request runs
        co_await request(phone);
        sent = true;
    } catch (...) {
        // Whatever went wrong, the user sees the one text below.
    }
    if (!self)
        co_return; // the sheet is gone: nothing to show
    // A success after `close` has run leaves the countdown at zero; a success before it sets 60
    // and ticks it down once a second.
    if (sent && !m_done) { // a closed sheet counts down nothing
        setCountdown(resendSeconds);
        startTimer();
    } else if (!sent) {
        setErrorMessage(sendFailureText());
    }
    setSending(false);
}

QCoro::Task<> PhoneBindModel::performBind()
{
    QPointer<PhoneBindModel> self(this);
    // The whole Backend is copied once and serves both awaits, so nothing is read from the model
    // while it may be gone.
    const Backend backend = m_backend; // this model may go while the requests run
    setBinding(true);
    setErrorMessage(std::nullopt);

    std::optional<QString> token;
    try {
        QString value = co_await backend.accessToken();
        token = value;
    } catch (...) {
        // Signed out, or the refresh failed: either way no bearer token.
    }
    if (!self)
        co_return;
    // A failure to get a token shows the not-signed-in line and ends the bind without any request.
    if (!token) {
        setErrorMessage(L("settings.account.not_signed_in"));
        setBinding(false);
        co_return;
    }

    // The number and code are read after the token await, so edits made meanwhile go into the
    // request.
    const BindRequestBody body = BindRequestBody::phoneNumber(m_phone, m_code);
    std::exception_ptr failure;
    try {
        co_await backend.bind(*token, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // `finish` may delete the model through `onDone`, hence the second check of `self` before
    // touching the binding flag.
    if (!failure) {
        // Whatever the answer says: the presenter's profile refresh shows the account as it is.
        stopTimer();
        finish();
        if (self)
            setBinding(false);
        co_return;
    }
    const BindFailure outcome = describeBindFailure(failure);
    // Only the conflict case has no message; every other outcome sets an error line.
    if (outcome.conflict)
        setShowConflictAlert(true);
    else
        setErrorMessage(outcome.message);
    setBinding(false);
}

void PhoneBindModel::startSendCode()
{
    // This repeats the button's enabled rule, so a click that arrives after the state changed does
    // nothing.
    if (!sendEnabled())
        return;
    launchDetached(this, &PhoneBindModel::sendCode); // catches its own failures
}

void PhoneBindModel::startBind()
{
    if (!confirmEnabled())
        return;
    launchDetached(this, &PhoneBindModel::performBind); // catches its own failures
}

void PhoneBindModel::close()
{
    stopTimer();
    finish();
}

void PhoneBindModel::startTimer()
{
    // The tick runs every `tickInterval`; the handle kept in `m_timer` is what `isTimerRunning`
    // reports.
    m_timer = m_timers->every(tickInterval, [this] { tick(); });
    Q_EMIT timerRunningChanged();
}

void PhoneBindModel::stopTimer()
{
    if (!m_timer)
        return;
    m_timer.reset();
    Q_EMIT timerRunningChanged();
}

void PhoneBindModel::tick()
{
    // A count of 1 goes to 0, which enables sending again, and the tick after that finds 0 and
    // stops the timer.
    if (m_countdown < 1)
        stopTimer(); // dropping the handle inside its own callback is allowed
    else
        setCountdown(m_countdown - 1);
}

void PhoneBindModel::finish()
{
    // `m_done` is set before `onDone` runs, so a bind that succeeds after `close`, or a second
    // `close`, never calls it again.
    if (m_done)
        return;
    m_done = true;
    // Moved out first: the presenter may delete this model, and the action with it, from inside.
    const std::function<void()> done = std::exchange(m_onDone, nullptr);
    if (done)
        done();
}
