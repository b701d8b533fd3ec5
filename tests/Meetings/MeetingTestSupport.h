#pragma once
// Helpers shared by the meeting tests: the debug log as written so far, files in folders, and
// meetings too large for a file-size limit.
#include "Models/MeetingDocument.h"
#include "Utilities/DebugLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <memory>

namespace meeting_tests {

inline QString debugLogText()
{
    QFile f(debugLogPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The log lines written after `before` (a length of debugLogText()).
inline QString debugLogSince(qsizetype before)
{
    return debugLogText().mid(before);
}

inline void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList jsonFilesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

// A file-size limit that the debug log does not reach within a test (its lines are short, a test
// writes far less than a MiB of them), so that only the writes of large meetings fail under it.
inline qint64 limitAboveTheDebugLog()
{
    return QFileInfo(debugLogPath()).size() + 1024 * 1024;
}

// A meeting whose file is larger than `bytes`: one long turn.
inline std::unique_ptr<MeetingDocument> meetingLargerThan(qint64 bytes, const QString &title)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    MeetingSnapshot s;
    s.id = QUuid::createUuid();
    s.title = title;
    s.startedAt = now;
    s.endedAt = now;
    s.primaryLanguage = QStringLiteral("en");
    s.targetLanguage = QStringLiteral("zh");
    s.participants = {{QUuid::createUuid(), QStringLiteral("1"), QStringLiteral("A"), std::nullopt,
                       QStringLiteral("me"), QStringLiteral("green")}};
    s.segments = {{QUuid::createUuid(), QStringLiteral("1"), QStringLiteral("en"), now, 0, 1000,
                   QString(qsizetype(bytes), QLatin1Char('x')), std::nullopt, false}};
    return std::make_unique<MeetingDocument>(s);
}

} // namespace meeting_tests
