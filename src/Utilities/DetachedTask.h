#pragma once
#include <QCoroTask>
#include <QPointer>

#include <utility>

// Starts `(object->*method)(args...)` as a fire-and-forget coroutine that holds `object` weakly:
// nothing runs when the object is already gone. For reactions (hotkeys, notifications, timers)
// that start asynchronous work nobody waits for.
template <typename T, typename Method, typename... Args>
void launchDetached(T *object, Method method, Args... args)
{
    [](QPointer<T> weak, Method m, Args... a) -> QCoro::Task<> {
        if (weak)
            co_await (weak.data()->*m)(std::move(a)...);
    }(QPointer<T>(object), method, std::move(args)...);
}
