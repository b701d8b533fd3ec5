#pragma once
#include "Models/OutboundTask.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QUuid>

// The stored form of the call task list, the compact JSON array of every task, made without
// re-encoding the tasks that did not change since the last time: each task's encoded bytes are
// kept beside a copy of the task and reused while the task is equal to that copy. A running
// call changes one task per event; the other tasks of a long list then cost a comparison each
// (their unchanged texts and lists are shared with the copy, so most fields compare at once).
class OutboundTaskListEncoder {
public:
    // The same bytes as the compact JSON document of OutboundTask::listToJson(tasks).
    QByteArray encode(const QList<OutboundTask> &tasks);
    // Forgets every kept encoding.
    void clear() { m_cache.clear(); }

private:
    struct Encoded {
        OutboundTask task;
        QByteArray bytes;
    };
    QByteArray bytesOf(const OutboundTask &task, QHash<QUuid, Encoded> &next);

    QHash<QUuid, Encoded> m_cache;
};
