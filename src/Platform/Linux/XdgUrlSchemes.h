#pragma once
#include <QString>
#include <QStringList>

#include <optional>

// Makes a freedesktop desktop hand the application's URL schemes ("talwen:", "talwen-mac:") to the
// running program, so that the browser can come back after a payment or a sign-in: a user desktop
// entry "talwen.desktop" in $XDG_DATA_HOME/applications whose Exec is this program's absolute
// path, and, unless the user already chose another handler, the default for both schemes in
// $XDG_CONFIG_HOME/mimeapps.list. An installed copy, whose system entry already runs it, keeps
// that entry; a user entry whose program is gone would hide it, so it is replaced. A program in a
// folder whose path launchers mishandle (a space, a quote, a backslash, a "%", ...) is named in
// Exec through a link of a plain name to it, $XDG_DATA_HOME/talwen/talwen.
class XdgUrlSchemes {
public:
    static inline const QString entryName = QStringLiteral("talwen.desktop");
    static const QStringList schemes;
    // Desktop entries and mimeapps.list are small text files: a real mimeapps.list is a few KiB,
    // an entry with every translation of its name and comment some tens. 1 MiB leaves a wide
    // margin and still keeps a start from holding a runaway file in memory; a larger one is left
    // alone like a FIFO.
    static constexpr qint64 maxFileBytes = 1024 * 1024;

    struct Places {
        QString program;    // absolute path of the running program
        QString dataHome;   // the user entry goes to its "applications" folder
        QString configHome; // holds mimeapps.list
        QStringList dataDirs; // where the system entries are
        QString databaseTool; // update-desktop-database, empty when not installed
        // The XDG folders of the environment (relative values ignored, as the base-directory rules
        // say) and the running program.
        static Places fromEnvironment();
    };

    // Brings the desktop entry and the defaults up to date, writing only what would change, and
    // returns the files written. Logs one line when something was written, one per failure. An
    // entry or mimeapps.list that is no regular file (a FIFO, a device, a folder, a link to one) or
    // larger than maxFileBytes is neither read nor written over: one line names it.
    static QStringList ensure(const Places &places);

    // The link that stands for a program whose path launchers mishandle.
    static QString linkPath(const Places &places);
    // The user entry's text for a program.
    static QByteArray desktopEntry(const QString &program);
    // The program of an Exec line (its first argument, unquoted and unescaped); none if empty.
    static std::optional<QString> execProgram(const QString &execValue);
    // mimeapps.list with our entry as the default for each scheme that has none yet in any
    // [Default Applications] group (readers disagree on which of several wins, so a choice in any
    // of them is the user's); none when nothing would change. Every other line is kept as it is.
    static std::optional<QByteArray> withDefaults(const QByteArray &mimeapps);
};
