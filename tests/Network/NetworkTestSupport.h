#pragma once
// Shared helpers of the backend client tests.
#include "Network/HttpTransport.h"
#include "Utilities/LocalizedError.h"
#include "fakes/FakeHttpServer.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QMap>

#include <mutex>
#include <stdexcept>
#include <typeinfo>

namespace network_testing {

// The headers our code set on a request: those the network stack adds by itself (host, length,
// connection and its standard accept/user-agent headers) are left out, so a test can check that
// nothing else was sent.
inline QMap<QByteArray, QByteArray> ownHeaders(const fakes::RecordedRequest &request)
{
    static const QList<QByteArray> stack{"host", "content-length", "connection", "user-agent", "accept-encoding",
                                         "accept-language"};
    QMap<QByteArray, QByteArray> out;
    for (const auto &[name, value] : request.headers) {
        if (!stack.contains(name.toLower()))
            out.insert(name.toLower(), value);
    }
    return out;
}

// Every request handed to the network while it lives, as our code built it.
class SentRequests {
public:
    SentRequests()
    {
        HttpTransport::setRequestObserverForTesting([this](const HttpTransport::Request &r) {
            std::lock_guard lock(m_mutex);
            m_requests.append(r);
        });
    }
    ~SentRequests() { HttpTransport::setRequestObserverForTesting({}); }
    QList<HttpTransport::Request> all() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    mutable std::mutex m_mutex;
    QList<HttpTransport::Request> m_requests;
};

// Shortens every time-out while it lives (0.01: 15 s becomes 150 ms).
class ScopedTimeoutScale {
public:
    explicit ScopedTimeoutScale(double scale) { HttpTransport::setTimeoutScaleForTesting(scale); }
    ~ScopedTimeoutScale() { HttpTransport::setTimeoutScaleForTesting(1.0); }
};

// Runs the task and returns the error of type E it fails with; any other outcome fails the test.
template <typename E, typename T>
E failureOf(QCoro::Task<T> task)
{
    try {
        testing_support::runSync(std::move(task));
    } catch (const E &e) {
        return e;
    } catch (const std::exception &e) {
        ADD_FAILURE() << "failed with another error: " << typeid(e).name() << ": " << e.what();
        throw std::runtime_error("unexpected error type");
    }
    ADD_FAILURE() << "the task succeeded";
    throw std::runtime_error("expected a failure");
}

// A user text or log line must never carry an address.
inline void expectNoAddress(const QString &text, quint16 port)
{
    EXPECT_FALSE(text.contains(QStringLiteral("127.0.0.1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("http"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::number(port))) << text.toStdString();
}

} // namespace network_testing
