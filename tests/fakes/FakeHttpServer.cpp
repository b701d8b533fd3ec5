/*
 * Serves scripted HTTP/1.1 answers on loopback for tests. The server accepts sockets and wraps
 * each one in a Connection. The Connection peeks at the buffered bytes, parses one request head
 * and body at a time, and only then consumes them from the socket. Each complete request is
 * recorded and passed to answer, which tries intercept, then the route table keyed by method and
 * path, then the fallback, then gives 404. While a delayed answer waits on its timer, the
 * Connection parses nothing more, so answers on one connection leave in request order.
 */
#include "fakes/FakeHttpServer.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace fakes {

namespace {

// Limit on buffered bytes that still lack the blank line ending the head. Past it the connection
// gets 431 and is closed.
constexpr qsizetype maxHeadBytes = 64 * 1024;

// Key for m_routes: "GET" and "/a" give "GET /a". The path excludes the query, so "/a?x=1" maps to
// the same key.
QByteArray routeKey(const QByteArray &method, const QByteArray &path) { return method + ' ' + path; }

// Used only for the status line that respond writes. A status missing from the table still goes
// out, with the generic phrase "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Compares names without regard to case. Used both for request lookups and to see whether a
// scripted response already sets Content-Length.
bool hasHeaderIn(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// incomplete means wait for more bytes; invalid means answer 400 and close.
enum class Parse { incomplete, complete, invalid };

// Decodes a chunked body starting at `from`; sets `end` to the index after the last chunk.
Parse parseChunked(const QByteArray &data, qsizetype from, QByteArray &body, qsizetype &end)
{
    qsizetype pos = from;
    body.clear();
    for (;;) {
        // Each chunk starts with a hex size line. Extensions after ';' are dropped before parsing,
        // so "1a;x=y" reads as 26.
        const qsizetype lineEnd = data.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return Parse::incomplete;
        QByteArray sizeText = data.mid(pos, lineEnd - pos);
        if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0)
            sizeText.truncate(semi);
        bool ok = false;
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        // A size line that is not hex is malformed rather than short, and more bytes would never
        // make it parse.
        if (!ok || size < 0)
            return Parse::invalid;
        pos = lineEnd + 2;
        // A zero-size chunk ends the body. Trailer lines are skipped, not stored, up to the empty
        // line.
        if (size == 0) {
            // Trailers, then an empty line.
            for (;;) {
                const qsizetype trailerEnd = data.indexOf("\r\n", pos);
                if (trailerEnd < 0)
                    return Parse::incomplete;
                const bool empty = trailerEnd == pos;
                pos = trailerEnd + 2;
                if (empty) {
                    end = pos;
                    return Parse::complete;
                }
            }
        }
        // The chunk data and its two-byte terminator must both be buffered: size 5 at pos 10 needs
        // at least 17 bytes. The terminator is skipped, not checked.
        if (data.size() < pos + size + 2)
            return Parse::incomplete;
        body.append(data.mid(pos, size));
        pos += size + 2;
    }
}

} // namespace

bool RecordedRequest::hasHeader(const QByteArray &name) const { return hasHeaderIn(headers, name); }

// When a header repeats, the first one wins. A missing header gives an empty array, which callers
// treat as absent; with Content-Length that means an empty body.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QJsonObject RecordedRequest::json() const { return QJsonDocument::fromJson(body).object(); }

ScriptedResponse ScriptedResponse::json(int status, const QJsonValue &value)
{
    ScriptedResponse r;
    r.status = status;
    r.headers = {{"Content-Type", "application/json"}};
    if (value.isObject())
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else {
        // A scalar: serialise it inside an array and strip the brackets.
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Drops the brackets: the string "a" becomes ["a"] and then "a", and the number 3 becomes
        // [3] and then 3.
        r.body = wrapped.mid(1, wrapped.size() - 2);
    }
    return r;
}

ScriptedResponse ScriptedResponse::raw(int status, QByteArray body, QByteArray contentType)
{
    ScriptedResponse r;
    r.status = status;
    r.body = std::move(body);
    // An empty contentType leaves headers empty, so respond sends only Content-Length and
    // Connection.
    if (!contentType.isEmpty())
        r.headers = {{"Content-Type", contentType}};
    return r;
}

ScriptedResponse ScriptedResponse::dropped()
{
    ScriptedResponse r;
    // Status, headers and body keep their defaults but are never written, because respond
    // disconnects instead.
    r.dropConnection = true;
    return r;
}

// Returns a copy, so a stored response can be reused both with and without a delay.
ScriptedResponse ScriptedResponse::after(std::chrono::milliseconds wait) const
{
    ScriptedResponse r = *this;
    r.delay = wait;
    return r;
}

