/*
 * Runs Sign in with Apple through the browser, one flow at a time. startInternal makes a fresh
 * state and a hashed nonce and stores them in a Pending record with the completion it waits on. It
 * then starts a timer coroutine and opens the browser. handleCallback queues the returned URL to
 * the event loop, where handleCallbackInternal parses it and completes or fails the record after
 * checking the state, error, token, audience and nonce. A callback, the time-out and a newer start
 * each take the record out of m_pending before ending it, so a flow ends only once.
 */
#include "Auth/AppleSignInWeb.h"

#include "Utilities/DebugLog.h"
#include "Auth/AppleSignInError.h"
#include "Auth/SignInWindowPresenter.h"
#include "Network/APIClient.h"
#include "Network/UrlBuilder.h"
#include "Platform/UrlOpener.h"
#include "Utilities/BuildSettings.h"
#include "Utilities/CancellableSleep.h"
#include "Utilities/Graphemes.h"
#include "Utilities/OneShot.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUuid>

#include <atomic>
#include <functional>
#include <stop_token>

namespace {

// Read as each flow's timer starts, so a value set through setTimeoutForTesting applies only to
// flows whose timer starts afterwards.
std::atomic<qint64> flowTimeoutMs{120 * 1000};

// Upper-case UUID text without braces; handleCallbackInternal compares the state made from it with
// the callback's value as exact strings.
QString newUuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// A configured redirect is used when it is valid and non-empty. Otherwise the callback path is
// joined to the API base URL, and a failed join gives an empty URL that authorizationUrl rejects.
QUrl redirectAddress()
{
    const QUrl configured = BuildSettings::appleRedirectUrl();
    if (configured.isValid() && !configured.isEmpty())
        return configured;
    return UrlBuilder::join(APIClient::baseURL(), QStringLiteral("auth/apple-mac-callback")).value_or(QUrl());
}

struct QueryItem {
    QString name;
    std::optional<QString> value;
};

// The callback's query items, values percent-decoded. The scheme and host are compared on the
// raw text: QUrl would fold their letter case.
struct CallbackUrl {
    bool matches = false;
    QList<QueryItem> items;
    QString withoutQuery;

    // The first item with this name decides, so among duplicates the earlier one wins. A name
    // written without '=' returns nullopt, as an absent name does, so an 'error' with no value
    // counts as no error.
    std::optional<QString> value(const QString &name) const
    {
        for (const QueryItem &item : items) {
            if (item.name == name)
                return item.value;
        }
        return std::nullopt;
    }
};

CallbackUrl parseCallback(const QString &raw)
{
    CallbackUrl out;
    const qsizetype queryStart = raw.indexOf(QLatin1Char('?'));
    const qsizetype fragmentStart = raw.indexOf(QLatin1Char('#'));
    qsizetype cut = raw.size();
    if (queryStart >= 0)
        cut = queryStart;
    if (fragmentStart >= 0 && fragmentStart < cut)
        cut = fragmentStart;
    out.withoutQuery = raw.left(cut);

    const qsizetype colon = raw.indexOf(QLatin1Char(':'));
    // The scheme must be exactly 'talwen-mac', letter case included, and must be followed by '//';
    // anything else returns with matches false.
    if (colon < 0 || raw.left(colon) != QLatin1String("talwen-mac"))
        return out;
    if (raw.mid(colon + 1, 2) != QLatin1String("//"))
        return out;
    QString authority = out.withoutQuery.mid(colon + 3);
    authority = authority.left(authority.indexOf(QLatin1Char('/')) < 0 ? authority.size()
                                                                       : authority.indexOf(QLatin1Char('/')));
    authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    if (const qsizetype port = authority.lastIndexOf(QLatin1Char(':')); port >= 0)
        authority = authority.left(port);
    if (authority != QLatin1String("apple-callback"))
        return out;
    // From here the URL counts as the callback. Even one that yields no items ends the waiting
    // flow, which then fails its state check.
    out.matches = true;

    if (queryStart < 0 || (fragmentStart >= 0 && fragmentStart < queryStart))
        return out;
    if (!QUrl(raw, QUrl::StrictMode).isValid())
        return out; // an unparseable address gives no items
    const qsizetype queryEnd = fragmentStart > queryStart ? fragmentStart : raw.size();
    const QString query = raw.mid(queryStart + 1, queryEnd - queryStart - 1);
    if (query.isEmpty())
        return out;
    // Pieces are split on the raw '&' and the first '=' before they are decoded, so a '%26' or
    // '%3D' inside a value stays part of that value.
    for (const QString &piece : query.split(QLatin1Char('&'))) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        QueryItem item;
        if (eq < 0) {
            item.name = QUrl::fromPercentEncoding(piece.toUtf8());
        } else {
            item.name = QUrl::fromPercentEncoding(piece.left(eq).toUtf8());
            item.value = QUrl::fromPercentEncoding(piece.mid(eq + 1).toUtf8());
        }
        out.items.append(item);
    }
    return out;
}

