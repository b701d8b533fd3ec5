#pragma once
#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

// A result that one side completes exactly once and one coroutine awaits. Completion never
// resumes the waiter inside the completing call: the waiter continues from the event loop of the
// application's thread, after the completer has finished its own step.
template <typename T>
class OneShot {
public:
    OneShot() : m_state(std::make_shared<State>()) {}

    bool isDone() const { return m_state->done; }

    // Later completions are ignored; returns whether this one counted.
    bool complete(T value)
    {
        if (m_state->done)
            return false;
        m_state->value.emplace(std::move(value));
        finish();
        return true;
    }
    bool fail(std::exception_ptr error)
    {
        if (m_state->done)
            return false;
        m_state->error = std::move(error);
        finish();
        return true;
    }
    template <typename E>
    bool fail(E error)
    {
        return fail(std::make_exception_ptr(std::move(error)));
    }

    // Awaits the completion; throws the failure.
    auto wait() const { return Awaiter{m_state}; }

private:
    struct State {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };

    // Holds its state on the heap: g++ 12 moves awaiters around. Not an aggregate: g++ 12 destroys
    // an aggregate temporary inside co_await twice.
    struct Awaiter {
        explicit Awaiter(std::shared_ptr<State> s)
            : state(std::move(s))
        {
        }
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
        T await_resume()
        {
            if (state->error)
                std::rethrow_exception(state->error);
            return std::move(*state->value);
        }
    };

    void finish()
    {
        m_state->done = true;
        if (std::coroutine_handle<> waiter = std::exchange(m_state->waiter, {})) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }

    std::shared_ptr<State> m_state;
};
