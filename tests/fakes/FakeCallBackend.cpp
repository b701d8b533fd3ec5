/*
 * Plays a call backend on the loopback HTTP server it inherits from. The constructor wires
 * scripted HTTP routes plus a fallback for hang-ups. WebSocket upgrades are claimed in
 * takeOverConnection and handed to one QWebSocketServer, whose newConnection signal runs
 * acceptEventSocket; that sorts sockets by path prefix into two maps of EventSocket entries keyed
 * by call id, one for event sockets and one for translation sockets. Frames pushed before a socket
 * opens wait in its entry's pending list and are flushed on accept. Frames pushed after it ended
 * are dropped. The request queries filter the base server's recorded requests in arrival order.
 */
#include "fakes/FakeCallBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <utility>

namespace fakes {

namespace {
// Matched against the raw request path. The call id is whatever follows the prefix.
constexpr QByteArrayView kEventPathPrefix = "/ws/";
constexpr QByteArrayView kTranslationPathPrefix = "/translate-client-ws/";
}

// Arrays and objects are both written compactly. Any other value goes through toObject, which
// gives an empty object, so the frame is "{}".
EventFrame EventFrame::json(const QJsonValue &value)
{
    EventFrame frame;
    if (value.isArray())
        frame.data = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        frame.data = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return frame;
}

EventFrame EventFrame::text(QByteArray utf8) { return {std::move(utf8), false}; }

EventFrame EventFrame::binaryFrame(QByteArray bytes) { return {std::move(bytes), true}; }

// m_address points TALWEN_PHONE_BASE_URL at this server for as long as the object lives. It needs
// baseUrl(), which the base class provides once it has been constructed.
FakeCallBackend::FakeCallBackend(QObject *parent)
    : FakeHttpServer(parent),
      m_webSocketServer(new QWebSocketServer(QStringLiteral("FakeCallBackend"), QWebSocketServer::NonSecureMode, this)),
      m_address(std::make_unique<testing_support::ScopedEnv>("TALWEN_PHONE_BASE_URL", baseUrl().toEncoded()))
{
    connect(m_webSocketServer, &QWebSocketServer::newConnection, this, &FakeCallBackend::acceptEventSocket);
    // The routes read the members when a request arrives, so setters called after construction
    // still take effect.
    route("POST", "/plan", [this](const RecordedRequest &) {
        return ScriptedResponse::json(200, QJsonObject{{QStringLiteral("reply"), m_planReply}});
    });
    route("POST", "/plan-narrative", [this](const RecordedRequest &) {
        return ScriptedResponse::json(200, QJsonObject{{QStringLiteral("narrative"), m_narrative}});
    });
    // A scripted answer replaces the default outright. The default echoes the callId from the
    // request's JSON body.
    route("POST", "/calls", [this](const RecordedRequest &request) {
        if (m_startCallAnswer)
            return *m_startCallAnswer;
        return ScriptedResponse::json(200, QJsonObject{{QStringLiteral("success"), true},
                                                       {QStringLiteral("callId"), request.json().value(QStringLiteral("callId"))},
                                                       {QStringLiteral("status"), QStringLiteral("initiated")}});
    });
    // Only the default answer is delayed. A scripted answer from setTranslationStartAnswer goes
    // out without m_translationStartDelay.
    route("POST", "/translate-calls", [this](const RecordedRequest &request) {
        if (m_translationStartAnswer)
            return *m_translationStartAnswer;
        const QJsonValue callId = m_translationCallId ? QJsonValue(*m_translationCallId)
                                                      : request.json().value(QStringLiteral("callId"));
        return ScriptedResponse::json(200, QJsonObject{{QStringLiteral("success"), true},
                                                       {QStringLiteral("callId"), callId},
                                                       {QStringLiteral("status"), QStringLiteral("initiated")}})
            .after(m_translationStartDelay);
    });
    // Hang-up paths carry a call id, so they cannot be fixed routes. The fallback matches their
    // shape instead, and every other unrouted request, including refused "/ws/" upgrades, gets
    // 404.
    setFallback([this](const RecordedRequest &request) {
        if (request.method == "POST" && isHangupPath(request.path))
            return m_hangupAnswer;
        if (request.method == "POST" && isTranslationHangupPath(request.path))
            return m_translationHangupAnswer;
        return ScriptedResponse::raw(404, "not found");
    });
}

FakeCallBackend::~FakeCallBackend() = default;

// "/calls/abc/hangup" splits into "", "calls", "abc", "hangup" and matches. "/calls//hangup" fails
// on the empty id, and "/calls/abc/hangup/" fails because it has five parts.
bool FakeCallBackend::isHangupPath(const QByteArray &path)
{
    const QList<QByteArray> parts = path.split('/');
    return parts.size() == 4 && parts[0].isEmpty() && parts[1] == "calls" && !parts[2].isEmpty() && parts[3] == "hangup";
}

bool FakeCallBackend::isTranslationHangupPath(const QByteArray &path)
{
    const QList<QByteArray> parts = path.split('/');
    return parts.size() == 4 && parts[0].isEmpty() && parts[1] == "translate-calls" && !parts[2].isEmpty()
        && parts[3] == "hangup";
}

// Keeps arrival order, and keeps repeated hang-ups of the same id.
QList<RecordedRequest> FakeCallBackend::translationHangupRequests() const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &request : requests()) {
        if (request.method == "POST" && isTranslationHangupPath(request.path))
            out.append(request);
    }
    return out;
}

