/*
 * Builds each account request against the backend base address, sends it once through
 * HttpTransport and decodes the answer. requestFor sets the URL, the timeout and the optional
 * bearer header; getRequest and postRequest add the method and, for POST, the JSON body; execute
 * maps non-2xx answers to AuthError, and executeDecoding maps decoding failures to
 * AuthError::decode. The public operations only assemble the body and pick the path and the token.
 */
#include "Network/AuthEndpoint.h"

#include "Network/APIClient.h"
#include "Network/AuthError.h"
#include "Network/AuthErrorBody.h"
#include "Network/HttpTransport.h"
#include "Models/JsonReader.h"
#include "Network/URLError.h"
#include "Network/UrlBuilder.h"

namespace AuthEndpoint {

namespace {

// Reads APIClient::baseURL at every call, so each request follows the current base address; a join
// that fails ends the call with URLError::badURL before anything is sent.
HttpTransport::Request requestFor(const QString &path, const std::optional<QString> &accessToken)
{
    const auto url = UrlBuilder::join(APIClient::baseURL(), path);
    if (!url)
        throw URLError(URLError::Code::badURL);
    HttpTransport::Request request;
    request.url = *url;
    // AuthEndpoint::timeout, 15 seconds, for every account request.
    request.timeout = timeout;
    // Only logout, me, bind and unbind pass a token; the login, code and refresh calls send no
    // Authorization header.
    if (accessToken)
        request.headers.append({"Authorization", "Bearer " + accessToken->toUtf8()});
    return request;
}

HttpTransport::Request getRequest(const QString &path, const std::optional<QString> &accessToken)
{
    HttpTransport::Request request = requestFor(path, accessToken);
    request.method = "GET";
    return request;
}

HttpTransport::Request postRequest(const QString &path, const QJsonObject &body,
                                   const std::optional<QString> &accessToken)
{
    HttpTransport::Request request = requestFor(path, accessToken);
    request.method = "POST";
    // Prepended, so it comes before an Authorization header appended by requestFor.
    request.headers.prepend({"Content-Type", "application/json"});
    request.body = WireJson::encode(body);
    request.hasBody = true;
    return request;
}

// Sends once and returns the 2xx body; a non-2xx answer becomes the AuthError of its status and
// its {"error", "detail"} body.
QCoro::Task<QByteArray> execute(HttpTransport::Request request)
{
    const HttpTransport::Response response = co_await HttpTransport::send(std::move(request));
    if (response.status < 200 || response.status > 299) {
        // An oversized error body is not read, so AuthError::from gets no code and no detail and
        // the result is httpError of the status alone.
        const AuthErrorBody body = response.bodyTooLarge ? AuthErrorBody{} : AuthErrorBody::decode(response.body);
        throw AuthError::from(response.status, body.error, body.detail);
    }
    // A 2xx answer flagged too large fails as a decode error before any parsing.
    if (response.bodyTooLarge)
        throw AuthError::decode(QStringLiteral("the answer is too large"));
    co_return response.body;
}

template <typename Response>
QCoro::Task<Response> executeDecoding(HttpTransport::Request request)
{
    const QByteArray body = co_await execute(std::move(request));
    // A DecodingError from parsing or from the answer type's fromJson becomes AuthError::decode
    // with the decoder's message, so callers see one error type for an unreadable 2xx answer.
    try {
        co_return Response::fromJson(WireJson::parse(body));
    } catch (const DecodingError &e) {
        throw AuthError::decode(e.underlying());
    }
}

// Builds a JSON object in place from name and value pairs.
QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> members) { return QJsonObject(members); }

} // namespace

// The requests are built before the first co_await: g++ 12 cannot keep some temporaries of a
// co_await expression in the coroutine frame.
QCoro::Task<AuthLoginResponse> verifyLogin(AuthProvider provider, QString idToken, std::optional<QString> displayName)
{
    QJsonObject body = object({{QStringLiteral("provider"), AuthProviders::rawValue(provider)},
                               {QStringLiteral("idToken"), idToken}});
    // displayName is sent only when given; otherwise the member is left out entirely.
    if (displayName)
        body.insert(QStringLiteral("displayName"), *displayName);
    HttpTransport::Request request = postRequest(QStringLiteral("auth/verify-login"), body, std::nullopt);
    co_return co_await executeDecoding<AuthLoginResponse>(std::move(request));
}

QCoro::Task<void> sendCode(QString phone)
{
    HttpTransport::Request request =
        postRequest(QStringLiteral("auth/send-code"), object({{QStringLiteral("phone"), phone}}), std::nullopt);
    // Non-2xx answers have already thrown inside execute.
    const QByteArray body = co_await execute(std::move(request));
    // The answer carries nothing this client needs; an empty body means the same success.
    if (body.trimmed().isEmpty())
        co_return;
    try {
        // The parsed value is discarded; this only checks that a non-empty answer is JSON.
        WireJson::parse(body);
    } catch (const DecodingError &e) {
        throw AuthError::decode(e.underlying());
    }
}

QCoro::Task<AuthLoginResponse> loginSMS(QString phone, QString smsCode)
{
    HttpTransport::Request request = postRequest(
        QStringLiteral("auth/login-sms"),
        object({{QStringLiteral("phone"), phone}, {QStringLiteral("smsCode"), smsCode}}), std::nullopt);
    co_return co_await executeDecoding<AuthLoginResponse>(std::move(request));
}

QCoro::Task<RefreshResponse> refresh(QString refreshToken)
{
    HttpTransport::Request request = postRequest(
        QStringLiteral("auth/refresh"), object({{QStringLiteral("refreshToken"), refreshToken}}), std::nullopt);
    co_return co_await executeDecoding<RefreshResponse>(std::move(request));
}

QCoro::Task<LogoutResponse> logout(QString accessToken, QString refreshToken)
{
    // The refresh token goes in the body, and the access token goes in the Authorization header.
    HttpTransport::Request request = postRequest(
        QStringLiteral("auth/logout"), object({{QStringLiteral("refreshToken"), refreshToken}}), accessToken);
    co_return co_await executeDecoding<LogoutResponse>(std::move(request));
}

QCoro::Task<MeResponse> me(QString accessToken)
{
    // The one GET; it carries no body.
    HttpTransport::Request request = getRequest(QStringLiteral("auth/me"), accessToken);
    co_return co_await executeDecoding<MeResponse>(std::move(request));
}

QCoro::Task<BindResponse> bind(QString accessToken, BindRequestBody body)
{
    HttpTransport::Request request = postRequest(QStringLiteral("auth/bind"), body.toJson(), accessToken);
    co_return co_await executeDecoding<BindResponse>(std::move(request));
}

QCoro::Task<UnbindResponse> unbind(QString accessToken, AuthProvider provider, QString identifier)
{
    HttpTransport::Request request = postRequest(QStringLiteral("auth/unbind"),
                                                 object({{QStringLiteral("provider"), AuthProviders::rawValue(provider)},
                                                         {QStringLiteral("identifier"), identifier}}),
                                                 accessToken);
    co_return co_await executeDecoding<UnbindResponse>(std::move(request));
}

} // namespace AuthEndpoint
