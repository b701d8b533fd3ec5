#include "Platform/Linux/XdgUrlSchemes.h"

#include "Platform/Linux/XdgAutostartEntry.h"
#include "Utilities/DebugLog.h"
#include "Utilities/WholeFileWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

const QStringList XdgUrlSchemes::schemes{QStringLiteral("talwen"), QStringLiteral("talwen-mac")};

namespace {

QString xdgFolder(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() || QDir::isRelativePath(value) ? QDir::homePath() + fallback : value;
}

// Characters after which an Exec argument must be quoted.
bool needsQuoting(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    for (const QChar c : argument) {
        if (reserved.contains(c))
            return true;
    }
    return argument.isEmpty();
}

// A plain path stays unquoted: simple launchers (xdg-open without a desktop environment among
// them) take the first word of Exec as it stands and would keep the quotes.
QString execArgument(const QString &program)
{
    if (needsQuoting(program))
        return XdgAutostartEntry::execArgument(program);
    QString value = program;
    return value.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

// The value of a key in the [Desktop Entry] group, its string escapes undone.
std::optional<QString> desktopEntryValue(const QByteArray &text, const QString &key)
{
    bool inGroup = false;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inGroup || eq < 0 || line.left(eq).trimmed() != key)
            continue;
        const QString raw = line.mid(eq + 1).trimmed();
        QString value;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] != QLatin1Char('\\') || i + 1 == raw.size()) {
                value += raw[i];
                continue;
            }
            const QChar next = raw[++i];
            switch (next.unicode()) {
            case 's': value += QLatin1Char(' '); break;
            case 'n': value += QLatin1Char('\n'); break;
            case 't': value += QLatin1Char('\t'); break;
            case 'r': value += QLatin1Char('\r'); break;
            default: value += next;
            }
        }
        return value;
    }
    return std::nullopt;
}

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &text)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return WholeFileWrite::replace(path, text);
}

// The program an entry starts, found the way a launcher finds it; empty when there is none.
QString resolvedProgram(const QByteArray &entry)
{
    const std::optional<QString> exec = desktopEntryValue(entry, QStringLiteral("Exec"));
    const std::optional<QString> program = exec ? XdgUrlSchemes::execProgram(*exec) : std::nullopt;
    if (!program)
        return {};
    if (QDir::isAbsolutePath(*program)) {
        const QFileInfo info(*program);
        return info.isFile() && info.isExecutable() ? info.canonicalFilePath() : QString();
    }
    const QString found = QStandardPaths::findExecutable(*program);
    return found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
}

// Whether a system entry of our name already starts this very program (a `cmake --install` copy).
bool installedCopy(const XdgUrlSchemes::Places &places)
{
    const QString self = QFileInfo(places.program).canonicalFilePath();
    for (const QString &dir : places.dataDirs) {
        const std::optional<QByteArray> entry = readFile(dir + QStringLiteral("/applications/") + XdgUrlSchemes::entryName);
        if (entry && !self.isEmpty() && resolvedProgram(*entry) == self)
            return true;
    }
    return false;
}

} // namespace

XdgUrlSchemes::Places XdgUrlSchemes::Places::fromEnvironment()
{
    Places places;
    places.program = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
    places.dataHome = xdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    places.configHome = xdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share/:/usr/share/");
    for (const QString &dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            places.dataDirs << QDir::cleanPath(dir);
    }
    places.databaseTool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    return places;
}

QByteArray XdgUrlSchemes::desktopEntry(const QString &program)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Talwen\n");
    text += QStringLiteral("Comment=Voice typing, meetings and calls\n");
    text += QStringLiteral("Exec=") + execArgument(program) + QStringLiteral(" %u\n");
    text += QStringLiteral("Icon=talwen\n");
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("Categories=Utility;Accessibility;\n");
    text += QStringLiteral("MimeType=");
    for (const QString &scheme : schemes)
        text += QStringLiteral("x-scheme-handler/") + scheme + QLatin1Char(';');
    text += QStringLiteral("\nStartupNotify=false\n");
    return text.toUtf8();
}

