/*
 * Sends JSON requests to the backend as coroutines and turns HTTP failures into typed exceptions.
 * The bearer calls build their URL, then hand runAuthed a builder that makes a fresh request for
 * each token, so a refresh can resend the same body under a new header. runAuthed tries once,
 * refreshes at most once on a 401 or on the 400 "Missing userId" answer, and raises AuthError for
 * other failures. postJson sends without a token and maps 403 answers through refusal to APIError
 * cases. Every success is parsed with WireJson::parse.
 */
#include "Network/APIClient.h"

#include "Utilities/DebugLog.h"
#include "Network/AccessTokenSource.h"
#include "Network/AuthError.h"
#include "Network/AuthErrorBody.h"
#include "Network/APIError.h"
#include "Network/HttpTransport.h"
#include "Network/SessionErrorResponse.h"
#include "Network/UrlBuilder.h"
#include "Network/URLError.h"
#include "Utilities/BuildSettings.h"

#include <QPointer>

#include <functional>

namespace APIClient {

namespace {

// A server code goes into the log only as a short, single-line text.
QString loggable(const QString &code)
{
    // For example, a 100-character code keeps its first 64 characters, and a newline among them
    // becomes '?', so one server answer cannot break or flood a log line.
    QString out = code.left(64);
    for (QChar &c : out) {
        if (!c.isPrint())
            c = QLatin1Char('?');
    }
    return out;
}

// Oversized or unreadable 403 bodies become a plain forbidden error; only a decoded body selects
// the specific cases.
APIError refusal(const HttpTransport::Response &response)
{
    SessionErrorResponse body;
    try {
        if (response.bodyTooLarge)
            return APIError::forbidden();
        body = SessionErrorResponse::fromJson(WireJson::parse(response.body));
    } catch (const DecodingError &) {
        return APIError::forbidden();
    }
    if (body.error == QLatin1String("login_required"))
        return APIError::loginRequired();
    if (body.error == QLatin1String("anonymous_not_allowed"))
        return APIError::anonymousNotAllowed();
    if (body.error == QLatin1String("pro_only_topup") || body.error == QLatin1String("pro_only"))
        return APIError::proOnlyTopup();
    // The backend promises that any other refusal means the quota is used up; an unknown code is
    // still noted, since it may be a refusal this client does not know yet.
    vlog(QStringLiteral("APIClient: 403 with code \"%1\" taken as quota exceeded").arg(loggable(body.error)));
    // A missing total counts as 0 seconds and a missing plan as "free".
    return APIError::quotaExceeded(body.totalSeconds.value_or(0), body.plan.value_or(QStringLiteral("free")));
}

using RequestBuilder = std::function<HttpTransport::Request(const QString &token)>;

HttpTransport::Request bearerRequest(const QByteArray &method, const QUrl &url, const QString &token)
{
    HttpTransport::Request request;
    request.method = method;
    request.url = url;
    request.timeout = authedTimeout;
    request.headers.append({"Authorization", "Bearer " + token.toUtf8()});
    return request;
}

// One bearer call: token, send, and at most one forced refresh with a resend.
QCoro::Task<QJsonValue> runAuthed(AccessTokenSource *rawSession, RequestBuilder buildRequest)
{
    // The session may be destroyed while the coroutine is suspended. The QPointer then turns null,
    // so each resume re-checks it before use.
    QPointer<AccessTokenSource> session(rawSession);
    if (!session)
        throw AuthError::plain(AuthError::Case::missingToken);
    QString token = co_await session->validAccessToken();
    HttpTransport::Request first = buildRequest(token);
    HttpTransport::Response response = co_await HttpTransport::send(std::move(first));

    // Only one retry is made: if the resent request fails again, it falls through to the error
    // below instead of refreshing again.
    if (needsAuthRetry(response.status, response.body)) {
        if (!session)
            throw AuthError::plain(AuthError::Case::missingToken);
        co_await session->forceRefresh();
        if (!session)
            throw AuthError::plain(AuthError::Case::missingToken);
        token = co_await session->validAccessToken();
        HttpTransport::Request second = buildRequest(token);
        response = co_await HttpTransport::send(std::move(second));
    }

    if (response.status < 200 || response.status > 299) {
        // An oversized error body is not decoded; the error is built from the status and a default
        // AuthErrorBody.
        const AuthErrorBody body = response.bodyTooLarge ? AuthErrorBody{} : AuthErrorBody::decode(response.body);
        throw AuthError::from(response.status, body.error, body.detail);
    }
    // The size check follows the status check, so a failure status is reported as such even when
    // its body is too large.
    if (response.bodyTooLarge)
        throw DecodingError(QStringLiteral("the answer is too large"));
    co_return WireJson::parse(response.body);
}

} // namespace

bool needsAuthRetry(int status, const QByteArray &body)
{
    if (status == 401)
        return true;
    // A 400 counts only when its decoded error text is exactly "Missing userId"; other 400s are
    // passed on as failures.
    if (status == 400)
        return AuthErrorBody::decode(body).error == QStringLiteral("Missing userId");
    return false;
}

QCoro::Task<QJsonValue> authedGetJson(QString path, QueryItems queryItems, AccessTokenSource *session)
{
    const auto url = UrlBuilder::join(baseURL(), path, UrlBuilder::query(queryItems));
    if (!url)
        throw URLError(URLError::Code::badURL);
    // The URL is copied into the builder because runAuthed keeps calling the builder across its
    // awaits.
    RequestBuilder build = [url = *url](const QString &token) { return bearerRequest("GET", url, token); };
    co_return co_await runAuthed(session, std::move(build));
}

QCoro::Task<QJsonValue> authedPostJson(QString path, QJsonObject body, AccessTokenSource *session)
{
    const auto url = UrlBuilder::join(baseURL(), path);
    if (!url)
        throw URLError(URLError::Code::badURL);
    // Encoded before anything is sent, so an unencodable body never costs a token refresh.
    const QByteArray encoded = WireJson::encode(body);
    RequestBuilder build = [url = *url, encoded](const QString &token) {
        HttpTransport::Request request = bearerRequest("POST", url, token);
        request.headers.prepend({"Content-Type", "application/json"});
        request.body = encoded;
        request.hasBody = true;
        return request;
    };
    co_return co_await runAuthed(session, std::move(build));
}

QUrl baseURL() { return BuildSettings::apiBaseUrl(); }

QUrl payURL() { return BuildSettings::payUrl(); }

QCoro::Task<QJsonValue> postJson(QString path, QJsonObject body)
{
    const auto url = UrlBuilder::join(baseURL(), path);
    // Unlike in the bearer calls, a bad URL here is reported as an invalid response rather than a
    // URLError.
    if (!url)
        throw APIError::invalidResponse();

    HttpTransport::Request request;
    request.method = "POST";
    request.url = *url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = WireJson::encode(body);
    request.hasBody = true;
    request.timeout = postTimeout;

    const HttpTransport::Response response = co_await HttpTransport::send(std::move(request));
    // 403 is checked first so that refusals carry their reason; other non-2xx statuses keep only
    // the status code.
    if (response.status == 403)
        throw refusal(response);
    if (response.status < 200 || response.status > 299)
        throw APIError::httpError(response.status);
    if (response.bodyTooLarge)
        throw DecodingError(QStringLiteral("the answer is too large"));
    co_return WireJson::parse(response.body);
}

} // namespace APIClient
