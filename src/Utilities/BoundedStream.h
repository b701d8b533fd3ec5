#pragma once
#include <QCoreApplication>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

// An asynchronous stream that keeps only the newest `capacity` elements: a producer on any thread
// pushes, one consumer coroutine awaits next(). When the buffer is full the oldest element is
// dropped. After finish() the consumer drains what is left, then receives nullopt.
// The consumer resumes on the thread of the `context` object given to the stream.
template <typename T>
class BoundedStream {
public:
    explicit BoundedStream(std::size_t capacity, QObject *context = nullptr)
        : m_state(std::make_shared<State>())
    {
        m_state->capacity = capacity == 0 ? 1 : capacity;
        // On the main thread the application object is the wake-up target: it outlives any owner,
        // so a stream dying with its owner still ends a waiting consumer.
        QObject *app = QCoreApplication::instance();
        m_state->context = (!context || (app && context->thread() == app->thread())) ? app : context;
    }
    // A consumer still waiting when the stream goes away receives nullopt rather than hanging.
    ~BoundedStream() { finish(); }
    BoundedStream(const BoundedStream &) = delete;
    BoundedStream &operator=(const BoundedStream &) = delete;

    void push(T value)
    {
        std::unique_lock lock(m_state->mutex);
        if (m_state->finished)
            return;
        if (m_state->items.size() >= m_state->capacity)
            m_state->items.pop_front();
        m_state->items.push_back(std::move(value));
        wakeLocked(lock);
    }

    void finish()
    {
        std::unique_lock lock(m_state->mutex);
        m_state->finished = true;
        wakeLocked(lock);
    }

    bool isFinished() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->finished;
    }

    std::size_t pending() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->items.size();
    }

    // Awaitable: the next element, or nullopt once the stream is finished and drained.
    // The awaiter shares the state, so the stream may die while a consumer waits.
    auto next() { return Awaiter{m_state}; }

private:
    struct State {
        mutable std::mutex mutex;
        std::deque<T> items;
        std::size_t capacity = 1;
        bool finished = false;
        std::coroutine_handle<> waiter;
        QPointer<QObject> context;
    };

    // Not an aggregate on purpose: g++ 12 destroys an aggregate temporary inside co_await twice,
    // which here would drop a reference to the state that was never taken.
    struct Awaiter {
        explicit Awaiter(std::shared_ptr<State> s)
            : state(std::move(s))
        {
        }
        std::shared_ptr<State> state;
        bool await_ready()
        {
            std::lock_guard lock(state->mutex);
            return !state->items.empty() || state->finished;
        }
        bool await_suspend(std::coroutine_handle<> h)
        {
            std::lock_guard lock(state->mutex);
            if (!state->items.empty() || state->finished)
                return false;
            state->waiter = h;
            return true;
        }
        std::optional<T> await_resume()
        {
            std::lock_guard lock(state->mutex);
            if (state->items.empty())
                return std::nullopt;
            T value = std::move(state->items.front());
            state->items.pop_front();
            return value;
        }
    };

    void wakeLocked(std::unique_lock<std::mutex> &lock)
    {
        auto handle = std::exchange(m_state->waiter, {});
        QPointer<QObject> context = m_state->context;
        lock.unlock();
        if (!handle || !context)
            return;
        // Always resume from the event loop: never inside push() or finish().
        QMetaObject::invokeMethod(context, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state;
};