// One accepted socket: parses requests one at a time (a delayed answer holds back the next
// request on the same connection, as HTTP/1.1 requires) and writes the answers.
class FakeHttpServer::Connection : public QObject {
public:
    // The Connection is a child of the server and owns the socket, so destroying the server tears
    // down every open connection.
    Connection(FakeHttpServer *server, QTcpSocket *socket) : QObject(server), m_server(server), m_socket(socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::process);
        // On disconnect the Connection deletes itself. m_closed stops further parsing and any late
        // timer answer until then.
        connect(socket, &QTcpSocket::disconnected, this, [this] {
            m_closed = true;
            deleteLater();
        });
    }

    void process()
    {
        // Handles several pipelined requests from one read. m_busy halts the loop while a delayed
        // answer is pending.
        while (!m_busy && !m_closed && m_socket && m_socket->bytesAvailable() > 0) {
            // Peeks rather than reads, so an incomplete request stays buffered and is parsed whole
            // on the next readyRead.
            const QByteArray data = m_socket->peek(m_socket->bytesAvailable());
            const qsizetype headEnd = data.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                // A head of 70000 bytes with no blank line is refused; a shorter one simply waits
                // for more bytes.
                if (data.size() > maxHeadBytes)
                    fail(431);
                return;
            }
            RecordedRequest request;
            if (!parseHead(data.left(headEnd), request)) {
                fail(400);
                return;
            }
            const qsizetype bodyStart = headEnd + 4;
            qsizetype end = bodyStart;
            // Chunked encoding takes precedence over Content-Length when both are sent.
            if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
                const Parse p = parseChunked(data, bodyStart, request.body, end);
                if (p == Parse::incomplete)
                    return;
                if (p == Parse::invalid) {
                    fail(400);
                    return;
                }
            } else {
                bool ok = true;
                const QByteArray lengthText = request.header("Content-Length").trimmed();
                const qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
                if (!ok || length < 0) {
                    fail(400);
                    return;
                }
                // The body has not fully arrived, so the bytes stay in the socket until more come.
                if (data.size() < bodyStart + length)
                    return;
                request.body = data.mid(bodyStart, length);
                end = bodyStart + length;
            }

            // The request is recorded before the handover, so tests see it even when a subclass
            // takes the socket.
            if (request.hasHeader("Upgrade")) {
                QTcpSocket *socket = m_socket;
                m_server->record(request);
                // Removes this Connection's handlers, so the taker receives readyRead itself and
                // finds the head bytes still unread.
                disconnect(socket, nullptr, this, nullptr);
                // Handed over, the socket belongs to the server: a WebSocket server that never
                // completes the upgrade (the test ends first) does not own it.
                socket->setParent(m_server);
                if (m_server->takeOverConnection(socket, request)) {
                    m_socket = nullptr;
                    deleteLater();
                    return;
                }
                // If the socket is not taken, ownership and handlers are restored, and the request
                // is consumed and answered like any other.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, &Connection::process);
                connect(socket, &QTcpSocket::disconnected, this, [this] {
                    m_closed = true;
                    deleteLater();
                });
                m_socket->read(end);
            } else {
                // Consumes exactly this request's bytes. Anything after them belongs to the next
                // request and is parsed on the next loop pass.
                m_socket->read(end);
                m_server->record(request);
            }

            const ScriptedResponse response = m_server->answer(request);
            // Only an explicit "Connection: close" closes the socket after the answer; otherwise
            // the connection is kept alive.
            const bool close = request.header("Connection").toLower() == "close";
            // The timer sends the answer, clears m_busy, and resumes parsing requests that arrived
            // meanwhile.
            if (response.delay.count() > 0) {
                m_busy = true;
                QPointer<Connection> self(this);
                QTimer::singleShot(response.delay, this, [self, response, close] {
                    if (!self)
                        return;
                    self->m_busy = false;
                    self->respond(response, close);
                    self->process();
                });
                return;
            }
            respond(response, close);
        }
    }

