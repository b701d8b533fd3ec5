#include "Core/MeetingStore.h"

#include "Models/MeetingDocument.h"
#include "Utilities/DebugLog.h"
#include "Utilities/RegularFile.h"
#include "Utilities/WholeFileWrite.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace MeetingStore {

namespace {

QString logUser(const QString &userId)
{
    return userId.left(12);
}

bool saveFailing = false; // saves run on the main thread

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
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        return {};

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
    std::stable_sort(documents.begin(), documents.end(), [](const MeetingDocument *a, const MeetingDocument *b) {
        return a->startedAt() > b->startedAt();
    });
    return documents;
}

void save(const MeetingDocument &meeting, const QString &userId)
{
    const MeetingSnapshot snapshot = meeting.toSnapshot();
    const QString folder = userFolder(userId);
    QDir().mkpath(folder);
    const QString id = uuidText(snapshot.id);

    QString reason;
    if (!WholeFileWrite::replace(folder + QLatin1Char('/') + id + QStringLiteral(".json"), snapshot.toFileData(),
                                 &reason)) {
        // Once per spell: a full disk fails every save until space comes back, and each save
        // writes the whole meeting again, so the next one after that catches up.
        if (!saveFailing)
            vlog(QStringLiteral("MeetingStore: failed to save %1 for %2: %3").arg(id, logUser(userId), reason));
        saveFailing = true;
        return;
    }
    saveFailing = false;
    vlog(QStringLiteral("MeetingStore: saved %1 under %2 (%3 segments)")
             .arg(id, logUser(userId), QString::number(snapshot.segments.size())));
}

} // namespace MeetingStore
