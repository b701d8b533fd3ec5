/*
 * Asks the backend for a payment order's state with a plain GET and no credentials, then decodes
 * status, plan and period from the body.
 */
#include "Network/OrderEndpoint.h"

#include "Network/APIClient.h"
#include "Network/HttpTransport.h"
#include "Models/JsonReader.h"
#include "Network/URLError.h"
#include "Network/UrlBuilder.h"

namespace OrderEndpoint {

Response Response::fromJson(const QJsonValue &json)
{
    const JsonReader r(json);
    Response out;
    out.status = r.string(QStringLiteral("status"));
    out.plan = r.optionalString(QStringLiteral("plan"));
    out.period = r.optionalString(QStringLiteral("period"));
    return out;
}

QCoro::Task<Response> checkStatus(QString orderId)
{
    // "." and ".." survive percent-encoding and would be resolved as path steps.
    if (UrlBuilder::isUnsafeSegment(orderId))
        throw URLError(URLError::Code::badURL);
    const QString path = QStringLiteral("order/") + UrlBuilder::segment(orderId) + QStringLiteral("/status");
    // join may fail to produce an address from the base URL and the encoded path; that failure is
    // reported as badURL too.
    const auto url = UrlBuilder::join(APIClient::baseURL(), path);
    if (!url)
        throw URLError(URLError::Code::badURL);

    HttpTransport::Request request;
    request.method = "GET";
    request.url = *url;
    request.timeout = timeout;
    const HttpTransport::Response response = co_await HttpTransport::send(std::move(request));
    // The status code is never consulted; only an oversized body stops decoding here.
    if (response.bodyTooLarge)
        throw DecodingError(QStringLiteral("the answer is too large"));
    // status is read through string and plan and period through optionalString, so only status is
    // treated as required.
    co_return Response::fromJson(WireJson::parse(response.body));
}

} // namespace OrderEndpoint
