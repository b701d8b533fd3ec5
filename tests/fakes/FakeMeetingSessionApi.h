#pragma once
// What a live meeting asks of the product backend, played on a fake backend server: the
// temporary recognition key ("/session"), the usage report ("/usage") and the translation of
// transcript pieces ("/translate"), each with scripted refusals and delays.
#include "fakes/FakeHttpServer.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace fakes {

class FakeMeetingSessionApi {
public:
    explicit FakeMeetingSessionApi(FakeHttpServer &server);

    // "/session": the key handed out, unless an answer replaces it (a refusal, a delay).
    QString key = QStringLiteral("meeting-key-7Qx2");
    std::optional<ScriptedResponse> sessionAnswer;

    // "/usage": whether the answer says the meeting bucket is used up, unless replaced.
    bool bucketExhausted = false;
    std::optional<ScriptedResponse> usageAnswer;

    // "/translate": the translation of a piece (default "<target>:" followed by the piece's
    // length in characters), answered after `translateDelay`; scripted answers, when queued, are
    // used first, one per request.
    std::function<QString(const QString &text, const QString &target)> translator;
    std::chrono::milliseconds translateDelay{0};
    QList<ScriptedResponse> translateAnswers;

    QList<RecordedRequest> sessionRequests() const;
    QList<RecordedRequest> usageRequests() const;
    QList<RecordedRequest> translateRequests() const;
    // The texts of the "/translate" requests, in order of arrival.
    QStringList translatedTexts() const;
    // The most "/translate" requests that were waiting for their answers at the same time.
    int maxTranslationsInFlight() const { return m_maxInFlight; }

private:
    ScriptedResponse translate(const RecordedRequest &request);

    FakeHttpServer &m_server;
    QElapsedTimer m_clock;
    QList<qint64> m_answerTimes; // when each "/translate" answer goes out, in ms of m_clock
    int m_maxInFlight = 0;
};

} // namespace fakes
