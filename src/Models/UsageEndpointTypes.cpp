/*
 * Encodes and decodes the usage report and its answer. Each toJson writes the required members and
 * adds an optional member only when it holds a value, so absent optionals are left out rather than
 * written as null. Doubles pass through JsonObjectReader::finite before insertion. Each fromJson
 * reads every member through one reader and checks it once at the end. The nested invite reward
 * object is decoded on its own, and its failure fails the whole answer.
 */
#include "Models/UsageEndpointTypes.h"

#include "Models/JsonObjectReader.h"

namespace UsageEndpoint {

QJsonObject Request::toJson() const
{
    QJsonObject json{{QStringLiteral("userId"), userId},
                     {QStringLiteral("seconds"), JsonObjectReader::finite(seconds)},
                     {QStringLiteral("mode"), mode}};
    // An unset polished flag is omitted, whereas a false one is written as false.
    if (polished)
        json.insert(QStringLiteral("polished"), *polished);
    return json;
}

std::optional<Request> Request::fromJson(const QJsonObject &json)
{
    JsonObjectReader reader(json);
    Request request;
    request.userId = reader.requiredString("userId");
    request.seconds = reader.requiredDouble("seconds");
    request.mode = reader.requiredString("mode");
    request.polished = reader.optionalBool("polished");
    if (!reader.ok())
        return std::nullopt;
    return request;
}

QJsonObject Response::InviteRewardSignal::toJson() const
{
    QJsonObject json;
    if (inviteeAdded)
        json.insert(QStringLiteral("inviteeAdded"), qint64(*inviteeAdded));
    if (inviterCapped)
        json.insert(QStringLiteral("inviterCapped"), *inviterCapped);
    return json;
}

std::optional<Response::InviteRewardSignal> Response::InviteRewardSignal::fromJson(const QJsonObject &json)
{
    JsonObjectReader reader(json);
    InviteRewardSignal signal;
    signal.inviteeAdded = reader.optionalInteger("inviteeAdded");
    signal.inviterCapped = reader.optionalBool("inviterCapped");
    if (!reader.ok())
        return std::nullopt;
    return signal;
}

QJsonObject Response::toJson() const
{
    QJsonObject json{{QStringLiteral("totalSeconds"), JsonObjectReader::finite(totalSeconds)},
                     {QStringLiteral("monthlySeconds"), JsonObjectReader::finite(monthlySeconds)},
                     {QStringLiteral("plan"), plan}};
    if (fairUseWarningTriggered)
        json.insert(QStringLiteral("fairUseWarningTriggered"), *fairUseWarningTriggered);
    if (bonusMinutesRemaining)
        json.insert(QStringLiteral("bonusMinutesRemaining"), qint64(*bonusMinutesRemaining));
    if (inviteReward)
        json.insert(QStringLiteral("inviteReward"), inviteReward->toJson());
    if (bucketExhausted)
        json.insert(QStringLiteral("bucketExhausted"), *bucketExhausted);
    if (overageMinutes)
        json.insert(QStringLiteral("overageMinutes"), JsonObjectReader::finite(*overageMinutes));
    return json;
}

std::optional<Response> Response::fromJson(const QJsonObject &json)
{
    JsonObjectReader reader(json);
    Response response;
    response.totalSeconds = reader.requiredDouble("totalSeconds");
    response.monthlySeconds = reader.requiredDouble("monthlySeconds");
    response.plan = reader.requiredString("plan");
    response.fairUseWarningTriggered = reader.optionalBool("fairUseWarningTriggered");
    response.bonusMinutesRemaining = reader.optionalInteger("bonusMinutesRemaining");
    // Only a present object is decoded. Its own failure returns nothing at once, before the outer
    // reader's remaining members are read.
    if (const auto object = reader.optionalObject("inviteReward")) {
        response.inviteReward = InviteRewardSignal::fromJson(*object);
        if (!response.inviteReward)
            return std::nullopt;
    }
    response.bucketExhausted = reader.optionalBool("bucketExhausted");
    response.overageMinutes = reader.optionalDouble("overageMinutes");
    // The outer reader is checked only here, so one failure among the required or optional reads,
    // before or after the nested object, rejects the answer.
    if (!reader.ok())
        return std::nullopt;
    return response;
}

} // namespace UsageEndpoint
