/*
 * Holds the phone sign-in state and runs its two requests as coroutines. sendCode and performLogin
 * check their gate, set the in-progress flag and start runSend or runLogin, which keep only a
 * QPointer to the model and write the result back through it. A successful send arms a one-second
 * countdown on the injected TimerSource; a successful login goes through SignInCompletion, emits
 * signedIn and calls onDone. After release, requestEnded lets whichever comes later, release or
 * the end of the last running request, delete the model.
 */
#include "UI/Login/PhoneSignInModel.h"

#include "App/AppState.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Network/AuthEndpoint.h"
#include "Network/AuthError.h"
#include "Network/AuthLoginResponse.h"
#include "Network/ErrorDescription.h"
#include "Utilities/LocalizedError.h"
#include "Utilities/Graphemes.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include <QTextBoundaryFinder>

#include <chrono>

namespace {

// Rethrows the stored exception only to test its type; an exception of any other type yields
// nullopt.
std::optional<AuthError> authErrorOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AuthError &e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

QString localizedTextOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LocalizedError &e) {
        return e.errorDescription();
    } catch (...) {
        return shortDescriptionForLog(error);
    }
}

// Whether a user-perceived character is a number: its first code point has a Unicode numeric type
// (digits of any script, fractions, circled numbers, …).
bool isNumberCharacter(QStringView character)
{
    if (character.isEmpty())
        return false;
    // A code point outside the Basic Multilingual Plane, such as a mathematical bold digit,
    // arrives as a surrogate pair and must be joined before it is classified; an unpaired
    // surrogate is classified as itself, which is not a number.
    const char32_t first = character.size() > 1 && character.at(0).isHighSurrogate() && character.at(1).isLowSurrogate()
        ? QChar::surrogateToUcs4(character.at(0), character.at(1))
        : character.at(0).unicode();
    return QChar::isNumber(first);
}

} // namespace

PhoneSignInModel::PhoneSignInModel(AppState &appState, AuthSession &authSession, AuthManager &authManager,
                                   std::function<void()> onDone, std::shared_ptr<TimerSource> timers,
                                   QObject *parent)
    : QObject(parent)
    , m_accounts{&appState, &authSession, &authManager}
    , m_onDone(std::move(onDone))
    , m_timers(std::move(timers))
{
}

PhoneSignInModel::~PhoneSignInModel() = default;

QString PhoneSignInModel::filtered(const QString &text, int limit)
{
    QString out;
    if (text.isEmpty())
        return out;
    // Walks grapheme clusters rather than code units, so a surrogate-pair digit counts as one
    // character toward the limit; for example filtered("1a2b3", 2) keeps "1", skips "a", keeps "2"
    // and stops with "12" without reading the rest.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    int kept = 0;
    while (kept < limit) {
        const qsizetype end = finder.toNextBoundary();
        if (end < 0)
            break;
        const QStringView character = QStringView(text).mid(start, end - start);
        if (isNumberCharacter(character)) {
            out += character;
            ++kept;
        }
        start = end;
    }
    return out;
}

bool PhoneSignInModel::isValidPhone(const QString &phone)
{
    // The prefix test needs an ASCII "1" first, so a full-width or other-script one is rejected
    // even though the filter keeps it; the last test requires that filtering drops nothing, so all
    // 11 characters must be numbers.
    if (Graphemes::count(phone) != phoneLength || Graphemes::prefix(phone, 1) != QLatin1String("1"))
        return false;
    return filtered(phone, phoneLength) == phone;
}

void PhoneSignInModel::setPhone(const QString &value)
{
    const QString kept = filtered(value, phoneLength);
    // Input that filters down to the current value, such as an appended letter, emits nothing
    // here; the sheet puts its field back itself in that case.
    if (kept == m_phone)
        return;
    m_phone = kept;
    Q_EMIT phoneChanged();
}

void PhoneSignInModel::setCode(const QString &value)
{
    const QString kept = filtered(value, codeLength);
    if (kept == m_code)
        return;
    m_code = kept;
    Q_EMIT codeChanged();
}

bool PhoneSignInModel::canLogin() const { return Graphemes::count(m_code) == codeLength && !m_loggingIn; }

QString PhoneSignInModel::sendButtonText(int countdown)
{
    if (countdown < 1)
        return L("发送验证码");
    return fillFormat(L("%llds"), {QString::number(countdown)});
}

QString PhoneSignInModel::loginButtonText(bool loggingIn) { return loggingIn ? L("登录中...") : L("登录"); }

QString PhoneSignInModel::sendFailureText(const std::exception_ptr &error)
{
    if (const std::optional<AuthError> auth = authErrorOf(error))
        return auth->errorDescription();
    // Our own short description: it never holds an address or a port, so only a status of ours
    // can match.
    if (shortDescriptionForLog(error).contains(QLatin1String("429")))
        return QStringLiteral("请等待 60 秒后重试");
    return QStringLiteral("发送失败，请检查手机号或稍后重试");
}