// How the application's windows come to the front once the browser hands back; the composition
// root installs it.
SignInWindowPresenter *windowPresenter = nullptr;

} // namespace

struct AppleSignInWeb::Pending {
    QString state;
    QString nonce;
    OneShot<Result> completion;
    std::stop_source timeoutStop;
};

AppleSignInWeb::AppleSignInWeb() = default;
AppleSignInWeb::~AppleSignInWeb() = default;

AppleSignInWeb &AppleSignInWeb::shared()
{
    static auto *instance = new AppleSignInWeb;
    return *instance;
}

void AppleSignInWeb::installPresenter(SignInWindowPresenter *presenter) { windowPresenter = presenter; }

void AppleSignInWeb::setTimeoutForTesting(std::chrono::milliseconds timeout) { flowTimeoutMs = timeout.count(); }

std::optional<QUrl> AppleSignInWeb::authorizationUrl(const QString &state, const QString &nonce)
{
    const QUrl endpoint = BuildSettings::appleAuthUrl();
    const QUrl redirect = redirectAddress();
    if (!endpoint.isValid() || endpoint.host().isEmpty() || !redirect.isValid() || redirect.isEmpty())
        return std::nullopt;
    const QByteArray query = UrlBuilder::query({
        {QStringLiteral("client_id"), BuildSettings::appleServicesId()},
        {QStringLiteral("redirect_uri"), redirect.toString(QUrl::FullyEncoded)},
        {QStringLiteral("response_type"), QStringLiteral("code id_token")},
        {QStringLiteral("scope"), QStringLiteral("name email")},
        {QStringLiteral("response_mode"), QStringLiteral("form_post")},
        {QStringLiteral("state"), state},
        {QStringLiteral("nonce"), nonce},
    });
    QByteArray text = endpoint.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment) + '?' + query;
    const QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QCoro::Task<AppleSignInWeb::Result> AppleSignInWeb::startInternal()
{
    // A newer start cancels the older flow. The older flow is taken out of m_pending first, then
    // its timer is stopped and its waiter is failed with userCanceled.
    if (m_pending) {
        std::unique_ptr<Pending> old = std::move(m_pending);
        old->timeoutStop.request_stop();
        old->completion.fail(AppleSignInError::plain(AppleSignInError::Case::userCanceled));
    }

    // The state is matched against the callback's query and checked by the timer. The nonce, 64
    // lower-case hex digits, must equal the token's nonce claim.
    const QString state = newUuidText();
    // Only the hash of the nonce's random text travels; the text itself is not kept.
    const QString nonce = sha256Hex(newUuidText());
    const std::optional<QUrl> url = authorizationUrl(state, nonce);
    if (!url)
        throw AppleSignInError::plain(AppleSignInError::Case::invalidUrl);

    auto pending = std::make_unique<Pending>();
    pending->state = state;
    pending->nonce = nonce;
    OneShot<Result> completion = pending->completion;
    const std::stop_token stop = pending->timeoutStop.get_token();
    m_pending = std::move(pending);

    // The flow's time-out: it only ends the flow it was started for.
    [](QPointer<AppleSignInWeb> self, QString flowState, std::stop_token token) -> QCoro::Task<void> {
        // The timer receives the object, the state and the token as parameters, which live in the
        // coroutine frame. A capturing lambda's captures would go away with the temporary lambda
        // while the timer sleeps.
        co_await sleepFor(std::chrono::milliseconds(flowTimeoutMs.load()), token);
        // The timer does nothing when its flow was stopped, the object is gone, no flow waits, or
        // a newer flow with another state waits. For example, flow A's timer firing after flow B
        // has started leaves B alone.
        if (token.stop_requested() || !self || !self->m_pending || self->m_pending->state != flowState)
            co_return;
        std::unique_ptr<Pending> flow = std::move(self->m_pending);
        flow->completion.fail(AppleSignInError::plain(AppleSignInError::Case::timeout));
    }(QPointer<AppleSignInWeb>(this), state, stop);

    // A browser that does not open leaves the flow to its time-out.
    UrlOpener::shared().open(*url);
    co_return co_await completion.wait();
}

