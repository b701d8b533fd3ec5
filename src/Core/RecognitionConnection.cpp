#include "Core/RecognitionConnection.h"

#include <QStringDecoder>
#include <QWebSocket>

QString describeSocketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("the service closed the connection");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("host not found");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("timed out");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("network error");
    case QAbstractSocket::SslHandshakeFailedError:
        return QStringLiteral("secure connection failed");
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QStringLiteral("proxy error");
    default:
        return QStringLiteral("socket error %1").arg(int(error));
    }
}

QString describeConnectionSetupFailure(std::optional<QAbstractSocket::SocketError> error, bool upgradeRequested)
{
    if (upgradeRequested)
        return QStringLiteral("bad server response (the WebSocket upgrade was turned down)");
    if (!error)
        return QStringLiteral("the connection closed before it opened");
    return describeSocketError(*error);
}

std::optional<QByteArray> utf8OfBinaryMessage(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text.toUtf8();
}

void closeRecognitionSocket(QWebSocket *socket)
{
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
    else
        socket->close(QWebSocketProtocol::CloseCodeNormal);
}
