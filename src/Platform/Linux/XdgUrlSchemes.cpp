#include "Platform/Linux/XdgUrlSchemes.h"

#include "Platform/Linux/XdgAutostartEntry.h"
#include "Utilities/DebugLog.h"
#include "Utilities/RegularFile.h"
#include "Utilities/WholeFileWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstdio>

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

// Whether every launcher runs a program of this path from an unquoted Exec: no character that the
// format reserves, that needs "%%", or that a shell-based launcher (generic xdg-open reads the
// line with `read` and passes the word unquoted to `which`) would split, unescape or expand.
bool launchersTakeAsItIs(const QString &program)
{
    static const QString unsafe = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`%[]{}!^=");
    if (program.isEmpty() || !QDir::isAbsolutePath(program))
        return false;
    for (const QChar c : program) {
        if (unsafe.contains(c) || !c.isPrint())
            return false;
    }
    return true;
}

// Points `link` at `program` unless it already does; the new link replaces the old in one step.
bool linkTo(const QString &link, const QString &program)
{
    const QFileInfo current(link);
    if (current.isSymLink() && current.symLinkTarget() == program)
        return true;
    if (!QDir().mkpath(current.absolutePath()))
        return false;
    const QString fresh = link + QStringLiteral(".new");
    QFile::remove(fresh);
    if (!QFile::link(program, fresh))
        return false;
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) != 0) {
        QFile::remove(fresh);
        return false;
    }
    return true;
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

// What stands at one of the desktop's files that the registration reads.
struct Found {
    std::optional<QByteArray> text; // read whole
    bool leftAlone = false;         // something is there that cannot be read: never written over
};

// Read only as a regular file (also through a link) without blocking: a FIFO, a device, a folder
// or an oversized file is left alone and logged. A path that cannot exist (a file where one of its
// folders should be) counts as missing; writing there fails and says so.
Found readFile(const QString &path)
{
    RegularFile::Read read = RegularFile::read(path, XdgUrlSchemes::maxFileBytes);
    if (read.outcome == RegularFile::Read::Outcome::Read)
        return {std::move(read.bytes), false};
    const QFileInfo info(path);
    if (read.outcome == RegularFile::Read::Outcome::Missing || (!info.exists() && !info.isSymLink()))
        return {};
    vlog(QStringLiteral("URL schemes: ") + path + QStringLiteral(" is not a readable regular file of at most 1 MiB; left alone"));
    return {std::nullopt, true};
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
        const std::optional<QByteArray> entry = readFile(dir + QStringLiteral("/applications/") + XdgUrlSchemes::entryName).text;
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

QString XdgUrlSchemes::linkPath(const Places &places)
{
    return places.dataHome + QStringLiteral("/talwen/talwen");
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

    QList<QByteArray> keys;
    for (const QString &scheme : schemes)
        keys << QByteArrayLiteral("x-scheme-handler/") + scheme.toUtf8();

    // Every group of that name counts: xdg-mime takes the first line of a key in any of them, GLib
    // the last, so a choice anywhere is the user's and only keys nobody chose get ours.
    qsizetype firstGroupEnd = -1; // after the first group's last non-blank line
    QList<QByteArray> chosen;
    QMap<QByteArray, QList<qsizetype>> emptyLines; // lines that name a key but nobody
    bool inGroup = false;
    bool inFirstGroup = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.startsWith('[')) {
            inGroup = line == group;
            inFirstGroup = inGroup && firstGroupEnd < 0;
            if (inFirstGroup)
                firstGroupEnd = i + 1;
            continue;
        }
        if (!inGroup)
            continue;
        if (inFirstGroup && !line.isEmpty())
            firstGroupEnd = i + 1;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        if (!keys.contains(key))
            continue;
        // An empty value chooses nobody.
        bool named = false;
        for (const QByteArray &item : line.mid(eq + 1).split(';'))
            named = named || !item.trimmed().isEmpty();
        if (named)
            chosen << key;
        else
            emptyLines[key] << i;
    }

    bool changed = false;
    QList<QByteArray> added;
    for (const QByteArray &key : keys) {
        if (chosen.contains(key))
            continue;
        const QByteArray ours = key + '=' + entryName.toUtf8() + ';';
        if (emptyLines.contains(key)) {
            for (const qsizetype i : emptyLines.value(key))
                lines[i] = ours;
            changed = true;
        } else {
            added << ours;
        }
    }
    if (added.isEmpty() && !changed)
        return std::nullopt;

    if (firstGroupEnd < 0) {
        if (!added.isEmpty()) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QByteArray();
            lines << group;
            lines << added;
        }
    } else {
        for (qsizetype k = 0; k < added.size(); ++k)
            lines.insert(firstGroupEnd + k, added[k]);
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

    const Found entry = readFile(entryPath);
    const std::optional<QByteArray> &existing = entry.text;
    const bool installed = installedCopy(places);
    // A program whose path launchers mishandle is started through a link of a plain name; no
    // entry of ours would name it while something else stands in the entry's place.
    QString launched = places.program;
    const QString link = linkPath(places);
    if (!entry.leftAlone && !launchersTakeAsItIs(places.program) && launchersTakeAsItIs(link)) {
        const bool needed = !installed || (existing && resolvedProgram(*existing).isEmpty());
        const QFileInfo before(link);
        const bool current = before.isSymLink() && before.symLinkTarget() == places.program;
        if (needed && linkTo(link, places.program)) {
            launched = link;
            if (!current)
                written << link;
        } else if (needed) {
            failed << link; // the program's own path, quoted, is the best left
        }
    }
    const QByteArray wanted = desktopEntry(launched);
    bool writeEntry;
    if (entry.leftAlone)
        writeEntry = false;
    else if (installed)
        writeEntry = existing && resolvedProgram(*existing).isEmpty();
    else
        writeEntry = existing != wanted;
    if (writeEntry)
        (writeFile(entryPath, wanted) ? written : failed) << entryPath;

    const QString mimeappsPath = places.configHome + QStringLiteral("/mimeapps.list");
    const Found mimeapps = readFile(mimeappsPath);
    if (!mimeapps.leftAlone) {
        if (const std::optional<QByteArray> updated = withDefaults(mimeapps.text.value_or(QByteArray())))
            (writeFile(mimeappsPath, *updated) ? written : failed) << mimeappsPath;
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
