#pragma once
#include <chrono>
#include <functional>
#include <memory>

// Timers behind an interface, so that code with short, exact delays (the hotkey debounce, the
// permission poll) can be driven by a virtual clock in tests. Callbacks run on the thread that
// scheduled them; destroying a handle cancels its timer, and nothing runs after that.
class TimerSource {
public:
    class Handle {
    public:
        virtual ~Handle() = default;
    };
    using HandlePtr = std::unique_ptr<Handle>;

    virtual ~TimerSource() = default;
    virtual HandlePtr after(std::chrono::nanoseconds delay, std::function<void()> callback) = 0;
    virtual HandlePtr every(std::chrono::nanoseconds interval, std::function<void()> callback) = 0;

    // Qt timers on the current thread's event loop.
    static std::shared_ptr<TimerSource> qt();
};
