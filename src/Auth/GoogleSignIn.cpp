#include "Auth/GoogleSignIn.h"

#include "Utilities/DebugLog.h"
#include "Auth/GoogleSignInError.h"
#include "Models/DecodingError.h"
#include "Network/HttpTransport.h"
#include "Models/JsonReader.h"
#include "Network/URLError.h"
#include "Network/UrlBuilder.h"
#include "Platform/UrlOpener.h"
#include "Utilities/BuildSettings.h"
#include "Utilities/OneShot.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace GoogleSignIn {

namespace {

// Atomic so the test setter can change it; it is read once, when a wait arms its timer, so a
// change affects only later sign-ins.
std::atomic<qint64> listenTimeoutMs{120 * 1000};
// Upper bound on what is read from one connection; at this size the request is decided with
// whatever arrived.
constexpr int maxRequestBytes = 4096;
// A connection that sends nothing is closed after this long without deciding anything.
constexpr int silentConnectionMs = 10 * 1000;
constexpr int browserDelayMs = 100;

// URL-safe alphabet without padding: 32 bytes give 43 characters.
QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Fills count/4 32-bit words from the system generator, so only whole groups of four bytes get
// random data; both callers pass 32, which is 8 words.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), count / 4);
    return bytes;
}

// The token exchange must send the same redirect URI the browser was sent to, which is why
// AuthCode carries the port.
QString redirectFor(quint16 port) { return QStringLiteral("http://127.0.0.1:") + QString::number(port); }

struct AuthCode {
    quint16 port = 0;
    QString code;
};

