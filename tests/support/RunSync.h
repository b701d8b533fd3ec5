#pragma once
// Drives a coroutine to completion in a nested event loop, for tests.
// QCoro's own waitFor() hangs forever when the task throws, so it is never used.
#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace testing_support {

struct Timeout : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace detail {
template <typename T>
struct SyncState {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Value> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

// The state is shared so that it outlives runSync when the task times out.
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<SyncState<T>> st)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            st->value.emplace();
        } else {
            st->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        st->error = std::current_exception();
    }
    st->done = true;
    if (st->loop)
        st->loop->quit();
}
} // namespace detail

// Rethrows the task's exception; throws Timeout when it takes longer than `timeout`.
template <typename T>
auto runSync(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds{10})
{
    auto st = std::make_shared<detail::SyncState<T>>();
    QEventLoop loop;
    st->loop = &loop;
    detail::drive<T>(std::move(task), st);
    if (!st->done) {
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    st->loop = nullptr;
    if (!st->done)
        throw Timeout("coroutine did not finish in time");
    if (st->error)
        std::rethrow_exception(st->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*st->value);
}

// Spins the event loop until `pred` holds or `timeout` passes; returns whether it held.
template <typename Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds{5})
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pred())
            loop.quit();
    });
    if (pred())
        return true;
    poll.start(5);
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    return pred();
}

} // namespace testing_support
