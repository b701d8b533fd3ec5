#pragma once
// What the call backend's WebSocket clients (the AI call's event socket, the translated call's
// socket) share.
#include <QAbstractSocket>
#include <QObject>
#include <QString>

class QWebSocket;

// A socket failure in our own short words: Qt's error texts carry the whole address.
QString callSocketErrorText(QAbstractSocket::SocketError error);

// Closes a connection with 1001 (going away) and no reason, and lets the socket go once the peer
// has answered (or after a grace period), so that the close frame really goes out even when its
// owner is gone by then. A connection that never opened is dropped at once.
void closeAndReleaseCallSocket(QWebSocket *webSocket);

// Closes a connection at once, without waiting for the peer: the close frame (1001) is sent if it
// can be, and nothing more is read. A peer that sends without pause cannot hold it open.
void dropCallSocket(QWebSocket *webSocket);

// The application's quit: from the moment it starts, the outbound calls' event sockets read
// nothing more, so that a backend flooding one of them cannot keep the event loop (and the quit's
// time limit) busy. They hear it through `readingStopped`; one made afterwards does not open.
class CallSocketReading final : public QObject {
    Q_OBJECT
public:
    static CallSocketReading &shared();
    // Once; for the rest of the process.
    void stop();
    bool stopped() const { return m_stopped; }
    // Tests that quit more than once in one process start again.
    void resumeForTesting() { m_stopped = false; }

Q_SIGNALS:
    void readingStopped();

private:
    bool m_stopped = false;
};
