#pragma once

// The live event connection of one call, as the task store drives it: opened once after it is
// made, closed any number of times, never reopened. The store holds it while the call runs.
class CallEventSocket {
public:
    virtual ~CallEventSocket() = default;
    virtual void connect() = 0;
    virtual void disconnect() = 0;
};