// Reads one request from an accepted connection (up to the end of its first line, 4096 bytes, or
// the peer's close), answers it with the page its outcome deserves, closes, and reports it.
void serveConnection(QTcpSocket *socket, QString expectedState, std::function<void(const ParsedRequest &)> onHandled)
{
    // The socket is detached from the server, so closing and deleting the listener does not
    // destroy a connection still being answered; every path below deletes it itself.
    socket->setParent(nullptr);
    // Shared by the readyRead, disconnected and timer handlers; handled makes sure only one of
    // them decides the request.
    auto buffer = std::make_shared<QByteArray>();
    auto handled = std::make_shared<bool>(false);
    QPointer<QTcpSocket> guard(socket);

    auto handle = [guard, buffer, handled, expectedState, onHandled] {
        if (*handled || !guard)
            return;
        *handled = true;
        const ParsedRequest request = parseRequest(*buffer);
        // An empty or non-UTF-8 request gets no page: the connection is aborted, but it is still
        // reported, and accepts rejects it.
        if (!request.readable) {
            guard->abort();
            guard->deleteLater();
            onHandled(request);
            return;
        }
        const QByteArray &page = accepts(request, expectedState) ? successPage : failurePage;
        // report can be reached both from the disconnected signal and directly below; the flag
        // keeps onHandled to one call.
        auto reported = std::make_shared<bool>(false);
        auto report = [guard, reported, request, onHandled] {
            if (*reported)
                return;
            *reported = true;
            if (guard)
                guard->deleteLater();
            onHandled(request);
        };
        QObject::connect(guard, &QTcpSocket::disconnected, guard, report);
        guard->write(responseHead + page);
        guard->disconnectFromHost(); // writes what is pending, then closes
        // If the close finished at once, report runs here; if the disconnected signal already ran
        // it, the flag makes this call do nothing.
        if (guard && guard->state() == QAbstractSocket::UnconnectedState)
            report();
    };

    QObject::connect(socket, &QTcpSocket::readyRead, socket, [guard, buffer, handle] {
        if (!guard)
            return;
        // Reads only the room left, so the buffer never grows past maxRequestBytes.
        buffer->append(guard->read(maxRequestBytes - buffer->size()));
        if (buffer->size() >= maxRequestBytes || buffer->contains('\n'))
            handle();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [guard, buffer, handled, handle] {
        // A connection closed without a byte (a browser's speculative pre-connection) decides
        // nothing.
        if (*handled || !guard)
            return;
        if (buffer->isEmpty()) {
            *handled = true;
            guard->deleteLater();
            return;
        }
        handle();
    });
    // Parented to the socket, so the timer is dropped if the socket is deleted first.
    QTimer::singleShot(silentConnectionMs, socket, [guard, buffer, handled, handle] {
        if (*handled || !guard)
            return;
        if (buffer->isEmpty()) {
            *handled = true;
            guard->abort();
            guard->deleteLater();
            return;
        }
        handle();
    });
    // Bytes that arrived before the handlers were connected raise no new readyRead, so the signal
    // is replayed for them.
    if (socket->bytesAvailable() > 0)
        Q_EMIT socket->readyRead();
}

QCoro::Task<AuthCode> waitForAuthCode(QString state, QString codeChallenge)
{
    auto *server = new QTcpServer;
    // Port 0 lets the system choose a free port.
    if (!server->listen(QHostAddress(QHostAddress::LocalHost), 0)) {
        vlog(QStringLiteral("GoogleSignIn: the loopback listener could not start"));
        delete server;
        throw URLError(URLError::Code::unknown);
    }
    const quint16 port = server->serverPort();
    // Copied into each handler; they check isDone before acting, so only the first outcome stops
    // the listener and settles the wait.
    OneShot<AuthCode> done;
    QPointer<QTcpServer> guard(server);

    auto stop = [guard] {
        if (guard)
            guard->close();
    };

    QObject::connect(server, &QTcpServer::acceptError, server, [done, stop](QAbstractSocket::SocketError) mutable {
        if (done.fail(URLError(URLError::Code::unknown)))
            stop();
    });
    QObject::connect(server, &QTcpServer::newConnection, server, [guard, done, stop, state, port]() mutable {
        while (guard && guard->hasPendingConnections()) {
            QTcpSocket *socket = guard->nextPendingConnection();
            // Any decided request that accepts rejects, including a state mismatch or a missing
            // code, fails the sign-in; later connections are ignored.
            serveConnection(socket, state, [done, stop, state, port](const ParsedRequest &request) mutable {
                if (done.isDone())
                    return;
                stop();
                if (accepts(request, state)) {
                    done.complete(AuthCode{port, *request.code});
                    return;
                }
                if (request.code)
                    vlog(QStringLiteral("GoogleSignIn: the redirect's state did not match this sign-in"));
                done.fail(GoogleSignInError(GoogleSignInError::Case::noAuthorizationCode));
            });
        }
    });
    // The browser opens only if the listener is still open after the short delay.
    QTimer::singleShot(browserDelayMs, server, [guard, port, state, codeChallenge] {
        if (guard && guard->isListening())
            UrlOpener::shared().open(buildAuthURL(redirectFor(port), state, codeChallenge));
    });
    QTimer::singleShot(std::chrono::milliseconds(listenTimeoutMs.load()), server, [done, stop]() mutable {
        if (done.isDone())
            return;
        vlog(QStringLiteral("GoogleSignIn: no answer from the browser in time; listener closed"));
        stop();
        done.fail(GoogleSignInError(GoogleSignInError::Case::noAuthorizationCode));
    });

    // The outcome is captured so that the listener is closed and deleted on both success and
    // failure before the result or the exception leaves.
    std::exception_ptr failure;
    AuthCode result;
    try {
        result = co_await done.wait();
    } catch (...) {
        failure = std::current_exception();
    }
    if (guard) {
        guard->close();
        guard->deleteLater();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

template <typename Response>
Response decodeBody(const HttpTransport::Response &response)
{
    // The status is not examined: an error object fails as a body of the wrong shape.
    if (response.bodyTooLarge)
        throw DecodingError(QStringLiteral("the answer is too large"));
    return Response::fromJson(WireJson::parse(response.body));
}

} // namespace

// Every answered request gets status 200 and a closed connection; only the page differs.
const QByteArray responseHead = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n";

const QByteArray successPage = QByteArray(
    "<html>\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<title>Talwen \u00b7 Signed in</title>\n"
    "<style>\n"
    "  body { font-family: -apple-system, BlinkMacSystemFont, \"Segoe UI\", sans-serif;\n"
    "         text-align: center; padding: 60px 24px; color: #1f2937; }\n"
    "  h2 { color: #22c55e; margin-bottom: 8px; }\n"
    "  p { color: #4b5563; line-height: 1.6; }\n"
    "  a.button {\n"
    "    display: inline-block; margin-top: 24px;\n"
    "    padding: 12px 28px; border-radius: 8px;\n"
    "    background: #22c55e; color: white; font-weight: 600;\n"
    "    text-decoration: none; font-size: 14px;\n"
    "  }\n"
    "  a.button:hover { background: #16a34a; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<h2>\u2713 \u767b\u5f55\u6210\u529f\uff01</h2>\n"
    "<p>\u6b63\u5728\u81ea\u52a8\u8fd4\u56de Talwen\u2026<br>\u5982\u679c\u6ca1\u6709\u81ea\u52a8\u8df3\u8f6c\uff0c"
    "\u8bf7\u70b9\u51fb\u4e0b\u65b9\u6309\u94ae\u3002</p>\n"
    "<a class=\"button\" href=\"talwen://activate\">\u6253\u5f00 Talwen</a>\n"
    "<script>\n"
    "  // Auto-return: try the URL scheme right away. Browsers\n"
    "  // that block this silently degrade \u2014 the button above\n"
    "  // is the manual fallback.\n"
    "  window.location.href = \"talwen://activate\";\n"
    "</script>\n"
    "</body>\n"
    "</html>");

const QByteArray failurePage = QByteArray(
    "<html><body style=\"font-family:-apple-system;text-align:center;padding:60px;\">\n"
    "<h2 style=\"color:#dc2626;\">Sign in failed</h2>\n"
    "<p>Please try again from Talwen.</p>\n"
    "</body></html>");

void setListenTimeoutForTesting(std::chrono::milliseconds timeout) { listenTimeoutMs = timeout.count(); }

// access_token and token_type are read as required, the rest as optional.
TokenResponse TokenResponse::fromJson(const QJsonValue &json)
{
    const JsonReader r(json);
    TokenResponse out;
    out.accessToken = r.string(QStringLiteral("access_token"));
    out.refreshToken = r.optionalString(QStringLiteral("refresh_token"));
    out.idToken = r.optionalString(QStringLiteral("id_token"));
    out.tokenType = r.string(QStringLiteral("token_type"));
    out.expiresIn = r.optionalInteger(QStringLiteral("expires_in"));
    return out;
}

UserInfoResponse UserInfoResponse::fromJson(const QJsonValue &json)
{
    const JsonReader r(json);
    return {r.string(QStringLiteral("email")), r.optionalString(QStringLiteral("name"))};
}

// The challenge is the unpadded base64url of the verifier's SHA-256, matching the S256 method
// named in the authorization URL.
Pkce Pkce::generate()
{
    Pkce pkce;
    pkce.verifier = base64Url(randomBytes(32)); // 43 characters
    pkce.challenge = base64Url(QCryptographicHash::hash(pkce.verifier.toLatin1(), QCryptographicHash::Sha256));
    return pkce;
}

// Sent in the authorization URL and compared exactly by accepts against the redirect's state.
QString randomState() { return base64Url(randomBytes(32)); }

// access_type offline with prompt consent asks the provider for a refresh token; an invalid or
// hostless configured endpoint yields an empty URL.
QUrl buildAuthURL(const QString &redirectURI, const QString &state, const QString &codeChallenge)
{
    const QByteArray query = UrlBuilder::query({
        {QStringLiteral("client_id"), BuildSettings::googleClientId()},
        {QStringLiteral("redirect_uri"), redirectURI},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), QStringLiteral("openid email profile")},
        {QStringLiteral("access_type"), QStringLiteral("offline")},
        {QStringLiteral("prompt"), QStringLiteral("consent")},
        {QStringLiteral("state"), state},
        {QStringLiteral("code_challenge"), codeChallenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
    });
    const QUrl endpoint = BuildSettings::googleAuthUrl();
    if (!endpoint.isValid() || endpoint.host().isEmpty())
        return {};
    // Any query or fragment in the configured endpoint is replaced by the built query.
    return QUrl::fromEncoded(endpoint.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment) + '?' + query,
                             QUrl::StrictMode);
}

