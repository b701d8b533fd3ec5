/*
 * Implements TimerSource with one heap QTimer per handle: after makes a single-shot timer, every
 * makes a repeating one, and destroying the handle cancels it.
 */
#include "Utilities/TimerSource.h"

#include <QTimer>

namespace {

class QtTimerHandle final : public TimerSource::Handle {
public:
    QtTimerHandle(std::chrono::nanoseconds delay, bool repeat, std::function<void()> callback)
        : m_timer(new QTimer)
    {
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(!repeat);
        // The delay is truncated to whole milliseconds, so 1.9 ms becomes 1 ms.
        m_timer->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(delay));
        // The timer is the connection's context, so the callback runs on the timer's thread and
        // the connection dies with the timer.
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(callback));
        m_timer->start();
    }
    ~QtTimerHandle() override
    {
        // The handle may be dropped from inside its own callback: stop now, delete later.
        m_timer->stop();
        m_timer->disconnect();
        // Deleting later means a QTimer that is still emitting timeout is not freed under itself.
        m_timer->deleteLater();
    }

private:
    QTimer *m_timer;
};

class QtTimerSource final : public TimerSource {
public:
    HandlePtr after(std::chrono::nanoseconds delay, std::function<void()> callback) override
    {
        return std::make_unique<QtTimerHandle>(delay, false, std::move(callback));
    }
    HandlePtr every(std::chrono::nanoseconds interval, std::function<void()> callback) override
    {
        return std::make_unique<QtTimerHandle>(interval, true, std::move(callback));
    }
};

} // namespace

std::shared_ptr<TimerSource> TimerSource::qt()
{
    return std::make_shared<QtTimerSource>();
}
