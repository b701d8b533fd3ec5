#include "Network/APIClient.h"

#include "App/DebugLog.h"
#include "Network/APIError.h"
#include "Network/HttpTransport.h"
#include "Network/SessionErrorResponse.h"
#include "Network/UrlBuilder.h"
#include "Utilities/BuildSettings.h"

namespace APIClient {

namespace {

// A server code goes into the log only as a short, single-line text.
QString loggable(const QString &code)
{
    QString out = code.left(64);
    for (QChar &c : out) {
        if (!c.isPrint())
            c = QLatin1Char('?');
    }
    return out;
}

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
    return APIError::quotaExceeded(body.totalSeconds.value_or(0), body.plan.value_or(QStringLiteral("free")));
}

} // namespace

QUrl baseURL() { return BuildSettings::apiBaseUrl(); }

QUrl payURL() { return BuildSettings::payUrl(); }

QCoro::Task<QJsonValue> postJson(QString path, QJsonObject body)
{
    const auto url = UrlBuilder::join(baseURL(), path);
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
    if (response.status == 403)
        throw refusal(response);
    if (response.status < 200 || response.status > 299)
        throw APIError::httpError(response.status);
    if (response.bodyTooLarge)
        throw DecodingError(QStringLiteral("the answer is too large"));
    co_return WireJson::parse(response.body);
}

} // namespace APIClient
