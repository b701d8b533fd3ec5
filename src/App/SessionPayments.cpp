/*
 * Opens the web payment page and handles the two kinds of URL that come back from it. A payment
 * callback is parsed and logged, with the outside values cut to one bounded line. It then runs on
 * the main loop: the order is checked with the backend when an id is given, the quota is fetched
 * again, and an upgrade message is shown. A finished purchase refreshes the profile and the quota
 * before showing a banner that clears itself after six seconds. After each await, the code checks
 * that the controller and its app state still exist.
 */
#include "App/SessionPayments.h"

#include "App/AppState.h"
#include "App/SessionController.h"
#include "Auth/AuthSession.h"
#include "Models/UserPlan.h"
#include "Network/OrderEndpoint.h"
#include "Platform/UrlOpener.h"
#include "Utilities/DebugLog.h"
#include "Utilities/Graphemes.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedError.h"
#include "Utilities/LocalizedFormat.h"
#include "Utilities/RawUrlParts.h"

#include <QPointer>
#include <QStringList>

#include <exception>

namespace {

// Text that came from outside (a URL, a server answer) as it goes into a log line: one line, and
// not longer than a log line needs.
QString loggable(const QString &text)
{
    // Once 200 characters are written, one ellipsis replaces the rest. Control characters become
    // '?', so "a\nb" logs as "a?b".
    constexpr qsizetype maxLength = 200;
    QString out;
    out.reserve(qMin(text.size(), maxLength));
    for (const QChar c : text) {
        if (out.size() >= maxLength) {
            out += QStringLiteral("…");
            break;
        }
        out += (c.category() == QChar::Other_Control) ? QChar(u'?') : c;
    }
    return out;
}

// The value of the first query item called `name`; nothing when there is none or it has no value.
std::optional<QString> firstQueryValue(const QUrl &url, const QString &name)
{
    const QString query = url.query(QUrl::FullyEncoded);
    if (!url.hasQuery())
        return std::nullopt;
    // The query is split on the raw '&' before percent-decoding, so an encoded %26 inside a value
    // does not cut it. Only the first item with the name counts: if that first "plan" has no '=',
    // the result is nothing even when a later "plan=pro" follows.
    const QStringList items = query.split(QLatin1Char('&'));
    for (const QString &item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString itemName = QUrl::fromPercentEncoding((eq < 0 ? item : item.left(eq)).toUtf8());
        if (itemName != name)
            continue;
        if (eq < 0)
            return std::nullopt;
        return QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
    }
    return std::nullopt;
}

QString capitalisedFirst(const QString &text)
{
    // Takes the first grapheme rather than the first QChar, so a surrogate pair or a letter with
    // combining marks is upper-cased whole: "pro" becomes "Pro".
    const QString first = Graphemes::prefix(text, 1);
    return first.toUpper() + text.mid(first.size());
}

QString planDisplayName(const std::optional<QString> &plan)
{
    // Any value that is not exactly free or pro, including no plan at all, is shown as Plus.
    const std::optional<UserPlan> exact = plan ? UserPlans::fromRawValue(*plan) : std::nullopt;
    if (exact == UserPlan::free)
        return QStringLiteral("Free");
    if (exact == UserPlan::pro)
        return QStringLiteral("Pro");
    return QStringLiteral("Plus");
}

// The banner text of a finished purchase: a top-up's minutes, else the plan, else a plain thanks.
QString paymentSuccessText(const QUrl &url)
{
    const std::optional<QString> plan = firstQueryValue(url, QStringLiteral("plan"));
    const std::optional<QString> type = firstQueryValue(url, QStringLiteral("type"));
    const std::optional<QString> minutes = firstQueryValue(url, QStringLiteral("minutes"));
    // A top-up needs both type=topup and a minutes value. Without minutes, the text falls through
    // to the plan text.
    if (type == QStringLiteral("topup") && minutes)
        return fillFormat(L("payment.success.topup"), {*minutes});
    if (plan)
        return fillFormat(L("payment.success.plan"), {capitalisedFirst(*plan)});
    return L("payment.success.generic");
}

} // namespace

SessionPayments::SessionPayments(SessionController &owner)
    : m_owner(owner)
{
}

void SessionPayments::openPaymentPage(const std::optional<QString> &productId)
{
    if (!m_owner.m_appState)
        return;
    const std::optional<QUrl> url = SessionController::paymentPageUrl(m_owner.m_appState->userKey(), productId);
    if (!url)
        return;
    // The query names the user: the log gets the page's address only.
    vlog(QStringLiteral("Opening payment page: ")
         + url->toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo));
    UrlOpener::shared().open(*url);
}

