/*
 * Polls the quota service once per period while a recording runs, and fires a callback once the
 * projected use crosses the bucket's cap. startMonitoring cancels any earlier loop and launches
 * poll, which holds the watchdog only weakly. The timers, clock and fetch sit in a shared Seams
 * object, so they outlive the watchdog if the loop does. shouldStop does one fetch and the
 * arithmetic.
 */
#include "Core/QuotaWatchdog.h"

#include "Utilities/DebugLog.h"
#include "Utilities/TimerSleep.h"

#include <QPointer>

#include <charconv>

namespace {

// "%.1f" as the C library rounds it (65.25 gives 65.2), whatever the process locale says.
QString oneDecimal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer, result.ec == std::errc() ? result.ptr - buffer : 0);
}

} // namespace

QuotaWatchdog::QuotaWatchdog(QObject *parent, std::shared_ptr<TimerSource> timers, WallClock now, QuotaFetch fetch)
    : QObject(parent)
{
    auto seams = std::make_shared<Seams>();
    seams->timers = timers ? std::move(timers) : TimerSource::qt();
    seams->now = now ? std::move(now) : WallClock([] { return QDateTime::currentDateTimeUtc(); });
    seams->fetch = fetch ? std::move(fetch) : QuotaFetch([](QString userId) {
        return QuotaEndpoint::fetch(std::move(userId), std::nullopt, std::nullopt);
    });
    m_seams = std::move(seams);
}

QuotaWatchdog::~QuotaWatchdog()
{
    if (task)
        task->cancel();
}

void QuotaWatchdog::startMonitoring(QString userId, QuotaBucket bucket, double multiplier,
                                    QDateTime recordingStartTime, OnExhausted onExhausted)
{
    if (task)
        task->cancel();
    task.emplace();
    poll(QPointer<QuotaWatchdog>(this), m_seams, *task, std::move(userId), bucket, multiplier,
         std::move(recordingStartTime), std::move(onExhausted)); // runs on by itself
}

QCoro::Task<> QuotaWatchdog::poll(QPointer<QuotaWatchdog> watchdog, std::shared_ptr<const Seams> seams,
                                  PollingTask handle, QString userId, QuotaBucket bucket, double multiplier,
                                  QDateTime recordingStartTime, OnExhausted onExhausted)
{
    // The handle is a copy, but its stop source and finished flag are shared pointers. So cancel()
    // on the owner's copy reaches this token, and the owner sees the flag set when the loop ends.
    const std::stop_token stop = handle.m_stop->get_token();
    for (;;) {
        {
            TimerSleep sleep(seams->timers, period, stop);
            co_await sleep; // a stop cuts it short; the check below ends the loop
        }
        if (stop.stop_requested())
            break;
        // With the watchdog gone, the check is skipped, but the loop keeps sleeping until a stop
        // is requested.
        if (!watchdog)
            continue;
        const bool exhausted = co_await shouldStop(seams, userId, bucket, multiplier, recordingStartTime);
        if (exhausted) {
            if (onExhausted)
                co_await onExhausted();
            // The callback runs at most once: the loop ends after it whether or not the owner
            // cancelled.
            break;
        }
    }
    *handle.m_finished = true;
}

QCoro::Task<bool> QuotaWatchdog::shouldStop(std::shared_ptr<const Seams> seams, QString userId, QuotaBucket bucket,
                                            double multiplier, QDateTime recordingStartTime)
{
    std::optional<QuotaEndpoint::Response> answer;
    try {
        answer = co_await seams->fetch(std::move(userId));
    } catch (const std::exception &error) {
        vlog(QStringLiteral("QuotaWatchdog: poll failed — ") + QString::fromUtf8(error.what())
             + QStringLiteral(". Retrying next cycle."));
        co_return false;
    }

    // No balance, no entry for this bucket, or a negative limit all read as not exhausted.
    if (!answer->quotaBalance)
        co_return false;
    const bool voice = bucket == QuotaBucket::voice;
    const std::optional<WireQuotaBucket> &wire = voice ? answer->quotaBalance->voice : answer->quotaBalance->meeting;
    if (!wire || wire->limitSeconds < 0)
        co_return false;
    std::optional<std::int64_t> bonus;
    if (answer->bonusMinutes)
        bonus = voice ? answer->bonusMinutes->voice : answer->bonusMinutes->meeting;

    const double elapsedSeconds = double(recordingStartTime.msecsTo(seams->now())) / 1000.0;
    // Worked example: used 50, with 600 s recorded at multiplier 1.5, gives 50 + 10 × 1.5 = 65. A
    // limit of 60 with bonus 3 gives a cap of 63, and 65 is not above 63 + 2, so the recording
    // goes on. One more minute (66.5) would end it.
    const double projected = wire->usedSeconds + elapsedSeconds / 60.0 * multiplier;
    const double cap = wire->limitSeconds + double(bonus.value_or(0));
    if (projected > cap + marginMinutes) {
        vlog(QStringLiteral("QuotaWatchdog: ") + QuotaBuckets::rawValue(bucket) + QStringLiteral(" cap hit — projected ")
             + oneDecimal(projected) + QStringLiteral(" min > ") + oneDecimal(cap) + QStringLiteral(" min + ")
             + oneDecimal(marginMinutes) + QStringLiteral(" margin"));
        co_return true;
    }
    co_return false;
}
