#pragma once
#include "Models/QuotaBucket.h"
#include "Network/QuotaEndpoint.h"
#include "Utilities/TimerSource.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// Re-checks the server's quota every 300 s while a recording runs and calls back once the
// recording's projected use passes the bucket's limit plus its bonus plus a two-minute margin.
// Works in the server's units: the bucket and the bonus are minutes.
//
// The owner stops it by cancelling `task` and setting it to absent. The loop runs on the owner's
// thread between awaits (the quota request itself is asynchronous) and holds the watchdog weakly;
// a watchdog that is destroyed cancels its loop.
class QuotaWatchdog : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds period{300};
    static constexpr double marginMinutes = 2.0;

    using QuotaFetch = std::function<QCoro::Task<QuotaEndpoint::Response>(QString userId)>;
    using WallClock = std::function<QDateTime()>;
    using OnExhausted = std::function<QCoro::Task<>()>;

    // The running check loop, as the owner holds it.
    class PollingTask {
    public:
        void cancel() { m_stop->request_stop(); }
        bool isCancelled() const { return m_stop->stop_requested(); }
        bool isFinished() const { return *m_finished; }

    private:
        friend class QuotaWatchdog;
        std::shared_ptr<std::stop_source> m_stop = std::make_shared<std::stop_source>();
        std::shared_ptr<bool> m_finished = std::make_shared<bool>(false);
    };

    // Qt timers, the wall clock and GET "quota" unless a test gives its own.
    explicit QuotaWatchdog(QObject *parent = nullptr, std::shared_ptr<TimerSource> timers = {}, WallClock now = {},
                           QuotaFetch fetch = {});
    ~QuotaWatchdog() override;

    // Replaces a running loop with a new one; the first check comes one period from now.
    void startMonitoring(QString userId, QuotaBucket bucket, double multiplier, QDateTime recordingStartTime,
                         OnExhausted onExhausted);

    std::optional<PollingTask> task;

private:
    struct Seams {
        std::shared_ptr<TimerSource> timers;
        WallClock now;
        QuotaFetch fetch;
    };

    static QCoro::Task<> poll(QPointer<QuotaWatchdog> watchdog, std::shared_ptr<const Seams> seams,
                              PollingTask handle, QString userId, QuotaBucket bucket, double multiplier,
                              QDateTime recordingStartTime, OnExhausted onExhausted);
    static QCoro::Task<bool> shouldStop(std::shared_ptr<const Seams> seams, QString userId, QuotaBucket bucket,
                                        double multiplier, QDateTime recordingStartTime);

    std::shared_ptr<const Seams> m_seams;
};
