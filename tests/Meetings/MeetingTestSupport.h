#pragma once
// Helpers shared by the meeting tests: the debug log as written so far, and files in folders.
#include "Utilities/DebugLog.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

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

} // namespace meeting_tests
