/*
 * Keeps one event socket per task id for OutboundTaskStore, each made by the store's socket
 * factory, and writes what the sockets report back into the store. An entry goes when the store
 * stops the task's call, when the socket closes itself (through forget), or when every socket is
 * closed together. Reports pass through apply, which cuts their call texts to bounds before
 * replacing the stored task.
 */
#include "Core/OutboundCallWatch.h"

#include "Core/CallTextBounds.h"
#include "Core/OutboundTaskPersistence.h"
#include "Core/OutboundTaskStore.h"

#include <utility>

OutboundCallWatch::OutboundCallWatch(OutboundTaskStore &owner)
    : m_owner(owner)
{
}

void OutboundCallWatch::start(const OutboundTask &task)
{
    const OutboundTaskStore::SocketFactory &makeSocket = m_owner.m_environment.makeSocket;
    // A task that already has a socket, or a store with no factory, gets no second socket; a
    // factory that returns null leaves the task without one.
    if (m_sockets.count(task.id) || !makeSocket)
        return;
    auto socket = makeSocket(task.callId, task.id, &m_owner);
    if (!socket)
        return;
    m_sockets.emplace(task.id, socket);
    socket->connect();
}

void OutboundCallWatch::stop(const QUuid &taskId)
{
    // An unknown id is a no-op, so stopping a task twice is harmless.
    const auto found = m_sockets.find(taskId);
    if (found == m_sockets.end())
        return;
    // Forget it first: disconnecting may lead back into the store.
    const std::shared_ptr<CallEventSocket> socket = found->second;
    m_sockets.erase(found);
    socket->disconnect();
}

void OutboundCallWatch::forget(const QUuid &taskId, const CallEventSocket *socket)
{
    const auto found = m_sockets.find(taskId);
    // Only the entry that still holds this very socket is removed: an older socket closing late
    // must not drop a newer socket opened for the same task.
    if (found != m_sockets.end() && found->second.get() == socket)
        m_sockets.erase(found);
}

void OutboundCallWatch::stopAll()
{
    // Closing a socket leads back into forget(): walk a list of our own.
    const auto sockets = std::exchange(m_sockets, {});
    for (const auto &[id, socket] : sockets)
        socket->disconnect();
}

std::shared_ptr<CallEventSocket> OutboundCallWatch::socket(const QUuid &taskId) const
{
    const auto found = m_sockets.find(taskId);
    return found == m_sockets.end() ? nullptr : found->second;
}

void OutboundCallWatch::apply(const OutboundTask &task)
{
    // A report for a task deleted meanwhile is dropped, so it cannot bring the task back.
    if (m_owner.indexOf(task.id) < 0)
        return;
    OutboundTask bounded = task;
    // noteCut logs the cut field names once per task; the bounded copy, not the report, is what
    // gets stored.
    m_owner.m_persistence->noteCut(bounded.id, CallTextBounds::apply(bounded));
    m_owner.replaceTask(bounded);
}
