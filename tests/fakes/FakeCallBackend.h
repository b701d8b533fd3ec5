#pragma once
// The local call backend, played on loopback. While it lives, the application's call backend
// address (TALWEN_PHONE_BASE_URL) points at it.
//
// The AI call operations answer like a working backend until a test scripts them otherwise (with
// the setters below, or a route of its own): POST "plan" gives the planner reply, "plan-narrative"
// the narrative, "calls" accepts the call, and "calls/<id>/hangup" ends it, for any call id.
#include "fakes/FakeHttpServer.h"
#include "support/ScopedEnv.h"

#include <QString>

#include <memory>

namespace fakes {

class FakeCallBackend : public FakeHttpServer {
    Q_OBJECT
public:
    explicit FakeCallBackend(QObject *parent = nullptr);
    ~FakeCallBackend() override;

    void setPlanReply(const QString &reply) { m_planReply = reply; }
    void setNarrative(const QString &narrative) { m_narrative = narrative; }
    // Unset: {"success": true, "callId": <the request's callId>, "status": "initiated"}.
    void setStartCallAnswer(std::optional<ScriptedResponse> answer) { m_startCallAnswer = std::move(answer); }
    void setHangupAnswer(ScriptedResponse answer) { m_hangupAnswer = std::move(answer); }

    QList<RecordedRequest> planRequests() const { return requestsTo("POST", "/plan"); }
    QList<RecordedRequest> narrativeRequests() const { return requestsTo("POST", "/plan-narrative"); }
    QList<RecordedRequest> startCallRequests() const { return requestsTo("POST", "/calls"); }
    // Hang-ups of every call id; the id is the (still encoded) middle segment of the path.
    QList<RecordedRequest> hangupRequests() const;
    static bool isHangupPath(const QByteArray &path);

private:
    std::unique_ptr<testing_support::ScopedEnv> m_address;
    QString m_planReply = QStringLiteral("OK");
    QString m_narrative = QStringLiteral("OK");
    std::optional<ScriptedResponse> m_startCallAnswer;
    ScriptedResponse m_hangupAnswer = ScriptedResponse::json(200, QJsonObject{{QStringLiteral("success"), true}});
};

} // namespace fakes
