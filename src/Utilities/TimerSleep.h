#pragma once
#include "Utilities/TimerSource.h"

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// An awaitable sleep on a TimerSource that a stop request cuts short, so that loops with long or
// exact periods can run on a virtual clock in tests. The wake-up always comes from the event loop
// or the timer, never from inside request_stop(). A cut-short sleep is an ordinary wake-up:
// callers check the token themselves. Keep the object alive until the await has resumed.
class TimerSleep {
public:
    TimerSleep(std::shared_ptr<TimerSource> timers, std::chrono::milliseconds duration, std::stop_token token = {});

    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const noexcept {}

private:
    struct State;
    struct Wake {
        std::weak_ptr<State> state;
        void operator()() const;
    };

    // On the heap: g++ 12 requires a movable awaiter, and the timer and the stop callback point at it.
    std::shared_ptr<State> m_state;
};
