#pragma once
#include <QCoroTask>

#include <chrono>

// The live event connection of one call, as the task store drives it: opened once after it is
// made, closed any number of times, never reopened. The store holds it while the call runs.
class CallEventSocket {
public:
    virtual ~CallEventSocket() = default;
    virtual void connect() = 0;
    virtual void disconnect() = 0;
    // Resumes once the connection is open or has failed, or after `limit` at the latest. A dial
    // waits here so that the backend is not asked to place the call before its events can arrive.
    virtual QCoro::Task<> untilOpen(std::chrono::milliseconds limit)
    {
        Q_UNUSED(limit);
        co_return;
    }
};
