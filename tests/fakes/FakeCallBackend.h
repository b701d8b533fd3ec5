#pragma once
// The local call backend, played on loopback. While it lives, the application's call backend
// address (TALWEN_PHONE_BASE_URL) points at it.
//
// The AI call operations answer like a working backend until a test scripts them otherwise (with
// the setters below, or a route of its own): POST "plan" gives the planner reply, "plan-narrative"
// the narrative, "calls" accepts the call, and "calls/<id>/hangup" ends it, for any call id.
//
// The translated-call operations: POST "translate-calls" starts a call (answering with the
// request's callId unless a test scripts another id, an error, a delay or a dropped connection),
// and "translate-calls/<id>/hangup" ends it. The translated call's WebSocket,
// "/translate-client-ws/<callId>", records every frame the client sends and its close code and
// reason, and pushes, closes or drops on demand like the event socket.
//
// The event WebSocket of a call, "/ws/<callId>", lives on the same port. It stays silent until a
// test pushes frames to it (frames pushed before the client has connected wait for it), closes
// or drops on demand, and records the close code the client sent.
#include "fakes/FakeHttpServer.h"
#include "support/ScopedEnv.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWebSocketProtocol>

#include <memory>

class QWebSocket;
class QWebSocketServer;

namespace fakes {

// One WebSocket message as the backend sends it.
struct EventFrame {
    QByteArray data;
    bool binary = false;

    static EventFrame json(const QJsonValue &value); // a text frame
    static EventFrame text(QByteArray utf8);
    static EventFrame binaryFrame(QByteArray bytes);
};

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

    // Upgrades to "/ws/<id>" and POSTs to "/calls", as "GET /ws/<id>" and "POST /calls", in the
    // order they arrived.
    QList<QByteArray> callOrder() const;

    // Sent to every event socket as soon as it opens.
    void setEventsOnOpen(QList<EventFrame> frames) { m_eventsOnOpen = std::move(frames); }
    // Sent to the call's event socket; kept until it opens.
    void pushEvent(const QString &callId, const EventFrame &frame);
    void pushEvents(const QString &callId, const QList<EventFrame> &frames);
    // Ends the call's event socket with a close frame, or by dropping the connection.
    void closeEventSocket(const QString &callId, QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal);
    void dropEventSocket(const QString &callId);
    // Upgrades to "/ws/..." are answered with 404 while set.
    void setRefuseEventSockets(bool refuse) { m_refuseEventSockets = refuse; }
    // Holds event-socket upgrades unanswered until released: a socket that opens late.
    void setStallEventSocketUpgrades(bool stall) { m_stallEventSockets = stall; }
    int stalledEventSocketCount() const;
    void releaseStalledEventSockets();

    // Call ids of the event sockets, in the order they opened.
    QStringList eventSocketCallIds() const { return m_openedOrder; }
    bool isEventSocketOpen(const QString &callId) const;
    // The close code of the client's close frame; absent while open, or when the client dropped
    // the connection without one.
    std::optional<int> clientCloseCode(const QString &callId) const;
    bool eventSocketEnded(const QString &callId) const;

    // Translated calls. Unset: {"success": true, "callId": <scripted id, else the request's
    // callId>, "status": "initiated"}.
    void setTranslationStartAnswer(std::optional<ScriptedResponse> answer) { m_translationStartAnswer = std::move(answer); }
    void setTranslationCallId(std::optional<QString> callId) { m_translationCallId = std::move(callId); }
    // Delays the default answer (the scripted id or the request's).
    void setTranslationStartDelay(std::chrono::milliseconds delay) { m_translationStartDelay = delay; }
    void setTranslationHangupAnswer(ScriptedResponse answer) { m_translationHangupAnswer = std::move(answer); }
    QList<RecordedRequest> translationStartRequests() const { return requestsTo("POST", "/translate-calls"); }
    // Hang-ups of every translated call; the id is the (still encoded) middle segment of the path.
    QList<RecordedRequest> translationHangupRequests() const;
    static bool isTranslationHangupPath(const QByteArray &path);
    // The upgrade requests of translated-call sockets, as received.
    QList<RecordedRequest> translationUpgrades() const;

    // While set, upgrades to the translated call's socket get no answer: the client's socket stays
    // opening.
    void setStallTranslationUpgrades(bool stall) { m_stallTranslationUpgrades = stall; }

    // The translated call's socket; `callId` is the last path segment as sent (still encoded).
    void pushTranslation(const QString &callId, const EventFrame &frame);
    void pushTranslationStatus(const QString &callId, const QString &status);
    void closeTranslationSocket(const QString &callId, QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal);
    void dropTranslationSocket(const QString &callId);
    bool isTranslationSocketOpen(const QString &callId) const;
    bool translationSocketEnded(const QString &callId) const;
    std::optional<int> translationClientCloseCode(const QString &callId) const;
    QString translationClientCloseReason(const QString &callId) const;
    // What the client sent, in order.
    QList<EventFrame> translationFramesReceived(const QString &callId) const;
    QStringList translationSocketCallIds() const { return m_translationOpenedOrder; }

Q_SIGNALS:
    void eventSocketOpened(const QString &callId);
    void translationSocketOpened(const QString &callId);
    void translationFrameReceived(const QString &callId, const fakes::EventFrame &frame);

protected:
    bool takeOverConnection(QTcpSocket *socket, const RecordedRequest &head) override;

private:
    struct EventSocket {
        QPointer<QWebSocket> socket;
        QList<EventFrame> pending;
        bool open = false;
        bool ended = false;
        bool closingByUs = false;
        std::optional<int> clientCloseCode;
        QString clientCloseReason;
        QList<EventFrame> received;
    };

    void acceptEventSocket();
    void acceptTranslationSocket(QWebSocket *socket);
    void send(EventSocket &entry, const EventFrame &frame);

    QWebSocketServer *m_webSocketServer = nullptr;
    QMap<QString, EventSocket> m_eventSockets;
    QStringList m_openedOrder;
    QList<EventFrame> m_eventsOnOpen;
    bool m_refuseEventSockets = false;
    bool m_stallEventSockets = false;
    QList<QPointer<QTcpSocket>> m_stalledEventSockets;

    std::unique_ptr<testing_support::ScopedEnv> m_address;
    QString m_planReply = QStringLiteral("OK");
    QString m_narrative = QStringLiteral("OK");
    std::optional<ScriptedResponse> m_startCallAnswer;
    ScriptedResponse m_hangupAnswer = ScriptedResponse::json(200, QJsonObject{{QStringLiteral("success"), true}});

    QMap<QString, EventSocket> m_translationSockets;
    bool m_stallTranslationUpgrades = false;
    QStringList m_translationOpenedOrder;
    std::optional<ScriptedResponse> m_translationStartAnswer;
    std::optional<QString> m_translationCallId;
    std::chrono::milliseconds m_translationStartDelay{0};
    ScriptedResponse m_translationHangupAnswer = ScriptedResponse::json(200, QJsonObject{{QStringLiteral("success"), true}});
};

} // namespace fakes
