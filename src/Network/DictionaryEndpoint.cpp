/*
 * Calls the dictionary endpoint through HttpTransport with no bearer token. Both calls build the
 * address from APIClient's base, send once, and hand the answer to readAnswer. readAnswer turns a
 * 2xx answer into the terms and any other status into Error.
 */
#include "Network/DictionaryEndpoint.h"

#include "Network/APIClient.h"
#include "Network/HttpTransport.h"
#include "Models/JsonReader.h"
#include "Network/URLError.h"
#include "Network/UrlBuilder.h"

#include <QJsonArray>

namespace DictionaryEndpoint {

namespace {

QStringList readAnswer(const HttpTransport::Response &response)
{
    if (response.status >= 200 && response.status <= 299) {
        // An oversized answer arrives with an empty body, so it is reported as a decoding failure
        // and never parsed.
        if (response.bodyTooLarge)
            throw DecodingError(QStringLiteral("the answer is too large"));
        const JsonReader r(WireJson::parse(response.body));
        return r.stringArray(QStringLiteral("terms"));
    }
    std::optional<QString> message;
    // The server's message is only a bonus. An oversized or unreadable body is ignored, and its
    // DecodingError is swallowed so that the HTTP status is still reported. A 404 with
    // {"error":"no user"} gives Error(404, "no user"); a 503 with an HTML page gives "HTTP 503".
    if (!response.bodyTooLarge) {
        try {
            message = JsonReader(WireJson::parse(response.body)).optionalString(QStringLiteral("error"));
        } catch (const DecodingError &) {
        }
    }
    throw Error(response.status, message.value_or(QStringLiteral("HTTP ") + QString::number(response.status)));
}

QUrl address(const QByteArray &query = {})
{
    // An unusable base address throws badURL here, before any request is sent.
    const auto url = UrlBuilder::join(APIClient::baseURL(), QStringLiteral("dictionary"), query);
    if (!url)
        throw URLError(URLError::Code::badURL);
    return *url;
}

} // namespace

QCoro::Task<QStringList> fetch(QString userId)
{
    HttpTransport::Request request;
    request.method = "GET";
    // UrlBuilder::query encodes the user id as plain text, so characters such as "&" stay inside
    // the value.
    request.url = address(UrlBuilder::query({{QStringLiteral("userId"), userId}}));
    request.timeout = timeout;
    co_return readAnswer(co_await HttpTransport::send(std::move(request)));
}

QCoro::Task<QStringList> save(QString userId, QStringList terms)
{
    HttpTransport::Request request;
    request.method = "PUT";
    request.url = address();
    request.headers = {{"Content-Type", "application/json"}};
    request.body = WireJson::encode(
        {{QStringLiteral("userId"), userId}, {QStringLiteral("terms"), QJsonArray::fromStringList(terms)}});
    // Without hasBody the transport would send the PUT with an empty body.
    request.hasBody = true;
    request.timeout = timeout;
    co_return readAnswer(co_await HttpTransport::send(std::move(request)));
}

} // namespace DictionaryEndpoint
