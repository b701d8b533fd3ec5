/*
 * Turns Qt socket errors into short descriptions, closes call WebSockets in one of two ways (a
 * graceful close that waits for the peer, or an immediate drop), and keeps a process-wide flag
 * that call sockets consult at quit. Both close helpers end by scheduling the socket's deletion,
 * so callers must not touch the pointer afterwards.
 */
#include "Core/CallSocketSupport.h"

#include "Network/URLError.h"

#include <QTimer>
#include <QWebSocket>

#include <chrono>

namespace {
// How long closeAndReleaseCallSocket waits for the peer's answer to the close frame before it
// aborts the socket anyway.
constexpr auto kCloseGrace = std::chrono::seconds(5);
}

QString callSocketErrorText(QAbstractSocket::SocketError error)
{
    // Any error not listed here, such as a proxy failure, falls through to the unknown description
    // below.
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return URLError(URLError::Code::cannotConnectToHost).errorDescription();
    case QAbstractSocket::HostNotFoundError:
        return URLError(URLError::Code::cannotFindHost).errorDescription();
    case QAbstractSocket::SocketTimeoutError:
        return URLError(URLError::Code::timedOut).errorDescription();
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::NetworkError:
        return URLError(URLError::Code::networkConnectionLost).errorDescription();
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return URLError(URLError::Code::secureConnectionFailed).errorDescription();
    default:
        break;
    }
    return URLError(URLError::Code::unknown).errorDescription();
}

void closeAndReleaseCallSocket(QWebSocket *webSocket)
{
    // Close frames can only be exchanged on an open connection; a socket that is still connecting
    // or already unconnected is aborted and released at once below.
    if (webSocket->state() == QAbstractSocket::ConnectedState) {
        QObject::connect(webSocket, &QWebSocket::disconnected, webSocket, &QObject::deleteLater);
        // The socket is the timer's context object, so if the disconnected signal has already
        // deleted it, this lambda never runs.
        QTimer::singleShot(kCloseGrace, webSocket, [webSocket] {
            webSocket->abort();
            webSocket->deleteLater();
        });
        webSocket->close(QWebSocketProtocol::CloseCodeGoingAway);
        // Out to the peer now, not at the next turn of an event loop that may be ending.
        webSocket->flush();
        return;
    }
    webSocket->abort();
    webSocket->deleteLater();
}

// Unlike closeAndReleaseCallSocket, abort follows the flush directly, so the peer's answer is
// never awaited and no further frame is read.
void dropCallSocket(QWebSocket *webSocket)
{
    if (webSocket->state() == QAbstractSocket::ConnectedState) {
        webSocket->close(QWebSocketProtocol::CloseCodeGoingAway);
        webSocket->flush();
    }
    webSocket->abort();
    webSocket->deleteLater();
}

CallSocketReading &CallSocketReading::shared()
{
    // Allocated on first use and not deleted here, so the reference stays valid for the rest of
    // the process.
    static CallSocketReading *reading = new CallSocketReading;
    return *reading;
}

void CallSocketReading::stop()
{
    // A second call emits nothing, so readingStopped fires at most once until resumeForTesting
    // clears the flag.
    if (m_stopped)
        return;
    m_stopped = true;
    Q_EMIT readingStopped();
}