// Readable means non-empty and valid UTF-8; code and state are taken only from a line containing
// "GET /?". Example: "GET /?code=a%2Fb&state=xyz HTTP/1.1" gives code "a/b" and state "xyz".
ParsedRequest parseRequest(const QByteArray &bytes)
{
    ParsedRequest out;
    if (bytes.isEmpty())
        return out;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return out;
    out.readable = true;

    const qsizetype start = text.indexOf(QLatin1String("GET /?"));
    if (start < 0)
        return out;
    // 6 is the length of "GET /?"; the query runs to the next space or line end.
    const qsizetype from = start + 6;
    qsizetype end = from;
    while (end < text.size() && text.at(end) != QLatin1Char(' ') && text.at(end) != QLatin1Char('\n')
           && text.at(end) != QLatin1Char('\r'))
        ++end;
    const QString query = text.mid(from, end - from);
    // An empty query, or one that is not a strictly valid URL query, yields a readable request
    // with neither field.
    if (query.isEmpty() || !QUrl(QStringLiteral("http://localhost/?") + query, QUrl::StrictMode).isValid())
        return out;
    // The first item of a name decides; an item written without "=" has no value.
    bool seenCode = false;
    bool seenState = false;
    for (const QString &piece : query.split(QLatin1Char('&'))) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        // Names and values are percent-decoded. Example: "code&code=x" leaves code without a
        // value, because the first "code" item decides, so accepts rejects it.
        const QString name = QUrl::fromPercentEncoding((eq < 0 ? piece : piece.left(eq)).toUtf8());
        const std::optional<QString> value =
            eq < 0 ? std::nullopt : std::optional<QString>(QUrl::fromPercentEncoding(piece.mid(eq + 1).toUtf8()));
        if (name == QLatin1String("code") && !seenCode) {
            seenCode = true;
            out.code = value;
        } else if (name == QLatin1String("state") && !seenState) {
            seenState = true;
            out.state = value;
        }
    }
    return out;
}

