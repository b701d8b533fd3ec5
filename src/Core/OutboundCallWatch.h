#pragma once
#include "Core/CallEventSocket.h"
#include "Models/OutboundTask.h"

#include <QUuid>

#include <map>
#include <memory>

class OutboundTaskStore;

// The event sockets of running calls, one per task, and what they write back into the store.
// Part of OutboundTaskStore.
class OutboundCallWatch {
public:
    explicit OutboundCallWatch(OutboundTaskStore &owner);

    // Opens the task's socket unless it has one (or the store makes none).
    void start(const OutboundTask &task);
    // Closes and forgets the task's socket.
    void stop(const QUuid &taskId);
    // Forgets a socket that closed itself, when it is still the task's.
    void forget(const QUuid &taskId, const CallEventSocket *socket);
    // Closes every socket (the store is going).
    void stopAll();
    bool has(const QUuid &taskId) const { return m_sockets.count(taskId) != 0; }
    std::shared_ptr<CallEventSocket> socket(const QUuid &taskId) const;

    // Applies what a socket reports, its texts cut to their bounds; the socket stays open.
    void apply(const OutboundTask &task);

private:
    OutboundTaskStore &m_owner;
    std::map<QUuid, std::shared_ptr<CallEventSocket>> m_sockets;
};
