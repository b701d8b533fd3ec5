#pragma once
#include "Utilities/DebugLog.h"
#include "Utilities/LocalizedError.h"

#include <QCoroTask>
#include <QPointer>

#include <exception>
#include <utility>

// Starts `(object->*method)(args...)` as a fire-and-forget coroutine that holds `object` weakly:
// nothing runs when the object is already gone. For reactions (hotkeys, notifications, timers,
// clicks) that start asynchronous work nobody waits for. Nobody awaits the task, so an error it
// throws would vanish: it is caught here and written to the debug log.
template <typename T, typename Method, typename... Args>
void launchDetached(T *object, Method method, Args... args)
{
    [](QPointer<T> weak, Method m, Args... a) -> QCoro::Task<> {
        try {
            if (weak)
                co_await (weak.data()->*m)(std::move(a)...);
        } catch (...) {
            vlog(QStringLiteral("detached task failed: ") + describeError(std::current_exception()));
        }
    }(QPointer<T>(object), method, std::move(args)...);
}