// Requires a readable request with a code of any value, even empty, and a state equal to the
// expected one.
bool accepts(const ParsedRequest &request, const QString &expectedState)
{
    return request.readable && request.code.has_value() && request.state.has_value()
        && *request.state == expectedState;
}

// Sends the verifier whose hash went out as the challenge, with the redirect URI the browser used.
QByteArray tokenRequestBody(const QString &code, const QString &redirectURI, const QString &codeVerifier)
{
    const QList<QPair<QString, QString>> fields{
        {QStringLiteral("code"), code},
        {QStringLiteral("client_id"), BuildSettings::googleClientId()},
        {QStringLiteral("client_secret"), BuildSettings::googleClientSecret()},
        {QStringLiteral("redirect_uri"), redirectURI},
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code_verifier"), codeVerifier},
    };
    return UrlBuilder::query(fields);
}

QCoro::Task<TokenResponse> exchangeCodeForTokens(QString code, QString redirectURI, QString codeVerifier)
{
    HttpTransport::Request request;
    request.method = "POST";
    request.url = BuildSettings::googleTokenUrl();
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = tokenRequestBody(code, redirectURI, codeVerifier);
    request.hasBody = true;
    request.timeout = requestTimeout;
    const HttpTransport::Response response = co_await HttpTransport::send(std::move(request));
    co_return decodeBody<TokenResponse>(response);
}

QCoro::Task<UserInfoResponse> getUserInfo(QString accessToken)
{
    HttpTransport::Request request;
    request.method = "GET";
    request.url = BuildSettings::googleUserInfoUrl();
    request.headers = {{"Authorization", "Bearer " + accessToken.toUtf8()}};
    request.timeout = requestTimeout;
    const HttpTransport::Response response = co_await HttpTransport::send(std::move(request));
    co_return decodeBody<UserInfoResponse>(response);
}

// A token answer without an id token fails with tokenExchangeFailed; a missing refresh token is
// passed through as absent.
QCoro::Task<AuthResult> signIn()
{
    const QString state = randomState();
    const Pkce pkce = Pkce::generate();
    const AuthCode auth = co_await waitForAuthCode(state, pkce.challenge);
    const QString redirect = redirectFor(auth.port);
    const TokenResponse tokens = co_await exchangeCodeForTokens(auth.code, redirect, pkce.verifier);
    if (!tokens.idToken)
        throw GoogleSignInError(GoogleSignInError::Case::tokenExchangeFailed);
    const UserInfoResponse info = co_await getUserInfo(tokens.accessToken);
    co_return AuthResult{info.email, info.name, *tokens.idToken, tokens.accessToken, tokens.refreshToken};
}

} // namespace GoogleSignIn
