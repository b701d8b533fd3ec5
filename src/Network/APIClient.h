#pragma once
#include "Network/JsonReader.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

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

// The same, decoded as `Response` through its `fromJson(const QJsonValue &)`, which throws
// DecodingError when the answer lacks a required member or has one of the wrong type.
template <typename Response>
QCoro::Task<Response> post(QString path, QJsonObject body)
{
    const QJsonValue answer = co_await postJson(std::move(path), std::move(body));
    co_return Response::fromJson(answer);
}

} // namespace APIClient
