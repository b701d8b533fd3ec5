#pragma once
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>

// Runs an action once after a delay, on the event loop of the thread that scheduled it. Engines
// that chain short timed steps (paste now, restore later) take one, so that tests can drive time
// by hand instead of waiting for it.
class MainThreadScheduler {
public:
    using Handle = quint64;

    virtual ~MainThreadScheduler() = default;

    // The returned handle is never 0. The action does not run when it is cancelled first, nor once
    // the scheduler is destroyed.
    virtual Handle after(std::chrono::milliseconds delay, std::function<void()> action) = 0;
    // Cancelling a handle that already ran (or was never issued) does nothing.
    virtual void cancel(Handle handle) = 0;

    // Single-shot QTimers owned by the returned scheduler.
    static std::unique_ptr<MainThreadScheduler> createTimerBased();
};