QList<RecordedRequest> FakeCallBackend::translationUpgrades() const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &request : requests()) {
        if (request.method == "GET" && request.path.startsWith(kTranslationPathPrefix))
            out.append(request);
    }
    return out;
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

namespace fakes {

// Returning true means this object now owns the connection. Returning false leaves it to normal
// HTTP routing. Translation upgrades are checked first, so setRefuseEventSockets never affects
// them.
bool FakeCallBackend::takeOverConnection(QTcpSocket *socket, const RecordedRequest &head)
{
    if (head.path.startsWith(kTranslationPathPrefix)) {
        if (m_stallTranslationUpgrades) {
            // The socket is not tracked anywhere, so releaseStalledEventSockets cannot answer it.
            // It stays until this object is destroyed.
            socket->setParent(this); // held open, never answered
            return true;
        }
        m_webSocketServer->handleConnection(socket);
        return true;
    }
    if (m_refuseEventSockets || !head.path.startsWith(kEventPathPrefix))
        return false;
    if (m_stallEventSockets) {
        socket->setParent(this); // held open, answered on release
        // A QPointer, so a socket destroyed while it waits reads as null. The count and the
        // release both skip it.
        m_stalledEventSockets.append(QPointer<QTcpSocket>(socket));
        return true;
    }
    m_webSocketServer->handleConnection(socket);
    return true;
}

int FakeCallBackend::stalledEventSocketCount() const
{
    return int(std::count_if(m_stalledEventSockets.begin(), m_stalledEventSockets.end(),
                             [](const QPointer<QTcpSocket> &socket) { return !socket.isNull(); }));
}

// The flag is cleared first so that later upgrades pass straight through. std::exchange empties
// the list before the held sockets are handed over.
void FakeCallBackend::releaseStalledEventSockets()
{
    m_stallEventSockets = false;
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_stalledEventSockets, {})) {
        if (socket)
            m_webSocketServer->handleConnection(socket);
    }
}

// Loops because one newConnection signal can cover several pending sockets. The translation check
// uses the fully encoded path. The event call id on the next branch comes from the decoded path,
// so the two maps key ids differently.
void FakeCallBackend::acceptEventSocket()
{
    while (QWebSocket *socket = m_webSocketServer->nextPendingConnection()) {
        socket->setParent(this);
        if (socket->requestUrl().path(QUrl::FullyEncoded).startsWith(QString::fromLatin1(kTranslationPathPrefix))) {
            acceptTranslationSocket(socket);
            continue;
        }
        const QString callId = socket->requestUrl().path().mid(kEventPathPrefix.size());
        // operator[] reuses an entry already created by pushEvent, which carries that entry's
        // queued frames over. m_openedOrder gets the id again if the same call reconnects.
        EventSocket &entry = m_eventSockets[callId];
        entry.socket = socket;
        entry.open = true;
        m_openedOrder.append(callId);
        // Our own close or abort sets closingByUs first, so only a close the client started
        // records a code here.
        connect(socket, &QWebSocket::aboutToClose, this, [this, callId] {
            EventSocket &closing = m_eventSockets[callId];
            // Emitted with the peer's code when the client's close frame arrives first.
            if (!closing.closingByUs && closing.socket)
                closing.clientCloseCode = int(closing.socket->closeCode());
        });
        // deleteLater nulls the entry's QPointer once the socket is destroyed. The entry stays
        // with ended set, and later pushes to that id are dropped.
        connect(socket, &QWebSocket::disconnected, this, [this, callId] {
            EventSocket &closed = m_eventSockets[callId];
            closed.open = false;
            closed.ended = true;
            if (closed.socket)
                closed.socket->deleteLater();
        });
        // Frames from setEventsOnOpen go before the queued ones. For example, on-open [A] and
        // pending [B, C] are sent as A, B, C.
        QList<EventFrame> frames = m_eventsOnOpen + entry.pending;
        entry.pending.clear();
        for (const EventFrame &frame : std::as_const(frames))
            send(entry, frame);
        Q_EMIT eventSocketOpened(callId);
    }
}

