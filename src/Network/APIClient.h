#pragma once
#include "Network/JsonReader.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <type_traits>

// The product backend's client for requests without credentials: the anonymous JSON POSTs of
// voice typing ("/session", "/polish-plus", "/translate", "/usage"), and the two base addresses
// every other backend client builds on.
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

// The same, decoded as `Response`.
template <typename Response>
QCoro::Task<Response> post(QString path, QJsonObject body)
{
    const QJsonValue answer = co_await postJson(std::move(path), std::move(body));
    co_return detail::decodeAnswer<Response>(answer);
}

} // namespace APIClient
