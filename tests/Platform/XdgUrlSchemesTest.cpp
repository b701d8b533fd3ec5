// The start-up registration of the application's URL schemes with the freedesktop desktop, on
// private folders.
#include "Platform/Linux/XdgUrlSchemes.h"

#include "support/BoundedChild.h"
#include "support/DebugLogCapture.h"
#include "support/EndlessDevice.h"
#include "support/RunSync.h"
#include "support/ScopedEnv.h"
#include "support/WhatStandsAt.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include <sys/stat.h>

using testing_support::waitUntil;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

class XdgUrlSchemesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        places.program = makeProgram(QStringLiteral("build/src/talwen"));
        places.dataHome = root.filePath(QStringLiteral("data"));
        places.configHome = root.filePath(QStringLiteral("config"));
        places.dataDirs = {root.filePath(QStringLiteral("system"))};
    }

    // An executable file under the root.
    QString makeProgram(const QString &relative)
    {
        const QString path = root.filePath(relative);
        writeAll(path, "#!/bin/sh\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString entryPath() const { return places.dataHome + QStringLiteral("/applications/talwen.desktop"); }
    QString mimeappsPath() const { return places.configHome + QStringLiteral("/mimeapps.list"); }
    QString systemEntryPath() const { return places.dataDirs.first() + QStringLiteral("/applications/talwen.desktop"); }

    QTemporaryDir root;
    XdgUrlSchemes::Places places;
};

// On a first start ensure returns the user entry's path and then the mimeapps.list path, in that
// order. The second call returns an empty list and leaves both files' modification times as they
// were, so ensure skips the write when the content would not change.
TEST_F(XdgUrlSchemesTest, AFirstStartWritesTheEntryAndBothDefaultsAndASecondNothing)
{
    testing_support::DebugLogCapture log;
    EXPECT_EQ(XdgUrlSchemes::ensure(places), (QStringList{entryPath(), mimeappsPath()}));
    // The expected entry, byte for byte: Exec is the program's absolute path followed by %u, and
    // MimeType names both URL schemes the list below maps to talwen.desktop.
    EXPECT_EQ(readAll(entryPath()), "[Desktop Entry]\n"
                                    "Type=Application\n"
                                    "Name=Talwen\n"
                                    "Comment=Voice typing, meetings and calls\n"
                                    "Exec=" + places.program.toUtf8() + " %u\n"
                                    "Icon=talwen\n"
                                    "Terminal=false\n"
                                    "Categories=Utility;Accessibility;\n"
                                    "MimeType=x-scheme-handler/talwen;x-scheme-handler/talwen-mac;\n"
                                    "StartupNotify=false\n");
    EXPECT_EQ(readAll(mimeappsPath()), "[Default Applications]\n"
                                       "x-scheme-handler/talwen=talwen.desktop;\n"
                                       "x-scheme-handler/talwen-mac=talwen.desktop;\n");
    // Both written paths share one log line, joined by ", ", so a run that writes anything adds
    // exactly one line with this prefix.
    EXPECT_EQ(log.matching(QStringLiteral("URL schemes: ")),
              QStringList{QStringLiteral("URL schemes: registered the talwen and talwen-mac links in ") + entryPath()
                          + QStringLiteral(", ") + mimeappsPath()});

    // Comparing modification times proves the second call did not write at all, which an
    // equal-content check alone would not show.
    const QDateTime entryTime = QFileInfo(entryPath()).lastModified();
    const QDateTime listTime = QFileInfo(mimeappsPath()).lastModified();
    EXPECT_TRUE(XdgUrlSchemes::ensure(places).isEmpty());
    EXPECT_EQ(QFileInfo(entryPath()).lastModified(), entryTime);
    EXPECT_EQ(QFileInfo(mimeappsPath()).lastModified(), listTime);
    // The count is still one, so a run that writes nothing also logs nothing under this prefix.
    EXPECT_EQ(log.matching(QStringLiteral("URL schemes: ")).size(), 1);

    // The program moved (another build folder): only the entry follows it.
    places.program = makeProgram(QStringLiteral("elsewhere/talwen"));
    // The list maps the schemes to talwen.desktop, whatever the program's path, so a moved program
    // changes only the Exec line of the entry.
    EXPECT_EQ(XdgUrlSchemes::ensure(places), QStringList{entryPath()});
    EXPECT_TRUE(readAll(entryPath()).contains("Exec=" + places.program.toUtf8() + " %u\n"));
}

// withDefaults takes the old list text and returns the new text, or nullopt when both schemes
// already have a non-empty choice and nothing would change.
TEST_F(XdgUrlSchemesTest, DefaultsAreAddedWhereNobodyChoseAndEveryOtherLineIsKept)
{
    struct Row {
        const char *name;
        QByteArray before;
        std::optional<QByteArray> after;
    };
    // The rows trace these rules. A missing key goes at the end of the first [Default
    // Applications] group, before the blank line that parts it from the next group. A value that
    // is empty, or only spaces and a semicolon, counts as unset and is replaced in place. With no
    // such group at all, one is appended after a blank line, adding the missing final newline
    // first. A key set in any such group counts, but a key in another group does not.
    const Row rows[] = {
        {"the user's own handler for one scheme",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
         "x-scheme-handler/talwen=other.desktop;talwen.desktop;\ntext/html = firefox.desktop\n\n[Removed Associations]\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
         "x-scheme-handler/talwen=other.desktop;talwen.desktop;\ntext/html = firefox.desktop\n"
         "x-scheme-handler/talwen-mac=talwen.desktop;\n\n[Removed Associations]\n"},
        {"both chosen already", "[Default Applications]\nx-scheme-handler/talwen-mac=mine.desktop\nx-scheme-handler/talwen=talwen.desktop;\n",
         std::nullopt},
        {"an empty choice is nobody's",
         "[Default Applications]\nx-scheme-handler/talwen=\nx-scheme-handler/talwen-mac= ; \n",
         "[Default Applications]\nx-scheme-handler/talwen=talwen.desktop;\nx-scheme-handler/talwen-mac=talwen.desktop;\n"},
        {"no group yet, no final newline", "# kept\n[Added Associations]\na/b=c.desktop;",
         "# kept\n[Added Associations]\na/b=c.desktop;\n\n[Default Applications]\n"
         "x-scheme-handler/talwen=talwen.desktop;\nx-scheme-handler/talwen-mac=talwen.desktop;\n"},
        {"the user's choice in a second such group",
         "[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\na/b=c.desktop;\n\n"
         "[Default Applications]\nx-scheme-handler/talwen-mac=mybrowser.desktop;\n",
         "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/talwen=talwen.desktop;\n\n"
         "[Added Associations]\na/b=c.desktop;\n\n[Default Applications]\nx-scheme-handler/talwen-mac=mybrowser.desktop;\n"},
        {"both chosen, each in another such group",
         "[Default Applications]\nx-scheme-handler/talwen=a.desktop\n[Default Applications]\nx-scheme-handler/talwen-mac=b.desktop\n",
         std::nullopt},
        {"an empty choice in the first group and a real one in the second",
         "[Default Applications]\nx-scheme-handler/talwen-mac=\n[Default Applications]\nx-scheme-handler/talwen-mac=b.desktop\n",
         "[Default Applications]\nx-scheme-handler/talwen-mac=\nx-scheme-handler/talwen=talwen.desktop;\n"
         "[Default Applications]\nx-scheme-handler/talwen-mac=b.desktop\n"},
        {"empty choices in two groups both become ours",
         "[Default Applications]\nx-scheme-handler/talwen=\n[Default Applications]\nx-scheme-handler/talwen= ;\n"
         "x-scheme-handler/talwen-mac=b.desktop\n",
         "[Default Applications]\nx-scheme-handler/talwen=talwen.desktop;\n[Default Applications]\n"
         "x-scheme-handler/talwen=talwen.desktop;\nx-scheme-handler/talwen-mac=b.desktop\n"},
        {"a key of another group does not count",
         "[Added Associations]\nx-scheme-handler/talwen=other.desktop;\n[Default Applications]\n",
         "[Added Associations]\nx-scheme-handler/talwen=other.desktop;\n[Default Applications]\n"
         "x-scheme-handler/talwen=talwen.desktop;\nx-scheme-handler/talwen-mac=talwen.desktop;\n"},
    };
    // Streaming row.name into the failure message labels the failing row, since all rows share one
    // EXPECT.
    for (const Row &row : rows) {
        EXPECT_EQ(XdgUrlSchemes::withDefaults(row.before), row.after) << row.name;
    }

    // On disk: the user's file is rewritten with the one line added, nothing else.
    writeAll(mimeappsPath(), rows[0].before);
    // Runs the first row through ensure on disk, to show that the file's rewrite uses the same
    // transform as withDefaults.
    XdgUrlSchemes::ensure(places);
    // Row 0 has an after value, so dereferencing it here is valid.
    EXPECT_EQ(readAll(mimeappsPath()), *rows[0].after);
}

TEST_F(XdgUrlSchemesTest, ExecNamesTheProgramQuotedOnlyWhereTheFormatRequires)
{
    const struct {
        const char *program;
        const char *exec;
    } rows[] = {
        {"/opt/talwen/bin/talwen", "Exec=/opt/talwen/bin/talwen %u\n"},
        {"/home/ann/My Apps/talwen", "Exec=\"/home/ann/My Apps/talwen\" %u\n"},
        {"/tmp/100%/talwen", "Exec=/tmp/100%%/talwen %u\n"},
        {"/tmp/a\"b$c`d\\e/talwen", "Exec=\"/tmp/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e/talwen\" %u\n"},
    };
    for (const auto &row : rows) {
        // desktopEntry builds the whole entry text from a path; only its Exec line is checked
        // here.
        const QByteArray entry = XdgUrlSchemes::desktopEntry(QString::fromUtf8(row.program));
        EXPECT_TRUE(entry.contains(row.exec)) << row.program << "\n" << entry.constData();
    }
    // Read back the way a launcher reads it (the value's own escapes already undone).
    const struct {
        const char *exec;
        // nullopt means no program could be read from the value.
        std::optional<QString> program;
    } reads[] = {
        {"/opt/talwen/bin/talwen %u", QStringLiteral("/opt/talwen/bin/talwen")},
        {"\"/home/ann/My Apps/talwen\" %u", QStringLiteral("/home/ann/My Apps/talwen")},
        {"\"/tmp/a\\\"b\\$c/talwen\" %u", QStringLiteral("/tmp/a\"b$c/talwen")},
        {"/tmp/100%%/talwen", QStringLiteral("/tmp/100%/talwen")},
        {"talwen %u", QStringLiteral("talwen")},
        {"\"/unterminated %u", std::nullopt},
        {"   ", std::nullopt},
    };
    // execProgram undoes the quoting and returns the first word. %% reads back as %. A bare name
    // comes back as it stands. An unterminated quote or a blank value gives nullopt.
    for (const auto &row : reads)
        EXPECT_EQ(XdgUrlSchemes::execProgram(QString::fromUtf8(row.exec)), row.program) << row.exec;
}

// A path with a space and a percent sign gets three writes: the entry, the list and the link under
// the data home (see the next test). The second start then finds nothing to do.
TEST_F(XdgUrlSchemesTest, AProgramInAFolderWithSpacesIsFoundAgain)
{
    places.program = makeProgram(QStringLiteral("My Builds/100% new/talwen"));
    EXPECT_EQ(XdgUrlSchemes::ensure(places).size(), 3);
    EXPECT_TRUE(XdgUrlSchemes::ensure(places).isEmpty());

    // Installed from there: its system entry is recognised through the quoting, and a stale user
    // entry that would hide it is replaced.
    writeAll(systemEntryPath(), XdgUrlSchemes::desktopEntry(places.program));
    // A stale user entry naming a program that no longer exists.
    writeAll(entryPath(), XdgUrlSchemes::desktopEntry(root.filePath(QStringLiteral("gone/talwen"))));
    // The system entry names this program through the quoting, but the stale user entry would hide
    // it, so the entry is the only path rewritten.
    EXPECT_EQ(XdgUrlSchemes::ensure(places), QStringList{entryPath()});
    // Because the program's path is odd, the replacement entry names the link rather than the
    // program.
    EXPECT_EQ(readAll(entryPath()), XdgUrlSchemes::desktopEntry(XdgUrlSchemes::linkPath(places)));
}

TEST_F(XdgUrlSchemesTest, AProgramWhosePathLaunchersMishandleIsStartedThroughAPlainLink)
{
    // The link always sits at the data home's talwen/talwen, whatever the program is called.
    const QString link = XdgUrlSchemes::linkPath(places);
    EXPECT_EQ(link, places.dataHome + QStringLiteral("/talwen/talwen"));
    const struct {
        const char *folder;
        bool throughLink;
    } rows[] = {
        {"plain-1.0_x+y,z@w:v/bin", false},
        {"with space", true},
        {"with\"quote", true},
        {"with'quote", true},
        {"with\\backslash", true},
        {"100%", true},
        {"a$b", true},
        {"a`b", true},
        {"glob*?[x]", true},
        {"tilde~", true},
        {"a;b&c|d", true},
        {"tab\there", true},
        {"语音", false},
    };
    // Each row reuses the same places, so every pass switches the program from the previous row's
    // folder. The second ensure inside the loop shows each state settles after one start.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.folder);
        places.program = makeProgram(QString::fromUtf8(row.folder) + QStringLiteral("/talwen"));
        const QStringList written = XdgUrlSchemes::ensure(places);
        // Takes the Exec value: the text after the first "\nExec=" up to the next newline.
        const QString exec = QString::fromUtf8(readAll(entryPath())).section(QStringLiteral("\nExec="), 1).section(QLatin1Char('\n'), 0, 0);
        if (row.throughLink) {
            EXPECT_EQ(exec, link + QStringLiteral(" %u"));
            EXPECT_TRUE(written.contains(link));
            // The link is a symbolic link whose target is the program itself, and both resolve to
            // the same canonical file.
            EXPECT_EQ(QFileInfo(link).symLinkTarget(), places.program);
            EXPECT_EQ(QFileInfo(link).canonicalFilePath(), QFileInfo(places.program).canonicalFilePath());
        } else {
            EXPECT_EQ(exec, places.program + QStringLiteral(" %u"));
            // For letters, digits and the punctuation in the plain rows, even non-ASCII ones, the
            // entry names the program directly and the link is not among the written paths.
            EXPECT_FALSE(written.contains(link));
        }
        EXPECT_TRUE(XdgUrlSchemes::ensure(places).isEmpty());
    }

    // Another odd folder later: only the link follows; the entry already names it.
    places.program = makeProgram(QStringLiteral("with space/talwen"));
    XdgUrlSchemes::ensure(places);
    places.program = makeProgram(QStringLiteral("other 100%/talwen"));
    // The entry already names the link, so going from one odd folder to another re-points only the
    // link.
    EXPECT_EQ(XdgUrlSchemes::ensure(places), QStringList{link});
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), places.program);

    // Where the link's own folder is odd too, the program's own path, quoted, is all there is.
    places.dataHome = root.filePath(QStringLiteral("odd data"));
    // With a space in the data home, the link's own path would need quoting too. The entry then
    // names the program, quoted, and no link is made there.
    XdgUrlSchemes::ensure(places);
    EXPECT_TRUE(readAll(entryPath()).contains(XdgUrlSchemes::desktopEntry(places.program)));
    EXPECT_FALSE(QFileInfo::exists(XdgUrlSchemes::linkPath(places)));
}

