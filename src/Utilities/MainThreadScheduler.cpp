/*
 * Implements the scheduler with one single-shot precise QTimer per pending action, kept in a hash
 * keyed by handle. A timeout or a cancel takes the timer out of the hash and deletes it later.
 * Destroying the scheduler deletes every timer still pending before it can fire.
 */
#include "Utilities/MainThreadScheduler.h"

#include <QHash>
#include <QObject>
#include <QTimer>

namespace {

class TimerScheduler final : public MainThreadScheduler {
public:
    ~TimerScheduler() override { qDeleteAll(m_timers); }

    Handle after(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        // Pre-incremented from 0, so the first handle is 1 and 0 is never issued.
        const Handle handle = ++m_lastHandle;
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // The timer is the connection's context, so deleting the timer also drops the connection.
        QObject::connect(timer, &QTimer::timeout, timer, [this, handle, action = std::move(action)] {
            // The timer goes first: the action may schedule or cancel others.
            if (QTimer *done = m_timers.take(handle))
                done->deleteLater();
            action();
        });
        m_timers.insert(handle, timer);
        timer->start(delay);
        return handle;
    }

    void cancel(Handle handle) override
    {
        if (QTimer *timer = m_timers.take(handle)) {
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    QHash<Handle, QTimer *> m_timers;
    Handle m_lastHandle = 0;
};

} // namespace

std::unique_ptr<MainThreadScheduler> MainThreadScheduler::createTimerBased()
{
    return std::make_unique<TimerScheduler>();
}