// Every send goes through here, so a frame pushed while the socket is closing is silently lost
// rather than queued.
void FakeCallBackend::send(EventSocket &entry, const EventFrame &frame)
{
    // The client may have closed meanwhile: a frame written then only makes the socket complain.
    if (entry.socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (frame.binary)
        entry.socket->sendBinaryMessage(frame.data);
    else
        entry.socket->sendTextMessage(QString::fromUtf8(frame.data));
}

// Three cases: an open socket sends at once, a not-yet-opened id queues the frame, and an ended
// socket drops it. operator[] creates an entry for an id never seen before, which is how frames
// wait for a later connection.
void FakeCallBackend::pushEvent(const QString &callId, const EventFrame &frame)
{
    EventSocket &entry = m_eventSockets[callId];
    if (entry.open && entry.socket)
        send(entry, frame);
    else if (!entry.ended)
        entry.pending.append(frame);
}

void FakeCallBackend::pushEvents(const QString &callId, const QList<EventFrame> &frames)
{
    for (const EventFrame &frame : frames)
        pushEvent(callId, frame);
}

// closingByUs is set before close() so that the aboutToClose handler does not record our own code
// as the client's.
void FakeCallBackend::closeEventSocket(const QString &callId, QWebSocketProtocol::CloseCode code)
{
    EventSocket &entry = m_eventSockets[callId];
    if (!entry.socket)
        return;
    entry.closingByUs = true;
    entry.socket->close(code);
}

// abort() ends the connection without a close frame. clientCloseCode therefore stays empty unless
// the client had already sent one.
void FakeCallBackend::dropEventSocket(const QString &callId)
{
    EventSocket &entry = m_eventSockets[callId];
    if (!entry.socket)
        return;
    entry.closingByUs = true;
    entry.socket->abort();
}

// constFind, unlike the operator[] used by push and close, never creates an entry. An unknown id
// reads as not open.
bool FakeCallBackend::isEventSocketOpen(const QString &callId) const
{
    const auto found = m_eventSockets.constFind(callId);
    return found != m_eventSockets.constEnd() && found->open;
}

bool FakeCallBackend::eventSocketEnded(const QString &callId) const
{
    const auto found = m_eventSockets.constFind(callId);
    return found != m_eventSockets.constEnd() && found->ended;
}

// nullopt covers both an unknown id and a known socket whose client never sent a close frame.
std::optional<int> FakeCallBackend::clientCloseCode(const QString &callId) const
{
    const auto found = m_eventSockets.constFind(callId);
    if (found == m_eventSockets.constEnd())
        return std::nullopt;
    return found->clientCloseCode;
}

// Walks requests() in arrival order, so a test can see whether the socket upgrade came before or
// after POST /calls.
QList<QByteArray> FakeCallBackend::callOrder() const
{
    QList<QByteArray> order;
    for (const RecordedRequest &request : requests()) {
        if (request.method == "GET" && request.path.startsWith(kEventPathPrefix))
            order.append("GET " + request.path);
        else if (request.method == "POST" && request.path == "/calls")
            order.append("POST /calls");
    }
    return order;
}

} // namespace fakes

