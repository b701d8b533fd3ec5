#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>

// One HTTP exchange on the process's network session, awaited as a coroutine. Every backend
// client of this program sends through here, so that time-outs, the answer size limit and the
// mapping of transport failures are the same everywhere.
namespace HttpTransport {

using Header = QPair<QByteArray, QByteArray>;

struct Request {
    QByteArray method = "GET";
    QUrl url;
    // The only headers this program sets; the network stack adds its own standard ones.
    QList<Header> headers;
    // Sent only when `hasBody` (a POST without a body sends no Content-Type).
    QByteArray body;
    bool hasBody = false;
    std::chrono::milliseconds timeout{30000};
};

struct Response {
    int status = 0;
    QByteArray body;
    // The answer was longer than maxResponseBytes and was cut off: `body` is empty and must be
    // treated as unreadable.
    bool bodyTooLarge = false;
};

// Answers beyond this size are not read into memory.
inline constexpr qint64 maxResponseBytes = 16 * 1024 * 1024;

// Sends the request once and returns the HTTP answer, whatever its status. Throws URLError when
// no HTTP answer arrives (refused or dropped connection, time-out, unusable address). The time-out
// counts from the last sign of progress, like the platform's request time-out.
QCoro::Task<Response> send(Request request);

// Ends every request of this thread that is still running: each one's awaiting caller resumes
// with URLError "cancelled". Called on the way out, before the network session and the
// application object go: a reply deleted unfinished would leave its caller suspended for ever.
// Returns how many were running.
int abortRunningRequests();

// Lets the network thread finish with the requests that ended lately before the session goes.
// Qt hands a finished or aborted request's clean-up to its network thread as queued calls; a
// thread told to quit with them still queued never runs them, and what they would free (the
// request's connection, its thread-side objects) is lost. Waits up to `grace` on the event loop,
// and only when this thread sent a request since the last call.
void settleNetworkThread(std::chrono::milliseconds grace);

// Test seams: every time-out is multiplied by `scale` (1 restores it), and the observer sees each
// request as it is handed to the network (with its unscaled time-out).
void setTimeoutScaleForTesting(double scale);
void setRequestObserverForTesting(std::function<void(const Request &)> observer);

} // namespace HttpTransport
