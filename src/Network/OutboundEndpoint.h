#pragma once
#include "Models/OutboundPlan.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <cstdint>
#include <optional>

// The client of the local call backend: the planner's chat replies and narratives, starting and
// ending calls, and the ids of new calls.
//
// Failures: URLError when no HTTP answer arrives, OutboundEndpointError for a status outside 200 to
// 299, DecodingError for a 2xx answer of the wrong shape, EncodingError before anything is sent.
namespace OutboundEndpoint {

// The call backend's address, shared with the translated calls (build setting; a loopback
// override in tests). The event sockets of calls are reached under it too.
QUrl baseURL();
// The call backend's host and port as a user would check them ("127.0.0.1:3004"; an IPv6 host in
// brackets); the default address when the setting has no host.
QString addressText();

struct ChatTurn {
    QString role; // "user" or "model"
    QString content;

    QJsonObject toJson() const;
};

struct PlanRequest {
    QList<ChatTurn> messages; // oldest first
    QString userDisplayName;
    QString timezone; // time-zone database identifier

    QJsonObject toJson() const;
};

struct PlanResponse {
    QString reply;

    static PlanResponse fromJson(const QJsonObject &json);
};

struct PlanNarrativeRequest {
    OutboundPlan plan;
    QString userDisplayName;

    QJsonObject toJson() const;
};

struct PlanNarrativeResponse {
    QString narrative;

    static PlanNarrativeResponse fromJson(const QJsonObject &json);
};

struct StartCallRequest {
    QString callId;
    QString userId;
    QString phoneNumber;
    QString targetLanguage;
    QString userLanguage;
    QString task; // the plan's briefing
    OutboundPlan plan;
    QString instructions;
    std::optional<QString> userPhone; // "user_phone", left out when absent

    QJsonObject toJson() const;
};

struct StartCallResponse {
    std::optional<bool> success;
    std::optional<QString> callId;
    std::optional<QString> status;
    std::optional<QString> error;

    static StartCallResponse fromJson(const QJsonObject &json);
};

// POST "plan" and "plan-narrative" carry no token; "calls" and the hang-up carry the call backend
// token as a bearer when one is configured.
QCoro::Task<PlanResponse> requestPlan(PlanRequest request);
QCoro::Task<PlanNarrativeResponse> requestPlanNarrative(PlanNarrativeRequest request);
QCoro::Task<StartCallResponse> startCall(StartCallRequest request);

// POST "calls/<call id>/hangup" without a body: true for a 2xx answer, false for any other status.
// Throws URLError only, when no answer arrives (or the id cannot stand as a path segment).
QCoro::Task<bool> hangupCall(QString callId);

// "out_" and the current time in whole milliseconds since 1970. Strictly increasing within the
// process: an id made in the same millisecond as the previous one is one higher.
QString newOutboundCallId();
// The whole milliseconds of a moment given in seconds since 1970 (the fraction is dropped).
std::int64_t wholeMilliseconds(double secondsSince1970);

// The message of an answer outside 200 to 299 (see OutboundEndpointError).
QString errorMessage(int status, const QByteArray &body);

// Tests set the call backend token; nothing overrides the build setting otherwise.
void setTokenForTesting(std::optional<QString> token);

} // namespace OutboundEndpoint
