// Every WebSocket of ours reads within a bound: an oversized message ends the connection early.
#include "Core/WebSocketLimits.h"

#include "fakes/HostileWebSocketPeer.h"
#include "support/DebugLogCapture.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QWebSocket>

using testing_support::DebugLogCapture;
using testing_support::waitUntil;

TEST(WebSocketLimits, AFrameDeclaringMoreThanTheBoundIsRefusedFromItsHeader)
{
    // The peer announces a gigabyte and would stream 64 MiB of it; a bounded reader stops at once.
    fakes::HostileWebSocketPeer peer(1024ull * 1024 * 1024, 64 * 1024 * 1024);
    DebugLogCapture log;
    QWebSocket socket;
    WebSocketLimits::apply(&socket, QStringLiteral("Probe"));
    EXPECT_EQ(socket.maxAllowedIncomingMessageSize(), quint64(1024 * 1024));
    EXPECT_EQ(socket.maxAllowedIncomingFrameSize(), quint64(1024 * 1024));
    bool disconnected = false;
    QObject::connect(&socket, &QWebSocket::disconnected, [&] { disconnected = true; });
    socket.open(peer.url());

    ASSERT_TRUE(waitUntil([&] { return disconnected && peer.connectionEnded(); }));
    EXPECT_EQ(peer.upgrades(), 1);
    EXPECT_EQ(socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    EXPECT_LT(peer.payloadBytesSent(), 4 * 1024 * 1024);
    EXPECT_EQ(log.matching(QStringLiteral("Probe message larger than 1048576 bytes: connection closed")).size(), 1);
}