TEST_F(XdgUrlSchemesTest, AnInstalledCopyKeepsItsSystemEntry)
{
    // `cmake --install` puts "Exec=talwen %u" in the system folder and the program on PATH.
    const QString installed = makeProgram(QStringLiteral("prefix/bin/talwen"));
    // The installed entry names the program by bare name, which resolves only through PATH.
    writeAll(systemEntryPath(), "[Desktop Entry]\nType=Application\nName=Talwen\nExec=talwen %u\n"
                                "MimeType=x-scheme-handler/talwen;x-scheme-handler/talwen-mac;\n");
    // ScopedEnv sets PATH for this test's scope, with the installed program's folder first, so the
    // bare name resolves to it.
    testing_support::ScopedEnv path("PATH", QFileInfo(installed).absolutePath().toUtf8() + ":/usr/bin:/bin");
    places.program = installed;

    // No user entry of its own, only the defaults.
    EXPECT_EQ(XdgUrlSchemes::ensure(places), QStringList{mimeappsPath()});
    EXPECT_FALSE(QFileInfo::exists(entryPath()));

    // A user entry for another program that still exists is somebody's choice: kept.
    const QByteArray otherBuild = XdgUrlSchemes::desktopEntry(makeProgram(QStringLiteral("checkout/build/talwen")));
    writeAll(entryPath(), otherBuild);
    // A user entry naming another existing program is left as it is, and nothing is returned.
    EXPECT_TRUE(XdgUrlSchemes::ensure(places).isEmpty());
    EXPECT_EQ(readAll(entryPath()), otherBuild);

    // One whose program is gone would hide the system entry: replaced.
    QFile::remove(root.filePath(QStringLiteral("checkout/build/talwen")));
    // Once that program is gone, the user entry is replaced with one naming the installed program.
    EXPECT_EQ(XdgUrlSchemes::ensure(places), QStringList{entryPath()});
    EXPECT_EQ(readAll(entryPath()), XdgUrlSchemes::desktopEntry(installed));

    // A build that is not the installed program writes its own entry as usual.
    places.program = makeProgram(QStringLiteral("build/talwen"));
    // A program other than the one the system entry resolves to gets its own user entry.
    EXPECT_EQ(XdgUrlSchemes::ensure(places), QStringList{entryPath()});
}