void AppleSignInWeb::handleCallback(const QString &rawUrl)
{
    // Queued on the shared object's event loop, so handling happens only after the caller returns;
    // the URL text is captured by value.
    QMetaObject::invokeMethod(
        &shared(), [rawUrl] { shared().handleCallbackInternal(rawUrl); }, Qt::QueuedConnection);
}


void AppleSignInWeb::handleCallbackInternal(const QString &rawUrl)
{
    const CallbackUrl callback = parseCallback(rawUrl);
    if (!callback.matches)
        return;
    if (!m_pending) {
        vlog(QStringLiteral("AppleSignInWeb: callback received but no pending flow — ") + callback.withoutQuery);
        return;
    }

    // The flow ends with this callback whatever it carries: the flow leaves m_pending and its
    // timer stops before any check, so a later, valid callback finds nothing waiting.
    std::unique_ptr<Pending> flow = std::move(m_pending);
    flow->timeoutStop.request_stop();
    auto fail = [&flow](AppleSignInError error) { flow->completion.fail(std::move(error)); };

    // A missing state compares as an empty string, which never equals the stored UUID text.
    if (callback.value(QStringLiteral("state")).value_or(QString()) != flow->state)
        return fail(AppleSignInError::plain(AppleSignInError::Case::stateMismatch));
    if (const std::optional<QString> error = callback.value(QStringLiteral("error")))
        return fail(AppleSignInError::appleError(*error));
    const std::optional<QString> idToken = callback.value(QStringLiteral("id_token"));
    if (!idToken || idToken->isEmpty())
        return fail(AppleSignInError::plain(AppleSignInError::Case::noIdentityToken));

    const std::optional<QString> aud = audClaim(*idToken);
    if (aud)
        vlog(QStringLiteral("AppleSignInWeb: idToken aud claim = ") + *aud);
    // A missing claim is nullopt and fails the comparison. An aud given as a JSON array, which JWT
    // allows, also yields nullopt from claim and fails. Both failures report stateMismatch.
    if (aud != BuildSettings::appleServicesId() || claim(*idToken, QStringLiteral("nonce")) != flow->nonce)
        return fail(AppleSignInError::plain(AppleSignInError::Case::stateMismatch));

    Result result{*idToken, parseDisplayName(callback.value(QStringLiteral("user")))};
    if (windowPresenter)
        windowPresenter->bringApplicationForward();
    flow->completion.complete(std::move(result));
}

QString AppleSignInWeb::sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QString> AppleSignInWeb::claim(const QString &idToken, const QString &name)
{
    const QStringList parts = idToken.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return std::nullopt;
    QString payload = parts.at(1);
    // Turns base64url into standard base64 and pads it to a multiple of four; for example, a
    // 22-character payload gets '=='.
    payload.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (payload.size() % 4 != 0)
        payload.append(QLatin1Char('='));
    const auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::Base64Encoding
                                                                                | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue value = doc.object().value(name);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QString> AppleSignInWeb::parseDisplayName(const std::optional<QString> &json)
{
    if (!json || json->isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue name = doc.object().value(QStringLiteral("name"));
    if (!name.isObject())
        return std::nullopt;
    const QJsonValue first = name.toObject().value(QStringLiteral("firstName"));
    const QJsonValue last = name.toObject().value(QStringLiteral("lastName"));
    // A missing part becomes an empty string beside the space. A firstName of 'A' alone gives 'A
    // ', which is trimmed to 'A'; with neither part the result is ' ', which trims to empty and
    // returns nullopt.
    QString joined = (first.isString() ? first.toString() : QString()) + QLatin1Char(' ')
        + (last.isString() ? last.toString() : QString());
    // Horizontal white space only: a line break inside a name stays.
    joined = Graphemes::trimHorizontal(joined);
    if (joined.isEmpty())
        return std::nullopt;
    return joined;
}
