#pragma once
#include "Models/SessionEndpointTypes.h"
#include "Models/TranscriptionMode.h"
#include "Models/UserPlan.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The process-wide temporary recognition key. A key is reused for 3,300 s after it arrived (the
// backend does not say how long it lives; 3,600 s is assumed, less a 300 s margin), and callers
// that come while a fetch is under way share that fetch. Main thread only.
class SonioxKeyCache : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds assumedLifetime{3600};
    static constexpr std::chrono::seconds safetyMargin{300};

    using Clock = std::function<QDateTime()>;
    using Fetch = std::function<QCoro::Task<SessionEndpoint::Response>(SessionEndpoint::Request)>;

    // The wall clock and POST "/session" unless a test gives its own.
    explicit SonioxKeyCache(QObject *parent = nullptr, Clock clock = {}, Fetch fetch = {});
    ~SonioxKeyCache() override;

    bool hasFreshKey() const;

    // The fresh key, the outcome of the fetch under way, or that of a new fetch with these
    // arguments. Throws the fetch's error (APIError, URLError, DecodingError …).
    QCoro::Task<QString> getKey(QString userId, UserPlan plan, TranscriptionMode mode,
                                std::optional<QString> email = std::nullopt, std::optional<QString> name = std::nullopt);
    // Starts a fetch when there is no fresh key and none under way; returns at once. A failure is
    // dropped.
    void prewarm(QString userId, UserPlan plan, TranscriptionMode mode, std::optional<QString> email = std::nullopt,
                 std::optional<QString> name = std::nullopt);
    // Forgets the key and lets go of the fetch under way: its callers still get its outcome, but
    // its key is not kept (it was asked for on behalf of the previous user).
    void invalidate();

private:
    struct Fetching;
    class FetchAwaiter;

    std::shared_ptr<Fetching> startFetch(SessionEndpoint::Request request);
    static QCoro::Task<> runFetch(QPointer<SonioxKeyCache> cache, std::shared_ptr<Fetching> fetching,
                                  Fetch fetch, SessionEndpoint::Request request);
    void finishFetch(const std::shared_ptr<Fetching> &fetching);

    Clock m_clock;
    Fetch m_fetch;
    std::optional<QString> m_cachedKey;
    std::optional<QDateTime> m_expiresAt;
    std::shared_ptr<Fetching> m_inFlight;
};
