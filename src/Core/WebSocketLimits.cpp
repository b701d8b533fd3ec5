#include "Core/WebSocketLimits.h"

#include "Utilities/DebugLog.h"

#include <QWebSocket>

namespace WebSocketLimits {

void apply(QWebSocket *socket, const QString &logName)
{
    socket->setMaxAllowedIncomingMessageSize(quint64(maxIncomingMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(maxIncomingFrameBytes));
    // Qt closes the connection itself with "too much data" and tells nothing more than the code;
    // the declared size of the refused frame is not available, so the line gives the bound.
    QObject::connect(socket, &QWebSocket::disconnected, socket, [socket, logName] {
        if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            vlog(logName + QStringLiteral(" message larger than %1 bytes: connection closed").arg(maxIncomingMessageBytes));
    });
}

} // namespace WebSocketLimits
