/*
 * Builds and sends the call backend's translated-call requests through HttpTransport and reads the
 * answers with JsonReader. startTranslationCall writes a StartTranslationRequest by hand so that
 * the keys keep their declared order, and posts it under baseURL. A non-2xx answer becomes
 * ApiError when its body decodes, and URLError otherwise. hangupTranslationCall reports only
 * whether the status was 2xx. newTranslationCallId keeps one atomic shared by every caller in the
 * process.
 */
#include "Network/PhoneEndpoint.h"

#include "Network/HttpTransport.h"
#include "Models/JsonReader.h"
#include "Network/URLError.h"
#include "Network/UrlBuilder.h"
#include "Utilities/BuildSettings.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <atomic>
#include <cstdint>

namespace PhoneEndpoint {

QUrl baseURL() { return BuildSettings::phoneBaseUrl(); }

QJsonObject StartTranslationRequest::toJson() const
{
    return {{QStringLiteral("callId"), callId},
            {QStringLiteral("phoneNumber"), phoneNumber},
            {QStringLiteral("userLanguage"), userLanguage},
            {QStringLiteral("targetLanguage"), targetLanguage}};
}

QByteArray StartTranslationRequest::toJsonBytes() const
{
    // A string as the JSON writer escapes it: the one element of a compact array.
    const auto jsonString = [](const QString &text) {
        // For the text a"b the compact array is ["a\"b"]; dropping its first and last byte leaves
        // "a\"b", with the quotes and the escape kept.
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    // In the order of the fields; QJsonObject would sort the keys.
    const QList<QPair<QString, QString>> fields{{QStringLiteral("callId"), callId},
                                                {QStringLiteral("phoneNumber"), phoneNumber},
                                                {QStringLiteral("userLanguage"), userLanguage},
                                                {QStringLiteral("targetLanguage"), targetLanguage}};
    QByteArray out("{");
    for (const auto &[key, value] : fields) {
        // Only "{" has been written before the first field, so a comma goes before every field
        // except the first.
        if (out.size() > 1)
            out += ',';
        out += jsonString(key) + ':' + jsonString(value);
    }
    out += '}';
    return out;
}

StartTranslationResponse StartTranslationResponse::fromJson(const QJsonValue &json)
{
    const JsonReader r(json);
    StartTranslationResponse out;
    out.success = r.boolean(QStringLiteral("success"));
    out.callId = r.string(QStringLiteral("callId"));
    out.status = r.string(QStringLiteral("status"));
    return out;
}

ApiError ApiError::fromJson(const QJsonValue &json)
{
    const JsonReader r(json);
    return ApiError(r.string(QStringLiteral("error")), r.optionalString(QStringLiteral("detail")));
}

namespace {

// Throws URLError badURL before any request is made when the base address and the path cannot be
// joined.
QUrl address(const QString &encodedPath)
{
    const auto url = UrlBuilder::join(baseURL(), encodedPath);
    if (!url)
        throw URLError(URLError::Code::badURL);
    return *url;
}

} // namespace

QCoro::Task<StartTranslationResponse> startTranslationCall(StartTranslationRequest start)
{
    HttpTransport::Request request;
    request.method = "POST";
    request.url = address(QStringLiteral("translate-calls"));
    request.headers = {{"Content-Type", "application/json"}};
    request.body = start.toJsonBytes();
    request.hasBody = true;
    request.timeout = startTimeout;
    const HttpTransport::Response response = co_await HttpTransport::send(std::move(request));

    if (response.status >= 200 && response.status <= 299) {
        // A body over the transport's limit is refused as a DecodingError even on success, without
        // being parsed.
        if (response.bodyTooLarge)
            throw DecodingError(QStringLiteral("the answer is too large"));
        co_return StartTranslationResponse::fromJson(WireJson::parse(response.body));
    }
    std::optional<ApiError> refusal;
    // The body is read only when it is complete. A body without a string "error" makes fromJson
    // throw DecodingError, which is swallowed so that the answer falls through to
    // cannotParseResponse.
    if (!response.bodyTooLarge) {
        try {
            refusal = ApiError::fromJson(WireJson::parse(response.body));
        } catch (const DecodingError &) {
        }
    }
    if (refusal)
        throw *refusal;
    throw URLError(URLError::Code::cannotParseResponse);
}

QCoro::Task<bool> hangupTranslationCall(QString callId)
{
    // Checked before the address is built, so an id that cannot stand as one path segment never
    // reaches the network.
    if (UrlBuilder::isUnsafeSegment(callId))
        throw URLError(URLError::Code::badURL);
    HttpTransport::Request request;
    request.method = "POST";
    request.url = address(QStringLiteral("translate-calls/") + UrlBuilder::segment(callId) + QStringLiteral("/hangup"));
    request.timeout = hangupTimeout;
    const HttpTransport::Response response = co_await HttpTransport::send(std::move(request));
    co_return response.status >= 200 && response.status <= 299;
}

QString newTranslationCallId()
{
    static std::atomic<std::int64_t> last{0};
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    // When the exchange fails, previous is reloaded with the stored value and next is worked out
    // again. For example, previous 1000 with now 1000 gives 1001, and with now 1005 gives 1005.
    std::int64_t previous = last.load();
    std::int64_t next = 0;
    do {
        next = now > previous ? now : previous + 1;
    } while (!last.compare_exchange_weak(previous, next));
    return QStringLiteral("tr_") + QString::number(next);
}

} // namespace PhoneEndpoint