void SessionPayments::handlePaymentCallback(const QString &rawUrl)
{
    // Exactly "payment-success": QUrl's host is lower-cased, so it is read from the text.
    if (RawUrlParts::of(rawUrl).host != QLatin1String("payment-success"))
        return;
    const QUrl url(rawUrl);
    const std::optional<QString> orderId = firstQueryValue(url, QStringLiteral("orderId"));
    const std::optional<QString> plan = firstQueryValue(url, QStringLiteral("plan"));
    vlog(QStringLiteral("Payment callback: orderId=") + (orderId ? loggable(*orderId) : QStringLiteral("nil"))
         + QStringLiteral(", plan=") + (plan ? loggable(*plan) : QStringLiteral("nil")));

    // The work is queued on the main loop and reached again through the controller that owns this
    // object. If the controller is gone by then, nothing runs.
    QPointer<SessionController> self(&m_owner);
    m_owner.onMainLoop([self, orderId, plan] {
        if (self)
            self->m_payments->runPaymentCallback(orderId, plan);
    });
}

QCoro::Task<bool> SessionPayments::isOrderPaid(QString orderId)
{
    std::optional<OrderEndpoint::Response> answer;
    try {
        // Any exception from the check is swallowed and leaves the answer empty. That case is
        // logged as nil and treated like an unpaid order.
        answer = co_await OrderEndpoint::checkStatus(orderId);
    } catch (...) {
    }
    if (!answer) {
        vlog(QStringLiteral("Payment not confirmed: nil"));
        co_return false;
    }
    // Only the exact status "paid" confirms the order; any other status is logged, cut to one
    // line, and refused.
    if (answer->status != QLatin1String("paid")) {
        vlog(QStringLiteral("Payment not confirmed: ") + loggable(answer->status));
        co_return false;
    }
    co_return true;
}

QCoro::Task<> SessionPayments::runPaymentCallback(std::optional<QString> orderId, std::optional<QString> plan)
{
    QPointer<SessionController> self(&m_owner);
    if (!m_owner.m_appState)
        co_return;
    // With no order id, the quota is refreshed and the upgrade message shown without a backend
    // check.
    if (orderId) {
        const bool paid = co_await isOrderPaid(*orderId);
        // The controller may be destroyed while this coroutine is suspended, and m_owner would
        // then dangle, so self is checked after every await.
        if (!self || !paid)
            co_return;
    }
    if (!m_owner.m_appState)
        co_return;

    co_await m_owner.fetchQuota(m_owner.m_appState->userKey());
    if (!self || !m_owner.m_appState)
        co_return;

    const QString name = planDisplayName(plan);
    m_owner.m_appState->setConfirmationMessage(QStringLiteral("Upgraded to ") + name + QStringLiteral("!"));
    m_owner.dismissErrorAfterDelay(5);
    vlog(QStringLiteral("Payment confirmed, upgraded to ") + name);
}

QCoro::Task<> SessionPayments::refreshProfile()
{
    QPointer<AuthSession> session = m_owner.m_authSession;
    if (!session)
        co_return;
    std::exception_ptr failure;
    try {
        co_await session->refreshMe();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        vlog(QStringLiteral("payment-complete: authSession.refreshMe failed ") + describeError(failure));
}

QCoro::Task<> SessionPayments::handlePaymentComplete(QUrl url)
{
    if (!m_owner.m_appState)
        co_return;
    QPointer<SessionController> self(&m_owner);
    const QString message = paymentSuccessText(url);

    // The window comes up before the awaits, so it is on screen while the profile and the quota
    // load.
    m_owner.surfaceMainWindow();

    // A failed profile refresh is only logged, so the quota fetch and the banner still follow.
    co_await refreshProfile();
    if (!self || !m_owner.m_appState)
        co_return;

    co_await m_owner.fetchQuota(m_owner.m_appState->userKey());
    if (!self || !m_owner.m_appState)
        co_return;
    showPaymentSuccess(message);
}

void SessionPayments::showPaymentSuccess(const QString &message)
{
    m_owner.m_appState->setPaymentSuccessMessage(message);
    // The banner is cleared only if it still shows this message, so a newer banner set within the
    // six seconds is not removed early.
    m_owner.after(std::chrono::seconds(6), [this, message] {
        AppState *state = m_owner.m_appState;
        if (state && state->paymentSuccessMessage() == message)
            state->setPaymentSuccessMessage(std::nullopt);
    });
}

void SessionPayments::showTopUp()
{
    if (!m_owner.m_appState)
        return;
    // Any plan other than pro, free included, gets the upgrade prompt in the main window instead.
    // A pro user with no top-up window set in the environment sees nothing.
    if (m_owner.m_appState->userPlan() == UserPlan::pro) {
        if (m_owner.m_env.topUpWindow)
            m_owner.m_env.topUpWindow->show();
        return;
    }
    m_owner.surfaceMainWindow();
    m_owner.m_appState->setShowingProUpgradePrompt(true);
}
