#include "fakes/FakeCallBackend.h"

namespace fakes {

FakeCallBackend::FakeCallBackend(QObject *parent)
    : FakeHttpServer(parent),
      m_address(std::make_unique<testing_support::ScopedEnv>("TALWEN_PHONE_BASE_URL", baseUrl().toEncoded()))
{
    route("POST", "/plan", [this](const RecordedRequest &) {
        return ScriptedResponse::json(200, QJsonObject{{QStringLiteral("reply"), m_planReply}});
    });
    route("POST", "/plan-narrative", [this](const RecordedRequest &) {
        return ScriptedResponse::json(200, QJsonObject{{QStringLiteral("narrative"), m_narrative}});
    });
    route("POST", "/calls", [this](const RecordedRequest &request) {
        if (m_startCallAnswer)
            return *m_startCallAnswer;
        return ScriptedResponse::json(200, QJsonObject{{QStringLiteral("success"), true},
                                                       {QStringLiteral("callId"), request.json().value(QStringLiteral("callId"))},
                                                       {QStringLiteral("status"), QStringLiteral("initiated")}});
    });
    setFallback([this](const RecordedRequest &request) {
        if (request.method == "POST" && isHangupPath(request.path))
            return m_hangupAnswer;
        return ScriptedResponse::raw(404, "not found");
    });
}

FakeCallBackend::~FakeCallBackend() = default;

bool FakeCallBackend::isHangupPath(const QByteArray &path)
{
    const QList<QByteArray> parts = path.split('/');
    return parts.size() == 4 && parts[0].isEmpty() && parts[1] == "calls" && !parts[2].isEmpty() && parts[3] == "hangup";
}

QList<RecordedRequest> FakeCallBackend::hangupRequests() const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &request : requests()) {
        if (request.method == "POST" && isHangupPath(request.path))
            out.append(request);
    }
    return out;
}

} // namespace fakes
