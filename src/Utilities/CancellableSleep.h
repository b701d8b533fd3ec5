#pragma once
#include <QCoroTask>

#include <chrono>
#include <stop_token>

enum class SleepResult { Elapsed, Cancelled };

// Suspends the calling coroutine for `duration`, or less when `token` gets a stop request.
// A stop may come from any thread; the coroutine always resumes from the event loop of the
// thread that started the sleep, never from inside request_stop(). A cut-short sleep is an
// ordinary wake-up: callers check the token themselves.
QCoro::Task<SleepResult> sleepFor(std::chrono::milliseconds duration, std::stop_token token = {});
