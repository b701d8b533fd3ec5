/*
 * Installs three routes on a shared FakeHttpServer. The handlers read the public fields at request
 * time, so a change takes effect on the next request. translate also records, by m_clock, when
 * each answer will leave. That lets it measure how many answers were outstanding at once.
 */
#include "fakes/FakeMeetingSessionApi.h"

#include <QJsonObject>

namespace fakes {

FakeMeetingSessionApi::FakeMeetingSessionApi(FakeHttpServer &server)
    : m_server(server)
{
    m_clock.start();
    // The handlers capture this, so this object must outlive any request the server can still
    // receive on these routes.
    server.route("POST", "/session", [this](const RecordedRequest &) {
        if (sessionAnswer)
            return *sessionAnswer;
        return ScriptedResponse::json(200, QJsonObject{{QStringLiteral("key"), key}});
    });
    server.route("POST", "/usage", [this](const RecordedRequest &request) {
        if (usageAnswer)
            return *usageAnswer;
        // Echoes the reported seconds as the total: {"seconds": 12} answers totalSeconds 12.
        QJsonObject answer{{QStringLiteral("totalSeconds"), request.json().value(QStringLiteral("seconds")).toDouble()},
                           {QStringLiteral("monthlySeconds"), 0},
                           {QStringLiteral("plan"), QStringLiteral("free")}};
        if (bucketExhausted)
            answer.insert(QStringLiteral("bucketExhausted"), true);
        return ScriptedResponse::json(200, answer);
    });
    server.route("POST", "/translate", [this](const RecordedRequest &request) { return translate(request); });
}

ScriptedResponse FakeMeetingSessionApi::translate(const RecordedRequest &request)
{
    // Counts this request plus every earlier answer due after now. With answers due at 100 and 300
    // ms and now at 200, inFlight is 2.
    const qint64 now = m_clock.elapsed();
    int inFlight = 1;
    for (qint64 answerAt : std::as_const(m_answerTimes))
        if (answerAt > now)
            ++inFlight;
    m_maxInFlight = std::max(m_maxInFlight, inFlight);

    ScriptedResponse response;
    if (!translateAnswers.isEmpty()) {
        response = translateAnswers.takeFirst();
    } else {
        const QJsonObject body = request.json();
        const QString text = body.value(QStringLiteral("text")).toString();
        const QString target = body.value(QStringLiteral("targetLang")).toString();
        const QString translation = translator ? translator(text, target)
                                               : target + QLatin1Char(':') + QString::number(text.size());
        response = ScriptedResponse::json(200, QJsonObject{{QStringLiteral("text"), translation}}).after(translateDelay);
    }
    // A scripted answer counts with its own delay, and a default answer with translateDelay.
    m_answerTimes.append(now + response.delay.count());
    return response;
}

QList<RecordedRequest> FakeMeetingSessionApi::sessionRequests() const { return m_server.requestsTo("POST", "/session"); }
QList<RecordedRequest> FakeMeetingSessionApi::usageRequests() const { return m_server.requestsTo("POST", "/usage"); }
QList<RecordedRequest> FakeMeetingSessionApi::translateRequests() const
{
    return m_server.requestsTo("POST", "/translate");
}

QStringList FakeMeetingSessionApi::translatedTexts() const
{
    QStringList texts;
    for (const RecordedRequest &request : translateRequests())
        texts << request.json().value(QStringLiteral("text")).toString();
    return texts;
}

} // namespace fakes
