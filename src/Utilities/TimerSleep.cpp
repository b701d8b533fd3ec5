/*
 * Suspends a coroutine until a one-shot timer fires or its stop token is triggered, whichever
 * comes first. Both paths reach State::wake through a weak reference, so a state already freed is
 * skipped. A stop request only posts the wake to the application's event loop.
 */
#include "Utilities/TimerSleep.h"

#include <QCoreApplication>
#include <QMetaObject>

struct TimerSleep::State {
    void wake()
    {
        // The timer and a stop request can both arrive, and the second one does nothing.
        if (woken)
            return;
        woken = true;
        timer.reset();
        handle.resume(); // may end the sleeping coroutine, and with it this state's owner
    }
    std::shared_ptr<TimerSource> timers;
    std::chrono::milliseconds duration{};
    std::stop_token token;
    std::coroutine_handle<> handle;
    TimerSource::HandlePtr timer;
    bool woken = false;
    std::optional<std::stop_callback<std::function<void()>>> onStop;
};

TimerSleep::TimerSleep(std::shared_ptr<TimerSource> timers, std::chrono::milliseconds duration, std::stop_token token)
    : m_state(std::make_shared<State>())
{
    m_state->timers = std::move(timers);
    m_state->duration = duration;
    m_state->token = std::move(token);
}

bool TimerSleep::await_ready() const
{
    // If a stop was already requested, the coroutine is not suspended and no timer starts.
    return m_state->token.stop_requested();
}

void TimerSleep::await_suspend(std::coroutine_handle<> handle)
{
    m_state->handle = handle;
    std::weak_ptr<State> weak = m_state;
    m_state->timer = m_state->timers->after(m_state->duration, [weak] {
        if (auto state = weak.lock())
            state->wake();
    });
    m_state->onStop.emplace(m_state->token, Wake{weak});
}

void TimerSleep::Wake::operator()() const
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state = state] {
            if (auto s = state.lock())
                s->wake();
        },
        Qt::QueuedConnection);
}
