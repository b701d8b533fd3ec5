#include "Core/OutboundTaskListEncoder.h"

#include <QJsonDocument>

namespace {
QByteArray encoded(const OutboundTask &task)
{
    return QJsonDocument(task.toJson()).toJson(QJsonDocument::Compact);
}
} // namespace

QByteArray OutboundTaskListEncoder::encode(const QList<OutboundTask> &tasks)
{
    QHash<QUuid, Encoded> next;
    QList<QByteArray> parts; // shares the bytes of the table
    parts.reserve(tasks.size());
    qsizetype size = 2;
    for (const OutboundTask &task : tasks) {
        parts << bytesOf(task, next);
        size += parts.last().size() + 1;
    }
    QByteArray out;
    out.reserve(size);
    out.append('[');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(parts.at(i));
    }
    out.append(']');
    // Encodings of tasks no longer listed go with the old table.
    m_cache = std::move(next);
    return out;
}

QByteArray OutboundTaskListEncoder::bytesOf(const OutboundTask &task, QHash<QUuid, Encoded> &next)
{
    // Two tasks may share an id (nothing stops it): the first listed keeps the kept encoding.
    if (next.contains(task.id)) {
        const Encoded &listed = next[task.id];
        return listed.task == task ? listed.bytes : encoded(task);
    }
    const auto kept = m_cache.constFind(task.id);
    if (kept != m_cache.cend() && kept->task == task) {
        next.insert(task.id, *kept);
        return kept->bytes;
    }
    Encoded fresh{task, encoded(task)};
    next.insert(task.id, fresh);
    return fresh.bytes;
}
