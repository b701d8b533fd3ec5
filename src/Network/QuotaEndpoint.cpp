/*
 * Reads the user's quota with one GET to "quota" under APIClient's base address. It is sent
 * straight through HttpTransport with a query and no credentials, and the answer is turned into
 * Response.
 */
#include "Network/QuotaEndpoint.h"

#include "Network/APIClient.h"
#include "Network/APIError.h"
#include "Network/HttpTransport.h"
#include "Models/JsonReader.h"
#include "Network/UrlBuilder.h"

namespace QuotaEndpoint {

Response Response::fromJson(const QJsonValue &json)
{
    const JsonReader r(json);
    Response out;
    // The two totals, the three mode numbers, plan and monthKey must be present; a missing or
    // mistyped one makes the reader throw DecodingError. The members after them may be absent.
    out.totalSeconds = r.number(QStringLiteral("totalSeconds"));
    out.monthlySeconds = r.number(QStringLiteral("monthlySeconds"));
    const JsonReader modes(r.value(QStringLiteral("modeSeconds")), QStringLiteral("modeSeconds"));
    out.modeSeconds = {modes.number(QStringLiteral("direct")), modes.number(QStringLiteral("translate")),
                       modes.number(QStringLiteral("polish"))};
    out.plan = r.string(QStringLiteral("plan"));
    out.monthKey = r.string(QStringLiteral("monthKey"));
    out.registered = r.optionalBoolean(QStringLiteral("registered"));
    out.anonLimit = r.optionalNumber(QStringLiteral("anonLimit"));
    out.remainingSeconds = r.optionalNumber(QStringLiteral("remainingSeconds"));
    // The nested objects are decoded only when present, and a failure inside them is not caught
    // here.
    if (const auto v = r.optionalValue(QStringLiteral("quotaBalance")))
        out.quotaBalance = WireQuotaBalance::fromJson(*v, QStringLiteral("quotaBalance"));
    out.fairUseWarningTriggered = r.optionalBoolean(QStringLiteral("fairUseWarningTriggered"));
    out.planMigrationFrom = r.optionalString(QStringLiteral("planMigrationFrom"));
    if (const auto v = r.optionalValue(QStringLiteral("bonusMinutes")))
        out.bonusMinutes = WireBonusMinutes::fromJson(*v, QStringLiteral("bonusMinutes"));
    out.inviteRewardBonusMinutes = r.optionalInteger(QStringLiteral("inviteRewardBonusMinutes"));
    return out;
}

QCoro::Task<Response> fetch(QString userId, std::optional<QString> email, std::optional<QString> name)
{
    // userId always comes first: for userId u1 and email a@b the items are userId, u1 then email,
    // a@b, and no name item.
    QList<QPair<QString, QString>> items{{QStringLiteral("userId"), userId}};
    if (email)
        items.append({QStringLiteral("email"), *email});
    if (name)
        items.append({QStringLiteral("name"), *name});
    const auto url = UrlBuilder::join(APIClient::baseURL(), QStringLiteral("quota"), UrlBuilder::query(items));
    if (!url)
        throw APIError::invalidResponse();

    HttpTransport::Request request;
    request.method = "GET";
    request.url = *url;
    request.timeout = timeout;
    const HttpTransport::Response response = co_await HttpTransport::send(std::move(request));
    // The status is checked before the size, so an oversized error body still gives
    // invalidResponse.
    if (response.status < 200 || response.status > 299)
        throw APIError::invalidResponse();
    if (response.bodyTooLarge)
        throw DecodingError(QStringLiteral("the answer is too large"));
    co_return Response::fromJson(WireJson::parse(response.body));
}

} // namespace QuotaEndpoint
