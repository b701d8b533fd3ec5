#include "Core/MeetingStore.h"

#include "Models/MeetingDocument.h"
#include "Utilities/DebugLog.h"
#include "Utilities/RegularFile.h"
#include "Utilities/TimerSource.h"
#include "Utilities/WholeFileWrite.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <map>
#include <utility>

namespace MeetingStore {

namespace {

QString logUser(const QString &userId)
{
    return userId.left(12);
}

// A meeting is pending per user id and meeting id: the same meeting may be stored for two users.
using PendingKey = std::pair<QString, QUuid>;

// The saves that failed, kept until one succeeds. Saves run on the main thread.
struct Retry {
    std::shared_ptr<TimerSource> timers;
    std::chrono::milliseconds interval = std::chrono::seconds(30);
    TimerSource::HandlePtr timer; // after `timers`, so it goes first
    std::map<PendingKey, MeetingSnapshot> pending;
};

Retry &retry()
{
    // Never destroyed: its Qt timer would otherwise go after the application object.
    static Retry *const state = new Retry;
    return *state;
}

// A retry timer runs exactly while something is pending.
void keepRetryTimerInStep()
{
    Retry &r = retry();
    if (r.pending.empty()) {
        r.timer.reset();
        return;
    }
    if (r.timer)
        return;
    if (!r.timers)
        r.timers = TimerSource::qt();
    r.timer = r.timers->every(r.interval, [] { savePending(); });
}

bool write(const MeetingSnapshot &snapshot, const QString &userId, QString *reason)
{
    const QString folder = userFolder(userId);
    QDir().mkpath(folder); // a failure shows up as a failed write
    return WholeFileWrite::replace(folder + QLatin1Char('/') + uuidText(snapshot.id) + QStringLiteral(".json"),
                                   snapshot.toFileData(), reason);
}

void logSavedAtLast(const MeetingSnapshot &snapshot, const QString &userId)
{
    vlog(QStringLiteral("MeetingStore: saved pending %1 under %2 at last (%3 segments)")
             .arg(uuidText(snapshot.id), logUser(userId), QString::number(snapshot.segments.size())));
}

// Writes every pending meeting but `skip` (just tried by its own save).
void retryPending(const PendingKey *skip)
{
    Retry &r = retry();
    for (auto it = r.pending.begin(); it != r.pending.end();) {
        if (skip && it->first == *skip) {
            ++it;
            continue;
        }
        // Silent when it fails again: its failure was logged once, and a full disk would
        // otherwise add a line every interval.
        if (!write(it->second, it->first.first, nullptr)) {
            ++it;
            continue;
        }
        logSavedAtLast(it->second, it->first.first);
        it = r.pending.erase(it);
    }
    keepRetryTimerInStep();
}

// The meetings of a folder still waiting for their save, over what the disk holds of them: until
// they are written they exist only here.
void addPending(QList<MeetingDocument *> &documents, const QString &userId)
{
    const QString folderName = userFolderName(userId);
    for (const auto &[key, snapshot] : retry().pending) {
        if (userFolderName(key.first) != folderName)
            continue;
        auto *document = new MeetingDocument(snapshot);
        const auto stale = std::find_if(documents.begin(), documents.end(),
                                        [id = snapshot.id](const MeetingDocument *d) { return d->id() == id; });
        if (stale == documents.end()) {
            documents.append(document);
        } else {
            delete *stale;
            *stale = document;
        }
    }
}

} // namespace

QString rootFolder()
{
    static const QString root = [] {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.local/share");
        const QString path = base + QStringLiteral("/talwen/meetings");
        QDir().mkpath(path); // a failure shows up later as a failed listing or write
        return path;
    }();
    return root;
}

QString userFolderName(const QString &userId)
{
    QString name = userId;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    // These would resolve to the root itself or its parent, or cut the path short.
    if (name.isEmpty())
        return QStringLiteral("%empty");
    if (name == QLatin1String("."))
        return QStringLiteral("%2E");
    if (name == QLatin1String(".."))
        return QStringLiteral("%2E%2E");
    if (name.contains(QChar(u'\0')))
        name.replace(QChar(u'\0'), QStringLiteral("%00"));
    return name;
}

QString userFolder(const QString &userId)
{
    return rootFolder() + QLatin1Char('/') + userFolderName(userId);
}

QList<MeetingDocument *> loadAll(const QString &userId)
{
    const QString folder = userFolder(userId);
    QDir().mkpath(folder);

    // A folder that cannot be listed lists nothing; it may not even exist yet on a full disk,
    // while meetings of the user wait for their save.
    QList<MeetingDocument *> documents;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.suffix() != QLatin1String("json"))
            continue;
        // Whatever stands there, it is not opened blindly: a FIFO would block the start, a link
        // to a device would read without end.
        const RegularFile::Read read = RegularFile::read(path, maxFileBytes);
        if (read.outcome != RegularFile::Read::Outcome::Read) {
            vlog(QStringLiteral("MeetingStore: skipping %1 for %2: %3, left as it is")
                     .arg(info.fileName(), logUser(userId),
                          read.outcome == RegularFile::Read::Outcome::Missing
                              ? QStringLiteral("gone, or a link to nothing")
                              : QStringLiteral("no regular file of at most %1 MiB").arg(maxFileBytes / (1024 * 1024))));
            continue;
        }
        const std::optional<MeetingSnapshot> snapshot = MeetingSnapshot::fromFileData(read.bytes);
        if (!snapshot) {
            vlog(QStringLiteral("MeetingStore: skipping unreadable %1 for %2").arg(info.fileName(), logUser(userId)));
            continue;
        }
        documents.append(new MeetingDocument(*snapshot));
    }
    addPending(documents, userId);
    std::stable_sort(documents.begin(), documents.end(), [](const MeetingDocument *a, const MeetingDocument *b) {
        return a->startedAt() > b->startedAt();
    });
    return documents;
}

void save(const MeetingDocument &meeting, const QString &userId)
{
    const MeetingSnapshot snapshot = meeting.toSnapshot();
    const PendingKey key{userId, snapshot.id};
    Retry &r = retry();
    const bool wasPending = r.pending.count(key) > 0;

    QString reason;
    if (write(snapshot, userId, &reason)) {
        // What was pending of it is older than this: it must not be written over it later.
        r.pending.erase(key);
        if (wasPending) {
            logSavedAtLast(snapshot, userId);
        } else {
            vlog(QStringLiteral("MeetingStore: saved %1 under %2 (%3 segments)")
                     .arg(uuidText(snapshot.id), logUser(userId), QString::number(snapshot.segments.size())));
        }
    } else {
        // Once per meeting until it is saved: a full disk fails every write of it, and a meeting
        // that ended keeps being saved (its upload, late translations).
        if (!wasPending) {
            vlog(QStringLiteral("MeetingStore: failed to save %1 for %2: %3; kept, and saved again once writing works")
                     .arg(uuidText(snapshot.id), logUser(userId), reason));
        }
        r.pending.insert_or_assign(key, snapshot);
    }
    // Space may have come back since the others failed.
    retryPending(&key);
}

int savePending()
{
    retryPending(nullptr);
    return int(retry().pending.size());
}

void setRetryTimers(std::shared_ptr<TimerSource> timers, std::chrono::milliseconds interval)
{
    Retry &r = retry();
    r.timer.reset(); // before the source it came from
    r.timers = std::move(timers);
    r.interval = interval;
    keepRetryTimerInStep();
}

} // namespace MeetingStore
