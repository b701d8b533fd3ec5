#pragma once
#include <QJsonValue>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

// GET "order/<order id>/status": the state of a payment order; no credentials.
namespace OrderEndpoint {

struct Response {
    QString status; // "paid" is the state that counts
    std::optional<QString> plan;
    std::optional<QString> period;

    static Response fromJson(const QJsonValue &json);
};

inline constexpr std::chrono::milliseconds timeout{10000};

// The order id comes from a URL handed to the application, so it is placed in the path as one
// encoded segment, and the ids "", "." and ".." are refused with URLError::badURL before any
// request. The answer's status code is not examined: whatever it is, the body must decode
// (DecodingError otherwise). URLError when no answer arrives.
QCoro::Task<Response> checkStatus(QString orderId);

} // namespace OrderEndpoint
