/*
 * Sends the outbound call backend its JSON requests: plan chat, plan narrative, starting a call
 * and hanging one up. Each request struct builds its own body, and postJSON posts it to an address
 * under PhoneEndpoint's base URL. A non-2xx answer becomes OutboundEndpointError with a message
 * from errorMessage, and a 2xx body is decoded through the response's fromJson. The bearer token
 * is shared state behind a mutex that tests can override, and only the call requests carry it.
 */
#include "Network/OutboundEndpoint.h"

#include "Models/DecodingError.h"
#include "Network/HttpTransport.h"
#include "Models/JsonReader.h"
#include "Network/OutboundEndpointError.h"
#include "Network/PhoneEndpoint.h"
#include "Network/URLError.h"
#include "Network/UrlBuilder.h"
#include "Utilities/Graphemes.h"
#include "Utilities/BuildSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

namespace OutboundEndpoint {

namespace {

constexpr std::chrono::milliseconds kRequestTimeout{60000};

std::mutex tokenMutex;
// When set, the override replaces the build's phone token for every later request;
// setTokenForTesting with nullopt returns to the build token.
std::optional<QString> tokenOverride;

QString callBackendToken()
{
    std::lock_guard lock(tokenMutex);
    return tokenOverride.value_or(BuildSettings::phoneToken());
}

// The call backend carries phone numbers in the clear: plain http only ever goes to loopback.
QUrl address(const QString &encodedPath)
{
    const QUrl base = baseURL();
    const bool secure = base.scheme() == QLatin1String("https");
    // Any scheme other than https, plain http included, is refused unless the base is loopback,
    // and the refusal is thrown before a request exists.
    if (!secure && !BuildSettings::isLoopback(base))
        throw URLError(URLError::Code::badURL);
    const auto url = UrlBuilder::join(base, encodedPath);
    if (!url)
        throw URLError(URLError::Code::badURL);
    return *url;
}

void addBearer(HttpTransport::Request &request)
{
    const QString token = callBackendToken();
    // An empty token sends no Authorization header at all rather than an empty bearer.
    if (!token.isEmpty())
        request.headers.append({"Authorization", "Bearer " + token.toUtf8()});
}

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString &text, int count)
{
    return Graphemes::prefix(text, count);
}

template <typename Response>
QCoro::Task<Response> postJSON(QString path, QJsonObject body, bool includeBearer)
{
    HttpTransport::Request request;
    request.method = "POST";
    request.url = address(path);
    request.headers = {{"Content-Type", "application/json"}};
    if (includeBearer)
        addBearer(request);
    request.body = WireJson::encode(body);
    request.hasBody = true;
    request.timeout = kRequestTimeout;

    const HttpTransport::Response response = co_await HttpTransport::send(std::move(request));
    // The status is checked before the size, so an error answer raises OutboundEndpointError even
    // when its body was too large.
    if (response.status < 200 || response.status > 299)
        throw OutboundEndpointError(response.status, errorMessage(response.status, response.body));
    if (response.bodyTooLarge)
        throw DecodingError(QStringLiteral("answer too large"));
    co_return Response::fromJson(WireJson::parseObject(response.body));
}

} // namespace

QUrl baseURL() { return PhoneEndpoint::baseURL(); }

QString addressText()
{
    const QUrl base = baseURL();
    QString text = base.host();
    // A host containing a colon is an IPv6 literal and gets brackets, so host ::1 with port 8080
    // gives "[::1]:8080". An empty host gives the fixed fallback text.
    if (text.contains(QLatin1Char(':')))
        text = QLatin1Char('[') + text + QLatin1Char(']');
    if (base.port() >= 0)
        text += QLatin1Char(':') + QString::number(base.port());
    return text.isEmpty() ? QStringLiteral("127.0.0.1:3004") : text;
}

void setTokenForTesting(std::optional<QString> token)
{
    std::lock_guard lock(tokenMutex);
    tokenOverride = std::move(token);
}

