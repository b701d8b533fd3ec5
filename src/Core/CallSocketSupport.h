#pragma once
// What the call backend's WebSocket clients (the AI call's event socket, the translated call's
// socket) share.
#include <QAbstractSocket>
#include <QString>

class QWebSocket;

// A socket failure in our own short words: Qt's error texts carry the whole address.
QString callSocketErrorText(QAbstractSocket::SocketError error);

// Closes a connection with 1001 (going away) and no reason, and lets the socket go once the peer
// has answered (or after a grace period), so that the close frame really goes out even when its
// owner is gone by then. A connection that never opened is dropped at once.
void closeAndReleaseCallSocket(QWebSocket *webSocket);
