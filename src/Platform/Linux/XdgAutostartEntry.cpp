#include "Platform/Linux/XdgAutostartEntry.h"

#include "Utilities/DebugLog.h"
#include "Utilities/RegularFile.h"
#include "Utilities/WholeFileWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

XdgAutostartEntry::XdgAutostartEntry(QString autostartDir, QString programPath)
    : m_dir(std::move(autostartDir)), m_program(std::move(programPath))
{
}

QString XdgAutostartEntry::autostartDir() const
{
    if (!m_dir.isEmpty())
        return m_dir;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base-directory rules say a relative value is ignored.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

QString XdgAutostartEntry::programPath() const
{
    if (!m_program.isEmpty())
        return m_program;
    return QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
}

QString XdgAutostartEntry::filePath() const
{
    return autostartDir() + QLatin1Char('/') + fileName;
}

bool XdgAutostartEntry::isEnabled() const
{
    return QFileInfo(filePath()).isFile();
}

QString XdgAutostartEntry::execArgument(const QString &argument)
{
    // Inside double quotes, these four take a backslash.
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // A literal percent sign is "%%"; a lone one would start a field code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The value is a string first: its own escapes apply on top of the quoting.
    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

QByteArray XdgAutostartEntry::entryText(const QString &programPath)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Talwen\n");
    text += QStringLiteral("Exec=") + execArgument(programPath) + QLatin1Char('\n');
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

bool XdgAutostartEntry::setEnabled(bool enabled)
{
    const QString path = filePath();
    // A FIFO, a device or a folder in the entry's place is the user's doing, not an entry of
    // ours: neither replaced nor removed. The desktop starts nothing from it, so it counts as off.
    const auto leftAlone = [&path] {
        vlog(QStringLiteral("Launch at login: ") + path + QStringLiteral(" is not a regular file; left alone"));
    };
    if (!enabled) {
        // Only our own file, by its exact name: nothing else in the folder is touched.
        if (!QFileInfo::exists(path))
            return true;
        if (RegularFile::takenByOther(path)) {
            leftAlone();
            return true;
        }
        return QFile::remove(path);
    }
    if (!QDir().mkpath(autostartDir()))
        return false;
    if (RegularFile::takenByOther(path)) {
        leftAlone();
        return false;
    }
    return WholeFileWrite::replace(path, entryText(programPath()));
}
