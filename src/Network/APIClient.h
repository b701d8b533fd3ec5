#pragma once
#include "Models/JsonReader.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <type_traits>

class AccessTokenSource;

// The product backend's client: the anonymous JSON POSTs of voice typing ("/session",
// "/polish-plus", "/translate", "/usage"), the bearer requests of the signed-in account, and the
// two base addresses every other backend client builds on.
namespace APIClient {

// The product backend's base address (build setting; a loopback override in tests and local
// runs). Read at each use, so a test can point it at its own fake backend.
QUrl baseURL();
// The origin of the payment web page; the base address unless set apart.
QUrl payURL();

inline constexpr std::chrono::milliseconds postTimeout{30000};

// POSTs `body` as JSON to `path` (relative to baseURL) once and returns the decoded 2xx answer.
// Throws APIError for a 403 refusal (by its code), another non-2xx status, or an unusable base
// address; URLError when no answer arrives; EncodingError before sending an unencodable body;
// DecodingError when the 2xx answer is not JSON.
QCoro::Task<QJsonValue> postJson(QString path, QJsonObject body);

namespace detail {
// Answer types decode either by throwing (`fromJson(const QJsonValue &)`) or by returning
// nothing (`std::optional<T> fromJson(const QJsonObject &)`); both end in a DecodingError.
template <typename Response>
Response decodeAnswer(const QJsonValue &answer)
{
    if constexpr (std::is_invocable_r_v<std::optional<Response>, decltype(&Response::fromJson), const QJsonObject &>) {
        if (!answer.isObject())
            throw DecodingError(QStringLiteral("type mismatch: expected an object"));
        std::optional<Response> decoded = Response::fromJson(answer.toObject());
        if (!decoded)
            throw DecodingError(QStringLiteral("a required member is missing or a member has the wrong type"));
        return std::move(*decoded);
    } else {
        return Response::fromJson(answer);
    }
}
} // namespace detail

// Bearer requests. The session supplies the access token (refreshed when close to expiry); when
// the backend answers that the credential did not arrive or was not accepted (401, or 400
// "Missing userId"), the token is refreshed once and the request sent once more, built afresh.
// Throws what the session throws (AuthError::missingToken when signed out, a refresh failure),
// URLError when no answer arrives, AuthError for a non-2xx final answer (by status and code),
// EncodingError before sending an unencodable body, DecodingError for an unreadable 2xx answer.
using QueryItems = QList<QPair<QString, QString>>;
inline constexpr std::chrono::milliseconds authedTimeout{30000};

QCoro::Task<QJsonValue> authedGetJson(QString path, QueryItems queryItems, AccessTokenSource *session);
QCoro::Task<QJsonValue> authedPostJson(QString path, QJsonObject body, AccessTokenSource *session);

// Whether an answer asks for one forced refresh and a resend.
bool needsAuthRetry(int status, const QByteArray &body);

template <typename Response>
QCoro::Task<Response> authedGet(QString path, QueryItems queryItems, AccessTokenSource *session)
{
    const QJsonValue answer = co_await authedGetJson(std::move(path), std::move(queryItems), session);
    co_return detail::decodeAnswer<Response>(answer);
}

template <typename Response>
QCoro::Task<Response> authedPost(QString path, QJsonObject body, AccessTokenSource *session)
{
    const QJsonValue answer = co_await authedPostJson(std::move(path), std::move(body), session);
    co_return detail::decodeAnswer<Response>(answer);
}

// The same, decoded as `Response`.
template <typename Response>
QCoro::Task<Response> post(QString path, QJsonObject body)
{
    const QJsonValue answer = co_await postJson(std::move(path), std::move(body));
    co_return detail::decodeAnswer<Response>(answer);
}

} // namespace APIClient
