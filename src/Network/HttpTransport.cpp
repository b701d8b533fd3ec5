#include "Network/HttpTransport.h"

#include "Network/URLError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <QCoroNetworkReply>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace HttpTransport {

namespace {

std::atomic<double> timeoutScale{1.0};
std::mutex observerMutex;
std::function<void(const Request &)> requestObserver;

thread_local QPointer<QNetworkAccessManager> manager;
thread_local bool sentSinceSettled = false;

// One network session per thread, like the platform's shared session; it lives as long as the
// thread (on the main thread: as long as the application object).
QNetworkAccessManager *sessionForThisThread()
{
    if (!manager) {
        auto *nam = new QNetworkAccessManager;
        QThread *thread = QThread::currentThread();
        if (QCoreApplication::instance() && thread == QCoreApplication::instance()->thread())
            nam->setParent(QCoreApplication::instance());
        else
            QObject::connect(thread, &QThread::finished, nam, &QObject::deleteLater);
        // A redirect may only stay on the same origin: a request body or bearer token is never
        // carried to another host.
        nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        manager = nam;
    }
    return manager;
}

URLError::Code codeFor(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return URLError::Code::cannotConnectToHost;
    case QNetworkReply::HostNotFoundError:
        return URLError::Code::cannotFindHost;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return URLError::Code::networkConnectionLost;
    case QNetworkReply::TimeoutError:
        return URLError::Code::timedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return URLError::Code::secureConnectionFailed;
    case QNetworkReply::OperationCanceledError:
        return URLError::Code::cancelled;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return URLError::Code::badURL;
    case QNetworkReply::ProtocolFailure:
        return URLError::Code::badServerResponse;
    default:
        return URLError::Code::unknown;
    }
}

std::chrono::milliseconds scaled(std::chrono::milliseconds timeout)
{
    const double ms = double(timeout.count()) * timeoutScale.load();
    return std::chrono::milliseconds(std::max<qint64>(1, qint64(ms)));
}

} // namespace

int abortRunningRequests()
{
    int aborted = 0;
    // Aborting resumes the awaiting coroutine at once, and that may start another request: look
    // again, a few rounds at most, so that a caller that retries for ever cannot hold the exit.
    for (int round = 0; round < 8 && manager; ++round) {
        QList<QPointer<QNetworkReply>> running;
        for (QNetworkReply *reply : manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly)) {
            if (reply->isRunning())
                running.append(reply);
        }
        if (running.isEmpty())
            break;
        for (const QPointer<QNetworkReply> &reply : running) {
            if (reply && reply->isRunning()) {
                reply->abort();
                ++aborted;
            }
        }
    }
    return aborted;
}

void settleNetworkThread(std::chrono::milliseconds grace)
{
    if (!std::exchange(sentSinceSettled, false) || !manager)
        return;
    QEventLoop loop;
    QTimer::singleShot(grace, &loop, &QEventLoop::quit);
    loop.exec();
}

void setTimeoutScaleForTesting(double scale) { timeoutScale.store(scale > 0 ? scale : 1.0); }

void setRequestObserverForTesting(std::function<void(const Request &)> observer)
{
    std::lock_guard lock(observerMutex);
    requestObserver = std::move(observer);
}

QCoro::Task<Response> send(Request request)
{
    if (!request.url.isValid() || request.url.isRelative() || request.url.host().isEmpty())
        throw URLError(URLError::Code::badURL);

    {
        std::lock_guard lock(observerMutex);
        if (requestObserver)
            requestObserver(request);
    }

    QNetworkRequest qreq(request.url);
    for (const Header &h : request.headers)
        qreq.setRawHeader(h.first, h.second);

    QNetworkAccessManager *nam = sessionForThisThread();
    sentSinceSettled = true;
    QNetworkReply *raw = nullptr;
    if (request.method == "GET" && !request.hasBody)
        raw = nam->get(qreq);
    else if (request.method == "POST")
        raw = nam->post(qreq, request.hasBody ? request.body : QByteArray());
    else if (request.method == "PUT")
        raw = nam->put(qreq, request.hasBody ? request.body : QByteArray());
    else
        raw = nam->sendCustomRequest(qreq, request.method, request.hasBody ? request.body : QByteArray());
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(raw, [](QNetworkReply *r) { r->deleteLater(); });

    // Aborting is the only safe way to end an awaited reply early: it still emits finished().
    struct Watch {
        bool timedOut = false;
        bool tooLarge = false;
    };
    auto watch = std::make_shared<Watch>();
    QPointer<QNetworkReply> guard(raw);
    auto *timer = new QTimer(raw);
    timer->setSingleShot(true);
    timer->setInterval(scaled(request.timeout));
    QObject::connect(timer, &QTimer::timeout, raw, [guard, watch] {
        if (guard && guard->isRunning()) {
            watch->timedOut = true;
            guard->abort();
        }
    });
    auto progress = [timer] { timer->start(); };
    QObject::connect(raw, &QNetworkReply::uploadProgress, timer, progress);
    // An answer announced or arriving beyond the limit is cut off. Loopback answers may arrive
    // whole before any progress is reported; the size is checked once more at the end.
    auto refuseIfTooLarge = [guard, watch](qint64 size) {
        if (size > maxResponseBytes && guard) {
            watch->tooLarge = true;
            if (guard->isRunning())
                guard->abort();
        }
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [guard, refuseIfTooLarge] {
        if (guard)
            refuseIfTooLarge(guard->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [timer, refuseIfTooLarge](qint64 received, qint64) {
        timer->start();
        refuseIfTooLarge(received);
    });
    timer->start();

    co_await raw;

    const QVariant statusAttr = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (raw->bytesAvailable() > maxResponseBytes)
        watch->tooLarge = true;
    if (watch->tooLarge && statusAttr.isValid()) {
        Response r;
        r.status = statusAttr.toInt();
        r.bodyTooLarge = true;
        co_return r;
    }
    if (watch->timedOut)
        throw URLError(URLError::Code::timedOut);
    // No status: nothing usable came back. A status with a connection-level error (codes below
    // 100) is an answer cut off mid-body. Errors of HTTP statuses (4xx, 5xx) are answers.
    const QNetworkReply::NetworkError error = raw->error();
    if (!statusAttr.isValid() || (error > QNetworkReply::NoError && error < 100))
        throw URLError(codeFor(error));

    Response r;
    r.status = statusAttr.toInt();
    r.body = raw->readAll();
    co_return r;
}

} // namespace HttpTransport
