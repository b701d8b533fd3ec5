#include "Utilities/CancellableSleep.h"

#include <QCoreApplication>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>

namespace {

// Everything the timer and the stop callback point at lives on the heap, so the awaiter itself
// can be moved (g++ 12 moves awaiters passed through QCoro's await_transform).
struct SleepState {
    struct Wake {
        SleepState *state;
        void operator()() const
        { // runs in the thread calling request_stop(): only post
            QMetaObject::invokeMethod(
                state->timer, [s = state] { s->finish(SleepResult::Cancelled); }, Qt::QueuedConnection);
        }
    };

    ~SleepState() { teardown(); }

    void start(std::chrono::milliseconds duration, const std::stop_token &token, std::coroutine_handle<> h)
    {
        handle = h;
        timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this] { finish(SleepResult::Elapsed); });
        timer->start(duration);
        callback.emplace(token, Wake{this}); // fires at once if already stopped
    }

    void teardown()
    {
        callback.reset(); // waits for a Wake running in another thread; none runs afterwards
        if (timer) {
            timer->stop();
            QCoreApplication::removePostedEvents(timer, QEvent::MetaCall);
            timer->deleteLater(); // we may be inside its timeout() emission
            timer = nullptr;
        }
    }

    void finish(SleepResult r)
    {
        if (!timer)
            return;
        result = r;
        teardown();
        handle.resume(); // may destroy *this: nothing after this line
    }

    std::coroutine_handle<> handle;
    QTimer *timer = nullptr;
    std::optional<std::stop_callback<Wake>> callback;
    SleepResult result = SleepResult::Elapsed;
};

class SleepAwaiter {
public:
    SleepAwaiter(std::chrono::milliseconds duration, std::stop_token token)
        : m_duration(duration)
        , m_token(std::move(token))
        , m_state(std::make_unique<SleepState>())
    {
    }

    bool await_ready()
    {
        if (m_token.stop_requested()) {
            m_state->result = SleepResult::Cancelled;
            return true;
        }
        return m_duration.count() <= 0;
    }
    void await_suspend(std::coroutine_handle<> h) { m_state->start(m_duration, m_token, h); }
    SleepResult await_resume() const noexcept { return m_state->result; }

private:
    std::chrono::milliseconds m_duration;
    std::stop_token m_token;
    std::unique_ptr<SleepState> m_state;
};

} // namespace

QCoro::Task<SleepResult> sleepFor(std::chrono::milliseconds duration, std::stop_token token)
{
    co_return co_await SleepAwaiter{duration, std::move(token)};
}
