#pragma once
// What the voice-typing and meeting recognition connections share.
#include <QAbstractSocket>
#include <QByteArray>
#include <QString>

class QWebSocket;

#include <optional>

// Why a recognition connection failed, in our own words: Qt's error texts may carry the address,
// and with it the temporary key.
QString describeSocketError(QAbstractSocket::SocketError error);
// The same for a connection that never opened: a turned-down upgrade (the request went out over a
// standing TCP connection) is told apart from a socket failure.
QString describeConnectionSetupFailure(std::optional<QAbstractSocket::SocketError> error, bool upgradeRequested);

// The UTF-8 bytes of a binary message, or nothing when it is not valid UTF-8 (the service's text
// messages sometimes arrive as binary frames).
std::optional<QByteArray> utf8OfBinaryMessage(const QByteArray &bytes);

// Lets go of a connection: closed normally (code 1000) when it got anywhere, otherwise deleted.
void closeRecognitionSocket(QWebSocket *socket);