namespace fakes {

// Unlike event sockets, translation sockets get no on-open frames, keep the encoded call id, and
// record every client frame and its close reason.
void FakeCallBackend::acceptTranslationSocket(QWebSocket *socket)
{
    const QString callId = socket->requestUrl().path(QUrl::FullyEncoded).mid(kTranslationPathPrefix.size());
    EventSocket &entry = m_translationSockets[callId];
    entry.socket = socket;
    entry.open = true;
    m_translationOpenedOrder.append(callId);
    // Frames are appended through the map by id rather than through `entry`, whose reference can
    // go stale when another id is inserted into the QMap.
    connect(socket, &QWebSocket::textMessageReceived, this, [this, callId](const QString &text) {
        const EventFrame frame = EventFrame::text(text.toUtf8());
        m_translationSockets[callId].received.append(frame);
        Q_EMIT translationFrameReceived(callId, frame);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, callId](const QByteArray &bytes) {
        const EventFrame frame = EventFrame::binaryFrame(bytes);
        m_translationSockets[callId].received.append(frame);
        Q_EMIT translationFrameReceived(callId, frame);
    });
    connect(socket, &QWebSocket::aboutToClose, this, [this, callId] {
        EventSocket &closing = m_translationSockets[callId];
        if (!closing.closingByUs && closing.socket) {
            closing.clientCloseCode = int(closing.socket->closeCode());
            closing.clientCloseReason = closing.socket->closeReason();
        }
    });
    connect(socket, &QWebSocket::disconnected, this, [this, callId] {
        EventSocket &closed = m_translationSockets[callId];
        closed.open = false;
        closed.ended = true;
        if (closed.socket)
            closed.socket->deleteLater();
    });
    // The list is copied and cleared before sending, so a frame pushed from a slot during the
    // flush goes to the open socket instead of the list being walked.
    const QList<EventFrame> frames = entry.pending;
    entry.pending.clear();
    for (const EventFrame &frame : frames)
        send(entry, frame);
    Q_EMIT translationSocketOpened(callId);
}

void FakeCallBackend::pushTranslation(const QString &callId, const EventFrame &frame)
{
    EventSocket &entry = m_translationSockets[callId];
    if (entry.open && entry.socket)
        send(entry, frame);
    else if (!entry.ended)
        entry.pending.append(frame);
}

// Sends {"type": "status", "status": <status>} as a compact text frame, queued like any other if
// the socket has not opened yet.
void FakeCallBackend::pushTranslationStatus(const QString &callId, const QString &status)
{
    pushTranslation(callId, EventFrame::json(QJsonObject{{QStringLiteral("type"), QStringLiteral("status")},
                                                         {QStringLiteral("status"), status}}));
}

void FakeCallBackend::closeTranslationSocket(const QString &callId, QWebSocketProtocol::CloseCode code)
{
    EventSocket &entry = m_translationSockets[callId];
    if (!entry.socket)
        return;
    entry.closingByUs = true;
    entry.socket->close(code);
}

// Like dropEventSocket, this ends without a close frame. translationClientCloseCode and
// translationClientCloseReason then stay unset unless the client closed first.
void FakeCallBackend::dropTranslationSocket(const QString &callId)
{
    EventSocket &entry = m_translationSockets[callId];
    if (!entry.socket)
        return;
    entry.closingByUs = true;
    entry.socket->abort();
}

bool FakeCallBackend::isTranslationSocketOpen(const QString &callId) const
{
    const auto found = m_translationSockets.constFind(callId);
    return found != m_translationSockets.constEnd() && found->open;
}

bool FakeCallBackend::translationSocketEnded(const QString &callId) const
{
    const auto found = m_translationSockets.constFind(callId);
    return found != m_translationSockets.constEnd() && found->ended;
}

std::optional<int> FakeCallBackend::translationClientCloseCode(const QString &callId) const
{
    const auto found = m_translationSockets.constFind(callId);
    if (found == m_translationSockets.constEnd())
        return std::nullopt;
    return found->clientCloseCode;
}

QString FakeCallBackend::translationClientCloseReason(const QString &callId) const
{
    const auto found = m_translationSockets.constFind(callId);
    return found == m_translationSockets.constEnd() ? QString() : found->clientCloseReason;
}

// Returns a copy in arrival order, or an empty list for an id that never connected.
QList<EventFrame> FakeCallBackend::translationFramesReceived(const QString &callId) const
{
    const auto found = m_translationSockets.constFind(callId);
    return found == m_translationSockets.constEnd() ? QList<EventFrame>() : found->received;
}

} // namespace fakes