private:
    // Splits on LF and strips any CR, so heads with bare LF also parse. The start line must have
    // exactly three space-separated parts and an HTTP/1.x version. "GET /a?b=1 HTTP/1.1" gives
    // path "/a", query "b=1" and hasQuery true; "/a?" gives hasQuery true with an empty query. One
    // header line with no name before ':' rejects the whole request.
    static bool parseHead(const QByteArray &head, RecordedRequest &request)
    {
        const QList<QByteArray> lines = head.split('\n');
        if (lines.isEmpty())
            return false;
        const QList<QByteArray> start = lines.first().trimmed().split(' ');
        if (start.size() != 3 || !start[2].startsWith("HTTP/1."))
            return false;
        request.method = start[0];
        request.target = start[1];
        const qsizetype q = request.target.indexOf('?');
        request.hasQuery = q >= 0;
        request.path = q >= 0 ? request.target.left(q) : request.target;
        request.query = q >= 0 ? request.target.mid(q + 1) : QByteArray();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                return false;
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        return true;
    }

    // Builds the whole response in one buffer and writes it once. Content-Length is added from the
    // body size unless the scripted headers set it. The Connection header tells the client whether
    // the socket is about to close. Once the connection is closed this does nothing, which covers
    // timers that fire late.
    void respond(const ScriptedResponse &response, bool close)
    {
        if (!m_socket || m_closed)
            return;
        if (response.dropConnection) {
            m_socket->disconnectFromHost();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        for (const auto &h : response.headers)
            out += h.first + ": " + h.second + "\r\n";
        if (!hasHeaderIn(response.headers, "Content-Length"))
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        out += "\r\n";
        out += response.body;
        m_socket->write(out);
        if (close)
            m_socket->disconnectFromHost();
    }

    // Sends an empty-bodied error and closes. m_closed then stops process from parsing the rest of
    // the buffer.
    void fail(int status)
    {
        ScriptedResponse r;
        r.status = status;
        respond(r, true);
        m_closed = true;
    }

    FakeHttpServer *m_server;
    QTcpSocket *m_socket;
    bool m_busy = false;
    bool m_closed = false;
};

// Port 0 lets the system choose. A failure to listen aborts the run. A socket that already holds
// data gets a queued process call, so those bytes are parsed without waiting for another
// readyRead.
FakeHttpServer::FakeHttpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("FakeHttpServer: cannot listen on 127.0.0.1");
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            ++m_connectionsAccepted;
            auto *connection = new Connection(this, socket);
            if (socket->bytesAvailable() > 0)
                QTimer::singleShot(0, connection, &Connection::process);
        }
    });
}

FakeHttpServer::~FakeHttpServer() = default;

quint16 FakeHttpServer::port() const { return m_server->serverPort(); }

QUrl FakeHttpServer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port())); }

void FakeHttpServer::route(const QByteArray &method, const QByteArray &path, ScriptedResponse response)
{
    // insert replaces any earlier route for the same method and path, and the handler holds its
    // own copy of the response.
    m_routes.insert(routeKey(method, path), [response](const RecordedRequest &) { return response; });
}

void FakeHttpServer::route(const QByteArray &method, const QByteArray &path, Handler handler)
{
    m_routes.insert(routeKey(method, path), std::move(handler));
}

void FakeHttpServer::routeSequence(const QByteArray &method, const QByteArray &path, QList<ScriptedResponse> responses)
{
    // The list is shared so the handler's copies all consume the same queue. [A, B] answers A,
    // then B, B and so on. An empty list answers 404 with an empty body.
    auto queue = std::make_shared<QList<ScriptedResponse>>(std::move(responses));
    m_routes.insert(routeKey(method, path), [queue](const RecordedRequest &) {
        if (queue->isEmpty())
            return ScriptedResponse::raw(404, {});
        return queue->size() > 1 ? queue->takeFirst() : queue->first();
    });
}

void FakeHttpServer::removeRoute(const QByteArray &method, const QByteArray &path)
{
    m_routes.remove(routeKey(method, path));
}

void FakeHttpServer::setFallback(Handler handler) { m_fallback = std::move(handler); }

// Matches on the path without its query, so requests to "/a?x=1" and "/a" are both returned.
QList<RecordedRequest> FakeHttpServer::requestsTo(const QByteArray &method, const QByteArray &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : m_requests) {
        if (r.method == method && r.path == path)
            out.append(r);
    }
    return out;
}

std::optional<ScriptedResponse> FakeHttpServer::intercept(const RecordedRequest &) { return std::nullopt; }

// By default there is no interception and no takeover.
bool FakeHttpServer::takeOverConnection(QTcpSocket *, const RecordedRequest &) { return false; }

ScriptedResponse FakeHttpServer::answer(const RecordedRequest &request)
{
    if (auto early = intercept(request))
        return *early;
    const auto it = m_routes.constFind(routeKey(request.method, request.path));
    if (it != m_routes.constEnd())
        return (*it)(request);
    if (m_fallback)
        return m_fallback(request);
    // This default 404 carries a text body, unlike the empty-queue 404 of routeSequence.
    return ScriptedResponse::raw(404, "not found");
}

void FakeHttpServer::record(const RecordedRequest &request)
{
    // The request is appended before the signal, so a slot already finds it in requests().
    m_requests.append(request);
    Q_EMIT requestReceived(request);
}

} // namespace fakes