TEST_F(XdgUrlSchemesTest, TheHandlerCacheIsUpdatedWhenTheEntryIsWritten)
{
    // Stands in for update-desktop-database: writes its arguments, one per line, where the test reads.
    const QString record = root.filePath(QStringLiteral("tool-arguments"));
    // databaseTool is run after the entry is written, with the entry's applications folder as its
    // argument.
    places.databaseTool = root.filePath(QStringLiteral("update desktop database"));
    // The script writes a .part file and renames it, so the test never reads a half-written
    // record.
    writeAll(places.databaseTool, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record.toUtf8() + ".part\" && mv \"" + record.toUtf8()
                                      + ".part\" \"" + record.toUtf8() + "\"\n");
    QFile::setPermissions(places.databaseTool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A data home with a space and a semicolon. The record must then hold it as one whole line, so
    // the path reached the tool as a single argument and was not split or run as a command.
    places.dataHome = root.filePath(QStringLiteral("data; rm -rf x"));

    XdgUrlSchemes::ensure(places);
    // The test polls for up to 10 s rather than assuming the tool has finished when ensure
    // returns.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(record); }, std::chrono::seconds(10)));
    EXPECT_EQ(readAll(record), places.dataHome.toUtf8() + "/applications\n");
}

// Each of the files the registration reads, with whatever a user (or a dotfile manager, or a
// mistake) can put at its path. Opening a FIFO blocks and a link to a zero device reads without
// end, so every start runs in a child under a watchdog: a regression fails here instead of hanging.
TEST_F(XdgUrlSchemesTest, WhatIsNoRegularFileIsLeftAloneAndALinkToOneIsWrittenThrough)
{
    using Make = std::function<void(const QString &path, const QString &aside, const QByteArray &text)>;
    // make builds the object at path, with aside as a second path a link can point to. regular
    // tells whether ensure is expected to read and write through the object.
    struct Kind {
        const char *name;
        Make make;
        bool regular;
    };
    std::vector<Kind> kinds{
        {"FIFO", [](const QString &path, const QString &, const QByteArray &) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         }, false},
        {"folder", [](const QString &path, const QString &, const QByteArray &) { ASSERT_TRUE(QDir().mkpath(path)); }, false},
        {"past the bound", [](const QString &path, const QString &, const QByteArray &text) {
             writeAll(path, text);
             // One byte past maxFileBytes, which the log line below calls 1 MiB.
             ASSERT_TRUE(QFile::resize(path, XdgUrlSchemes::maxFileBytes + 1)); // sparse: no real space taken
         }, false},
        {"link to a regular file", [](const QString &path, const QString &aside, const QByteArray &text) {
             writeAll(aside, text);
             ASSERT_TRUE(QFile::link(aside, path));
         }, true},
        {"regular file", [](const QString &path, const QString &, const QByteArray &text) { writeAll(path, text); }, true},
    };
    const QString zero = testing_support::zeroDeviceIn(root.path());
    // zeroDeviceIn returns an empty path where no such device can be set up, and that kind is then
    // skipped.
    if (!zero.isEmpty()) {
        kinds.push_back({"link to a zero device", [zero](const QString &path, const QString &, const QByteArray &) {
                             ASSERT_TRUE(QFile::link(zero, path));
                         }, false});
    }

    enum class File { entry, mimeapps, systemEntry };
    const struct {
        const char *name;
        File file;
    } files[] = {{"user entry", File::entry}, {"mimeapps.list", File::mimeapps}, {"system entry", File::systemEntry}};

    // ensure() is a few look-ups and two small writes: milliseconds, and far less than this even
    // on a machine busy with several builds. A blocking open or an endless read never ends.
    constexpr auto limit = std::chrono::seconds(20);

    // Every file is crossed with every kind, giving three times five or six cases.
    for (const auto &file : files) {
        for (const auto &kind : kinds) {
            SCOPED_TRACE(std::string(file.name) + " as a " + kind.name);
            // A fresh folder per case keeps one case's leftovers out of the next. Only the program
            // stays under the fixture's root.
            QTemporaryDir caseRoot;
            places.dataHome = caseRoot.filePath(QStringLiteral("data"));
            places.configHome = caseRoot.filePath(QStringLiteral("config"));
            places.dataDirs = {caseRoot.filePath(QStringLiteral("system"))};
            const QString aside = caseRoot.filePath(QStringLiteral("dotfiles/kept"));

            // The text each file holds before the start, and what the start makes of it when it
            // can read it: a stale entry is renewed, the defaults are added to the user's list,
            // and an installed copy's system entry (naming this very program) keeps the user
            // entry from being written at all.
            QString path;
            QByteArray before;
            QByteArray after;
            QStringList writtenWhenRead;
            QStringList writtenWhenLeftAlone;
            switch (file.file) {
            case File::entry:
                path = entryPath();
                // The stale entry names a program that is not there, so a readable entry is
                // renewed.
                before = XdgUrlSchemes::desktopEntry(root.filePath(QStringLiteral("gone/talwen")));
                after = XdgUrlSchemes::desktopEntry(places.program);
                writtenWhenRead = {entryPath(), mimeappsPath()};
                writtenWhenLeftAlone = {mimeappsPath()};
                break;
            case File::mimeapps:
                path = mimeappsPath();
                before = "[Added Associations]\ntext/plain=gedit.desktop;\n";
                after = *XdgUrlSchemes::withDefaults(before);
                writtenWhenRead = {entryPath(), mimeappsPath()};
                writtenWhenLeftAlone = {entryPath()};
                break;
            case File::systemEntry:
                path = systemEntryPath();
                // When the system entry can be read, it names this program and keeps the user
                // entry from being written. When it is left alone, the user entry is written as if
                // there were no system entry.
                before = XdgUrlSchemes::desktopEntry(places.program);
                after = before;
                writtenWhenRead = {mimeappsPath()};
                writtenWhenLeftAlone = {entryPath(), mimeappsPath()};
                break;
            }
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            kind.make(path, aside, before);
            // What stood at the path before the start, so that a case left alone can be shown
            // unchanged afterwards.
            const std::string stoodBefore = testing_support::whatStandsAt(path);

            testing_support::DebugLogCapture log;
            // runInChildWithin returns nullopt when the child does not finish within limit. The
            // written paths come back joined by newlines.
            const std::optional<QByteArray> written = testing_support::runInChildWithin(limit, [&] {
                return XdgUrlSchemes::ensure(places).join(QLatin1Char('\n')).toUtf8();
            });
            ASSERT_TRUE(written) << "the start did not end within " << limit.count() << " s";
            // Only log lines about this path being left alone.
            const QStringList leftAloneLines = log.matching(QStringLiteral("URL schemes: ") + path + QStringLiteral(" is not "));
            if (kind.regular) {
                EXPECT_EQ(written->toStdString(), writtenWhenRead.join(QLatin1Char('\n')).toStdString());
                EXPECT_EQ(readAll(path), after);
                EXPECT_TRUE(leftAloneLines.isEmpty()) << leftAloneLines.join(QLatin1Char('\n')).toStdString();
                // A dotfile manager's link stays a link; its target took the new text.
                if (QFileInfo(aside).exists()) {
                    // The aside file exists only for the link kind.
                    EXPECT_EQ(QFileInfo(path).symLinkTarget(), aside);
                    EXPECT_EQ(readAll(aside), after);
                }
                // A second start reads it again (through the link, where there is one) and finds
                // nothing left to change.
                EXPECT_EQ(testing_support::runInChildWithin(limit, [&] {
                    return XdgUrlSchemes::ensure(places).join(QLatin1Char('\n')).toUtf8();
                }), QByteArray());
            } else {
                EXPECT_EQ(written->toStdString(), writtenWhenLeftAlone.join(QLatin1Char('\n')).toStdString());
                // The FIFO, folder, oversized file or device link is exactly as it was.
                EXPECT_EQ(testing_support::whatStandsAt(path), stoodBefore);
                EXPECT_EQ(leftAloneLines.join(QLatin1Char('\n')).toStdString(),
                          ("URL schemes: " + path + " is not a readable regular file of at most 1 MiB; left alone").toStdString());
                EXPECT_FALSE(log.contains(QStringLiteral("could not write")));
                // Nothing was made beside it either, such as a save's temporary file.
                EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                          QStringList{QFileInfo(path).fileName()});
            }
        }
    }
}

TEST_F(XdgUrlSchemesTest, AFolderThatCannotBeWrittenIsLoggedAndStartUpGoesOn)
{
    // A plain file where the data folder belongs, so the entry's folder cannot be made.
    writeAll(root.filePath(QStringLiteral("data")), "a file where the folder should be");
    testing_support::DebugLogCapture log;
    // The failed entry write is logged, and the list, which lives under the config home, is still
    // written and returned.
    EXPECT_EQ(XdgUrlSchemes::ensure(places), QStringList{mimeappsPath()});
    EXPECT_EQ(log.matching(QStringLiteral("URL schemes: could not write ")),
              QStringList{QStringLiteral("URL schemes: could not write ") + entryPath()});
}

} // namespace
