#pragma once
#include <QString>
#include <QtGlobal>

class QWebSocket;

// The bounds every WebSocket of this program reads within. Qt takes messages of up to 2 GiB by
// default; no peer of ours sends anything near a megabyte (a token list, a call event), so a larger
// message is a broken or hostile peer. It ends the connection (Qt closes it with code 1009), which
// the owner sees as it sees any dropped connection.
namespace WebSocketLimits {

inline constexpr qint64 maxIncomingMessageBytes = 1024 * 1024;
// A message may arrive in several frames; no single frame may exceed the whole message's bound,
// and an oversized one is refused from its header, before its payload is read.
inline constexpr qint64 maxIncomingFrameBytes = maxIncomingMessageBytes;

// Sets the bounds on a socket (before it opens) and logs one line, prefixed with `logName`, when
// an oversized message ends its connection.
void apply(QWebSocket *socket, const QString &logName);

} // namespace WebSocketLimits
