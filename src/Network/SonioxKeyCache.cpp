#include "Network/SonioxKeyCache.h"

#include "Network/SessionEndpoint.h"

#include <QCoreApplication>
#include <QPointer>

#include <coroutine>
#include <exception>
#include <vector>

// One fetch of a key, shared by every caller that waits for it.
struct SonioxKeyCache::Fetching {
    bool done = false;
    bool cancelled = false; // let go of by invalidate(): its key is not stored
    std::optional<QString> key;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
};

// Not an aggregate: g++ 12 mishandles aggregate temporaries in co_await.
class SonioxKeyCache::FetchAwaiter {
public:
    explicit FetchAwaiter(std::shared_ptr<Fetching> fetching)
        : m_fetching(std::move(fetching))
    {
    }
    bool await_ready() const { return m_fetching->done; }
    void await_suspend(std::coroutine_handle<> handle) { m_fetching->waiters.push_back(handle); }
    QString await_resume() const
    {
        if (m_fetching->error)
            std::rethrow_exception(m_fetching->error);
        return *m_fetching->key;
    }

private:
    std::shared_ptr<Fetching> m_fetching;
};

SonioxKeyCache::SonioxKeyCache(QObject *parent, Clock clock, Fetch fetch)
    : QObject(parent)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_fetch(fetch ? std::move(fetch) : Fetch([](SessionEndpoint::Request request) {
        return SessionEndpoint::send(std::move(request));
    }))
{
}

SonioxKeyCache::~SonioxKeyCache() = default;

bool SonioxKeyCache::hasFreshKey() const
{
    return m_cachedKey && m_expiresAt && m_clock() < m_expiresAt->addSecs(-safetyMargin.count());
}

QCoro::Task<QString> SonioxKeyCache::getKey(QString userId, UserPlan plan, TranscriptionMode mode,
                                            std::optional<QString> email, std::optional<QString> name)
{
    if (hasFreshKey()) {
        const QString key = *m_cachedKey; // co_return would move out of the cached member itself
        co_return key;
    }
    std::shared_ptr<Fetching> fetching = m_inFlight;
    if (!fetching)
        fetching = startFetch({std::move(userId), UserPlans::rawValue(plan), TranscriptionModes::rawValue(mode),
                               std::move(email), std::move(name)});
    FetchAwaiter awaiter(fetching);
    co_return co_await awaiter;
}

void SonioxKeyCache::prewarm(QString userId, UserPlan plan, TranscriptionMode mode, std::optional<QString> email,
                             std::optional<QString> name)
{
    if (hasFreshKey() || m_inFlight)
        return;
    startFetch({std::move(userId), UserPlans::rawValue(plan), TranscriptionModes::rawValue(mode), std::move(email),
                std::move(name)});
}

void SonioxKeyCache::invalidate()
{
    m_cachedKey.reset();
    m_expiresAt.reset();
    if (m_inFlight) {
        m_inFlight->cancelled = true;
        m_inFlight.reset();
    }
}

std::shared_ptr<SonioxKeyCache::Fetching> SonioxKeyCache::startFetch(SessionEndpoint::Request request)
{
    auto fetching = std::make_shared<Fetching>();
    m_inFlight = fetching;
    runFetch(QPointer<SonioxKeyCache>(this), fetching, m_fetch, std::move(request)); // runs on by itself
    return fetching;
}

QCoro::Task<> SonioxKeyCache::runFetch(QPointer<SonioxKeyCache> cache, std::shared_ptr<Fetching> fetching, Fetch fetch,
                                       SessionEndpoint::Request request)
{
    try {
        const SessionEndpoint::Response response = co_await fetch(std::move(request));
        fetching->key = response.key;
    } catch (...) {
        fetching->error = std::current_exception();
    }
    fetching->done = true;
    // The cache holds on to nothing of a fetch it has let go of, and a fetch does not keep a
    // released cache alive: its outcome then only reaches the callers waiting for it.
    if (cache)
        cache->finishFetch(fetching);
    for (std::coroutine_handle<> waiter : std::exchange(fetching->waiters, {}))
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

void SonioxKeyCache::finishFetch(const std::shared_ptr<Fetching> &fetching)
{
    if (m_inFlight == fetching)
        m_inFlight.reset();
    if (fetching->cancelled || !fetching->key)
        return;
    m_cachedKey = fetching->key;
    m_expiresAt = m_clock().addSecs(assumedLifetime.count());
}