std::optional<QString> XdgUrlSchemes::execProgram(const QString &execValue)
{
    const QString exec = execValue.trimmed();
    QString program;
    if (exec.startsWith(QLatin1Char('"'))) {
        qsizetype i = 1;
        for (; i < exec.size() && exec[i] != QLatin1Char('"'); ++i) {
            if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size())
                ++i;
            program += exec[i];
        }
        if (i == exec.size())
            return std::nullopt; // the closing quote is missing
    } else {
        program = exec.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
    }
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    if (program.isEmpty())
        return std::nullopt;
    return program;
}

std::optional<QByteArray> XdgUrlSchemes::withDefaults(const QByteArray &mimeapps)
{
    static const QByteArray group = "[Default Applications]";
    QList<QByteArray> lines = mimeapps.split('\n');
    const bool endedWithNewline = mimeapps.isEmpty() || mimeapps.endsWith('\n');
    if (endedWithNewline)
        lines.removeLast();

    qsizetype groupStart = -1; // the header line
    qsizetype groupEnd = -1;   // after its last non-blank line
    QList<QByteArray> missing;
    bool changed = false;
    for (const QString &scheme : schemes)
        missing << QByteArrayLiteral("x-scheme-handler/") + scheme.toUtf8();

    bool inGroup = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.startsWith('[')) {
            // Only the first such group counts, as readers of the file take it.
            inGroup = line == group && groupStart < 0;
            if (inGroup)
                groupStart = groupEnd = i + 1;
            continue;
        }
        if (!inGroup)
            continue;
        if (!line.isEmpty())
            groupEnd = i + 1;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        if (!missing.contains(key))
            continue;
        missing.removeAll(key);
        // The first handler named is the one in force; an empty value chooses nobody.
        QByteArray chosen;
        for (const QByteArray &item : line.mid(eq + 1).split(';')) {
            if (!item.trimmed().isEmpty()) {
                chosen = item.trimmed();
                break;
            }
        }
        if (chosen.isEmpty()) {
            lines[i] = key + '=' + entryName.toUtf8() + ';';
            changed = true;
        }
    }
    if (missing.isEmpty() && !changed)
        return std::nullopt;

    QList<QByteArray> added;
    for (const QByteArray &key : missing)
        added << key + '=' + entryName.toUtf8() + ';';
    if (groupStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QByteArray();
        lines << group;
        lines << added;
    } else {
        for (qsizetype k = 0; k < added.size(); ++k)
            lines.insert(groupEnd + k, added[k]);
    }
    QByteArray text = lines.join('\n');
    text += '\n';
    return text;
}

QStringList XdgUrlSchemes::ensure(const Places &places)
{
    QStringList written;
    QStringList failed;
    const QString applications = places.dataHome + QStringLiteral("/applications");
    const QString entryPath = applications + QLatin1Char('/') + entryName;

    const std::optional<QByteArray> existing = readFile(entryPath);
    const QByteArray wanted = desktopEntry(places.program);
    bool writeEntry;
    if (installedCopy(places))
        writeEntry = existing && resolvedProgram(*existing).isEmpty();
    else
        writeEntry = existing != wanted;
    if (writeEntry)
        (writeFile(entryPath, wanted) ? written : failed) << entryPath;

    const QString mimeappsPath = places.configHome + QStringLiteral("/mimeapps.list");
    const std::optional<QByteArray> mimeapps = readFile(mimeappsPath);
    if (mimeapps || !QFileInfo::exists(mimeappsPath)) {
        if (const std::optional<QByteArray> updated = withDefaults(mimeapps.value_or(QByteArray())))
            (writeFile(mimeappsPath, *updated) ? written : failed) << mimeappsPath;
    } else {
        failed << mimeappsPath;
    }

    if (written.contains(entryPath) && !places.databaseTool.isEmpty()) {
        // An argument list, never a shell: the folder's name is whatever the user's is.
        QProcess tool;
        tool.setProgram(places.databaseTool);
        tool.setArguments({applications});
        tool.setStandardOutputFile(QProcess::nullDevice());
        tool.setStandardErrorFile(QProcess::nullDevice());
        tool.startDetached();
    }

    if (!written.isEmpty())
        vlog(QStringLiteral("URL schemes: registered the talwen and talwen-mac links in ") + written.join(QStringLiteral(", ")));
    for (const QString &path : failed)
        vlog(QStringLiteral("URL schemes: could not write ") + path);
    return written;
}
