#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 with a system-chosen port, playing an outside party in
// tests. It records every request it receives (method, raw path and query, headers, body) and
// answers each from a route (method + path), a fallback handler, or 404. An answer can be
// delayed, or the connection dropped without one. Keep-alive, Content-Length and chunked bodies,
// and any number of concurrent connections are handled.
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace fakes {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // the request-target as sent: path and query, still encoded
    QByteArray path;   // up to "?", still encoded
    QByteArray query;  // after "?", still encoded; empty when there is none
    bool hasQuery = false;
    HeaderList headers; // in the order received, names as sent
    QByteArray body;

    // Header lookup ignores the letter case of the name.
    bool hasHeader(const QByteArray &name) const;
    QByteArray header(const QByteArray &name) const;
    // The body as a JSON object; an empty object when it is not one.
    QJsonObject json() const;
};

struct ScriptedResponse {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};
    bool dropConnection = false; // close the connection instead of answering

    static ScriptedResponse json(int status, const QJsonValue &value);
    static ScriptedResponse raw(int status, QByteArray body, QByteArray contentType = "text/plain");
    static ScriptedResponse dropped();
    ScriptedResponse after(std::chrono::milliseconds wait) const;
};

class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest &)>;

    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    quint16 port() const;
    QUrl baseUrl() const; // "http://127.0.0.1:<port>"

    // A route answers every request with this method and exact (encoded) path.
    void route(const QByteArray &method, const QByteArray &path, ScriptedResponse response);
    void route(const QByteArray &method, const QByteArray &path, Handler handler);
    // Answers in turn; the last one repeats.
    void routeSequence(const QByteArray &method, const QByteArray &path, QList<ScriptedResponse> responses);
    void removeRoute(const QByteArray &method, const QByteArray &path);
    // Answers requests no route matches (404 without one).
    void setFallback(Handler handler);

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QByteArray &path) const;
    void clearRequests() { m_requests.clear(); }
    int connectionCount() const { return m_connectionsAccepted; }

Q_SIGNALS:
    void requestReceived(const fakes::RecordedRequest &request);

protected:
    // Sees each request before the routes; an answer here wins (e.g. a credential check).
    virtual std::optional<ScriptedResponse> intercept(const RecordedRequest &request);
    // Sees the head of a request that asks for a protocol upgrade, its bytes still unread in the
    // socket. Returning true hands the socket over (e.g. to a QWebSocketServer).
    virtual bool takeOverConnection(QTcpSocket *socket, const RecordedRequest &head);

private:
    class Connection;
    friend class Connection;

    ScriptedResponse answer(const RecordedRequest &request);
    void record(const RecordedRequest &request);

    QTcpServer *m_server = nullptr;
    QHash<QByteArray, Handler> m_routes;
    Handler m_fallback;
    QList<RecordedRequest> m_requests;
    int m_connectionsAccepted = 0;
};

} // namespace fakes
