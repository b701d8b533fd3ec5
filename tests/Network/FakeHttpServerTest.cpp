// The fake backends are relied on by many tests: check their wire handling with a raw socket.
#include "fakes/FakeHttpServer.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QTcpSocket>

namespace {

using fakes::ScriptedResponse;
using testing_support::waitUntil;

TEST(FakeHttpServerTest, KeepAliveChunkedBodiesAndDefault404)
{
    fakes::FakeHttpServer server;
    server.route("POST", "/echo", [](const fakes::RecordedRequest &r) { return ScriptedResponse::raw(201, r.body); });

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    // Two requests in one write on one connection: a Content-Length body, then a chunked one,
    // then a request no route knows.
    socket.write("POST /echo?a=%20b HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nX-Case: One\r\n\r\nhello"
                 "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"
                 "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray received;
    ASSERT_TRUE(waitUntil([&] {
        received += socket.readAll();
        return received.count("HTTP/1.1 ") == 3;
    }));
    EXPECT_TRUE(received.contains("HTTP/1.1 201 Created\r\n"));
    EXPECT_TRUE(received.contains("\r\n\r\nhello"));
    EXPECT_TRUE(received.contains("\r\n\r\nabcde"));
    EXPECT_TRUE(received.contains("HTTP/1.1 404 "));
    EXPECT_EQ(server.connectionCount(), 1);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].path, "/echo");
    EXPECT_EQ(requests[0].query, "a=%20b");
    EXPECT_EQ(requests[0].header("x-case"), "One");
    EXPECT_EQ(requests[1].body, "abcde");
    EXPECT_FALSE(requests[2].hasQuery);
    EXPECT_EQ(server.requestsTo("POST", "/echo").size(), 2);
}

} // namespace