QString PhoneSignInModel::loginFailureText(const std::exception_ptr &error)
{
    if (const std::optional<AuthError> auth = authErrorOf(error)) {
        // Only the two code errors get their own wording; any other AuthError keeps its
        // description, and an exception of any other kind gets a login-failed prefix before its
        // localized text.
        switch (auth->errorCase()) {
        case AuthError::Case::invalidCode:
            return QStringLiteral("验证码错误");
        case AuthError::Case::codeExpired:
            return QStringLiteral("验证码已过期，请重新发送");
        default:
            return auth->errorDescription();
        }
    }
    return QStringLiteral("登录失败：") + localizedTextOf(error);
}

void PhoneSignInModel::sendCode()
{
    // A released model starts nothing new, so the requests already running are the only ones its
    // deletion waits for.
    if (!canSend() || m_released)
        return;
    setSending(true);
    setErrorMessage(std::nullopt);
    runSend(QPointer<PhoneSignInModel>(this), m_phone);
}

QCoro::Task<void> PhoneSignInModel::runSend(QPointer<PhoneSignInModel> self, QString phone)
{
    std::exception_ptr failure;
    try {
        co_await AuthEndpoint::sendCode(phone);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        self->setErrorMessage(sendFailureText(failure));
    } else {
        self->startCountdown();
    }
    self->setSending(false);
    self->requestEnded();
}

void PhoneSignInModel::startCountdown()
{
    setCountdown(countdownSeconds);
    // Dropping the old handle before arming a new one leaves at most one timer running.
    stopTimer();
    // A closed sheet shows no countdown.
    if (m_released)
        return;
    QPointer<PhoneSignInModel> self(this);
    m_timer = m_timers->every(std::chrono::seconds(1), [self] {
        if (self)
            self->tick();
    });
}

void PhoneSignInModel::tick()
{
    // Starting from 60, the countdown reaches 0 after 60 ticks and sending is possible again at
    // once, because canSend needs only a countdown of 0 or less; the 61st tick finds 0 and disarms
    // the timer.
    if (m_countdown <= 0) {
        stopTimer();
        return;
    }
    setCountdown(m_countdown - 1);
}

void PhoneSignInModel::performLogin()
{
    if (!canLogin() || m_released)
        return;
    setLoggingIn(true);
    setErrorMessage(std::nullopt);
    runLogin(QPointer<PhoneSignInModel>(this), m_accounts, m_phone, m_code);
}

QCoro::Task<void> PhoneSignInModel::runLogin(QPointer<PhoneSignInModel> self, SignInAccounts accounts, QString phone,
                                             QString code)
{
    std::exception_ptr failure;
    bool signedIn = false;
    try {
        const AuthLoginResponse response = co_await AuthEndpoint::loginSMS(phone, code);
        // The phone has no name of its own to fall back on.
        signedIn = SignInCompletion::complete(accounts, response, std::nullopt);
        // A completion that reports failure becomes an invalid-token AuthError, so it takes the
        // same path as a thrown error and shows that error's description.
        if (!signedIn)
            throw AuthError::invalidIdToken(std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (signedIn) {
        self->stopTimer();
        Q_EMIT self->signedIn();
        // A slot connected to signedIn may delete the model, so self is checked again before
        // onDone; onDone may delete it too, hence the check after it.
        if (self)
            self->callOnDone();
    } else {
        self->setErrorMessage(loginFailureText(failure));
    }
    if (!self)
        co_return;
    self->setLoggingIn(false);
    self->requestEnded();
}

void PhoneSignInModel::close()
{
    stopTimer();
    callOnDone();
}

void PhoneSignInModel::callOnDone()
{
    // At most once: a login that succeeds after the user closed the sheet does not close it again.
    std::function<void()> onDone = std::move(m_onDone);
    // A moved-from std::function is left in an unspecified state, so it is cleared explicitly; a
    // second call then finds it empty.
    m_onDone = nullptr;
    if (onDone)
        onDone();
}

void PhoneSignInModel::release()
{
    if (m_released)
        return;
    // Once onDone is dropped, a login that ends later still signs in and emits signedIn but never
    // calls the sheet's owner back.
    m_released = true;
    m_onDone = nullptr;
    stopTimer();
    requestEnded();
}

void PhoneSignInModel::requestEnded()
{
    // deleteLater waits for the event loop, so a caller still inside a model method or signal
    // returns before the object goes away.
    if (m_released && !m_sending && !m_loggingIn)
        deleteLater();
}

void PhoneSignInModel::setSending(bool value)
{
    if (m_sending == value)
        return;
    m_sending = value;
    Q_EMIT sendingChanged();
}

void PhoneSignInModel::setLoggingIn(bool value)
{
    if (m_loggingIn == value)
        return;
    m_loggingIn = value;
    Q_EMIT loggingInChanged();
}

void PhoneSignInModel::setCountdown(int value)
{
    if (m_countdown == value)
        return;
    m_countdown = value;
    Q_EMIT countdownChanged();
}

void PhoneSignInModel::setErrorMessage(const std::optional<QString> &value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    Q_EMIT errorMessageChanged();
}
