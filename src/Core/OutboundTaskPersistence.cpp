#include "Core/OutboundTaskPersistence.h"

#include "Core/CallTextBounds.h"
#include "Core/OutboundTaskStore.h"
#include "Platform/UserDefaults.h"
#include "Utilities/DebugLog.h"
#include "Utilities/WholeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStandardPaths>

namespace {

QString defaultAsideFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/talwen");
}

} // namespace

OutboundTaskPersistence::OutboundTaskPersistence(OutboundTaskStore &owner)
    : m_owner(owner)
{
}

void OutboundTaskPersistence::load()
{
    const auto stored = m_owner.m_defaults.dataValue(OutboundTaskStore::kDefaultsKey);
    if (!stored)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*stored, &error);
    std::optional<QList<OutboundTask>> tasks;
    if (error.error == QJsonParseError::NoError && document.isArray())
        tasks = OutboundTask::listFromJson(document.array());
    if (!tasks) {
        // The next save would write over the whole call history; keep what was there first.
        keepAside(*stored);
        return;
    }
    // A list saved before call texts had bounds may hold huge ones: it is cut once, here.
    bool cut = false;
    for (OutboundTask &task : *tasks) {
        const QStringList fields = CallTextBounds::apply(task);
        noteCut(task.id, fields);
        cut = cut || !fields.isEmpty();
    }
    if (*tasks != m_owner.m_tasks) {
        m_owner.m_tasks = std::move(*tasks);
        Q_EMIT m_owner.tasksChanged();
    }
    if (cut)
        save();
}

void OutboundTaskPersistence::keepAside(const QByteArray &stored)
{
    const OutboundTaskStore::Environment &environment = m_owner.m_environment;
    const QString folder = environment.asideFolder.isEmpty() ? defaultAsideFolder() : environment.asideFolder;
    const QString stamp = environment.now().toDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString key = OutboundTaskStore::kDefaultsKey;
    QString path;
    for (int n = 0; path.isEmpty() || QFile::exists(path); ++n) {
        path = folder + QStringLiteral("/") + key + QStringLiteral(".unreadable-") + stamp
            + (n > 0 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".json");
    }
    QDir().mkpath(folder);
    if (WholeFileWrite::replace(path, stored)) {
        m_asidePath = path;
        return;
    }
    // No file could be written: the stored value itself stays, under a key of its own.
    m_owner.m_defaults.setData(key + QStringLiteral(".unreadable"), stored);
    vlog(QStringLiteral("OutboundTaskStore: could not keep the unreadable task list in the data folder"));
}

void OutboundTaskPersistence::save()
{
    const auto encoded = [this] {
        return m_encoder.encode(m_owner.m_tasks);
    };
    QByteArray data = encoded();
    // Only runaway growth meets this bound: whole tasks go, the oldest finished ones first, and
    // no transcript is emptied in place.
    QList<QUuid> dropped;
    const qsizetype bound = m_owner.m_environment.taskListBytes;
    if (data.size() > bound) {
        dropped = CallTextBounds::dropOldestFinished(m_owner.m_tasks, bound);
        if (!dropped.isEmpty())
            data = encoded();
    }
    // Written behind: every change of a running call saves, and the file write stays off the
    // main thread (the value itself is stored at once).
    m_owner.m_defaults.setData(OutboundTaskStore::kDefaultsKey, data, UserDefaults::Write::behind);
    if (dropped.isEmpty())
        return;
    vlog(QStringLiteral("OutboundTaskStore: the saved task list passed %1 MiB, dropped the %2 oldest finished tasks")
             .arg(bound / (1024 * 1024))
             .arg(dropped.size()));
    m_owner.forgetDroppedTasks(dropped);
}

void OutboundTaskPersistence::noteCut(const QUuid &id, const QStringList &fields)
{
    if (fields.isEmpty() || m_cutLogged.contains(id))
        return;
    m_cutLogged.insert(id);
    vlog(QStringLiteral("OutboundTaskStore: task ") + OutboundTask::idText(id)
         + QStringLiteral(" got call texts over their bounds, cut: ") + fields.join(QStringLiteral(", ")));
}