QJsonObject ChatTurn::toJson() const
{
    return {{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

QJsonObject PlanRequest::toJson() const
{
    QJsonArray turns;
    for (const ChatTurn &turn : messages)
        turns.append(turn.toJson());
    return {{QStringLiteral("messages"), turns},
            {QStringLiteral("userDisplayName"), userDisplayName},
            {QStringLiteral("timezone"), timezone}};
}

PlanResponse PlanResponse::fromJson(const QJsonObject &json)
{
    return {JsonReader(json).string(QStringLiteral("reply"))};
}

QJsonObject PlanNarrativeRequest::toJson() const
{
    return {{QStringLiteral("plan"), plan.toJson()}, {QStringLiteral("userDisplayName"), userDisplayName}};
}

PlanNarrativeResponse PlanNarrativeResponse::fromJson(const QJsonObject &json)
{
    return {JsonReader(json).string(QStringLiteral("narrative"))};
}

QJsonObject StartCallRequest::toJson() const
{
    QJsonObject json{{QStringLiteral("callId"), callId},
                     {QStringLiteral("userId"), userId},
                     {QStringLiteral("phoneNumber"), phoneNumber},
                     {QStringLiteral("targetLanguage"), targetLanguage},
                     {QStringLiteral("userLanguage"), userLanguage},
                     {QStringLiteral("task"), task},
                     {QStringLiteral("plan"), plan.toJson()},
                     {QStringLiteral("instructions"), instructions}};
    // user_phone is sent only when set, and under a snake_case key, unlike the other members.
    if (userPhone)
        json.insert(QStringLiteral("user_phone"), *userPhone);
    return json;
}

StartCallResponse StartCallResponse::fromJson(const QJsonObject &json)
{
    const JsonReader reader(json);
    StartCallResponse response;
    // Every member is optional, so a 2xx answer with an empty object decodes into a response with
    // nothing set.
    response.success = reader.optionalBoolean(QStringLiteral("success"));
    response.callId = reader.optionalString(QStringLiteral("callId"));
    response.status = reader.optionalString(QStringLiteral("status"));
    response.error = reader.optionalString(QStringLiteral("error"));
    return response;
}

QString errorMessage(int status, const QByteArray &body)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // A body that is not valid UTF-8 is shown as "(no body)" instead of being decoded.
    QString raw = utf8.decode(body);
    if (utf8.hasError())
        raw = QStringLiteral("(no body)");

    const QString statusOnly = QStringLiteral("HTTP %1").arg(status);
    QString message = statusOnly;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // A JSON object's non-empty user_message wins, then its non-empty error; anything else keeps
    // the plain status text.
    if (parseError.error == QJsonParseError::NoError && document.isObject()) {
        const QJsonObject object = document.object();
        const QJsonValue userMessage = object.value(QStringLiteral("user_message"));
        const QJsonValue error = object.value(QStringLiteral("error"));
        if (userMessage.isString() && !userMessage.toString().isEmpty())
            message = userMessage.toString();
        else if (error.isString() && !error.toString().isEmpty())
            message = error.toString();
    }
    // When no message was found, the status is followed by at most 200 user-perceived characters
    // of the body. An empty body leaves only the dash after, for example, "HTTP 502".
    if (message == statusOnly)
        message += QStringLiteral(" \u2014 ") + firstCharacters(raw, 200);
    return message;
}

QCoro::Task<PlanResponse> requestPlan(PlanRequest request)
{
    // The plan and narrative requests go without the bearer; only startCall and hangupCall send
    // it.
    return postJSON<PlanResponse>(QStringLiteral("plan"), request.toJson(), false);
}

QCoro::Task<PlanNarrativeResponse> requestPlanNarrative(PlanNarrativeRequest request)
{
    return postJSON<PlanNarrativeResponse>(QStringLiteral("plan-narrative"), request.toJson(), false);
}

QCoro::Task<StartCallResponse> startCall(StartCallRequest request)
{
    return postJSON<StartCallResponse>(QStringLiteral("calls"), request.toJson(), true);
}

QCoro::Task<bool> hangupCall(QString callId)
{
    // The id comes from outside: it enters the address as exactly one segment, or not at all.
    if (UrlBuilder::isUnsafeSegment(callId))
        throw URLError(URLError::Code::badURL);
    HttpTransport::Request request;
    request.method = "POST";
    request.url = address(QStringLiteral("calls/") + UrlBuilder::segment(callId) + QStringLiteral("/hangup"));
    addBearer(request);
    request.timeout = kRequestTimeout;
    const HttpTransport::Response response = co_await HttpTransport::send(std::move(request));
    // Unlike postJSON, this never throws for a status: any 2xx gives true and anything else gives
    // false. No body is sent.
    co_return response.status >= 200 && response.status <= 299;
}

std::int64_t wholeMilliseconds(double secondsSince1970)
{
    // Truncation moves toward zero, so 1.2345 seconds gives 1234 milliseconds.
    return std::int64_t(std::trunc(secondsSince1970 * 1000.0));
}

QString newOutboundCallId()
{
    using namespace std::chrono;
    static std::atomic<std::int64_t> last{0};
    // The clock is read in microseconds and turned into fractional seconds before being cut to
    // whole milliseconds.
    const double now = double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1e6;
    const std::int64_t millis = wholeMilliseconds(now);
    // The compare-exchange loop keeps ids strictly increasing across threads. With previous 1000
    // and the clock also at 1000 ms, next is 1001. A failed exchange reloads previous and the step
    // is retried.
    std::int64_t previous = last.load();
    std::int64_t next = 0;
    do {
        next = std::max(millis, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return QStringLiteral("out_") + QString::number(next);
}

} // namespace OutboundEndpoint
