// The settings page's preferences: the stored microphone choice, noise reduction and sound cues
// through AppState, the sound style and its preview, the display name, launch at login, about
// and quit.
#include "SettingsTestSupport.h"

#include "UI/Common/KitButton.h"
#include "UI/Main/Pages/Settings/AccountCard.h"
#include "UI/Main/Pages/Settings/DisplayNameAlert.h"
#include "UI/Main/Pages/Settings/SettingsPresentation.h"
#include "Utilities/QuitSteps.h"
#include "support/BoundedChild.h"
#include "support/DebugLogCapture.h"
#include "support/EndlessDevice.h"
#include "support/WhatStandsAt.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace settings_testing;

// Reads an Exec value back as the freedesktop Desktop Entry format defines it: the string escapes, then
// the quoting, then "%%".
QStringList readExec(const QString &value)
{
    // First pass undoes the string escapes: a backslash before n, t or r gives that control
    // character, before s a space, and before anything else that character itself, so "\\\\"
    // becomes one backslash. A backslash at the very end has no character after it and is kept as
    // it is.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value[++i];
            unescaped += next == QLatin1Char('n') ? QChar('\n') : next == QLatin1Char('t') ? QChar('\t')
                       : next == QLatin1Char('r') ? QChar('\r') : next == QLatin1Char('s') ? QChar(' ') : next;
        } else {
            unescaped += value[i];
        }
    }
    // Second pass splits on unquoted spaces only; tabs stay inside an argument. `any` marks that a
    // quote opened the current argument, so an empty pair of quotes still yields an empty
    // argument, while two spaces in a row yield none. Example: `"a b" c` gives ["a b", "c"].
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            // Inside quotes a backslash takes the next character literally; in the written entry
            // it is what protects a quote, dollar, backtick or backslash.
            if (c == QLatin1Char('\\') && i + 1 < unescaped.size())
                current += unescaped[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            quoted = any = true;
        } else if (c == QLatin1Char(' ')) {
            if (any || !current.isEmpty())
                arguments << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    // The last argument has no space after it, so it is flushed once the loop ends.
    if (any || !current.isEmpty())
        arguments << current;
    // "%%" is undone only after splitting, so a quoted `/a b/100%%` reads back as the single
    // argument `/a b/100%`.
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

// Returns each line's key and value, split at the first '='. Lines with no '=' or a leading '='
// are skipped, and a repeated key keeps its last value. A failed open is recorded and the function
// goes on with empty content, which also fails the header check.
QMap<QString, QString> readEntry(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QMap<QString, QString> keys;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QStringLiteral("[Desktop Entry]"));
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

TEST_F(SettingsFixture, TheMicrophoneChoiceIsStoredOnlyWhenTheUserPicks)
{
    SettingsPage &view = build();
    QComboBox *picker = view.micPicker();
    // Three entries: the default at index 0, then the device list.
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemData(0).toString(), QStringLiteral("default"));
    // The device's name is kept literally as item text, markup characters included.
    EXPECT_EQ(picker->itemText(1), QStringLiteral("USB <b>Mic</b>"));
    EXPECT_EQ(picker->currentIndex(), 0);
    // Building the page stores nothing; only a pick writes the key.
    EXPECT_FALSE(defaults.contains(QStringLiteral("selectedMic")));

    QSignalSpy activated(picker, &QComboBox::activated);
    // Emitting activated stands for a user's pick; the page stores that item's data, so index 2
    // stores "alsa_input.pci-2" and index 0 stores "default".
    picker->activated(2);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("selectedMic")), QStringLiteral("alsa_input.pci-2"));
    picker->activated(0);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("selectedMic")), QStringLiteral("default"));

    // A stored device that is gone: nothing selected, the stored value kept.
    defaults.setString(QStringLiteral("selectedMic"), QStringLiteral("alsa_input.unplugged"));
    // The rebuilt page finds no item whose data matches, so it shows index -1 and does not
    // overwrite the stored value with the default.
    rebuild();
    EXPECT_EQ(page->micPicker()->currentIndex(), -1);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("selectedMic")), QStringLiteral("alsa_input.unplugged"));

    // No devices at all: the default entry alone.
    devices.devices.clear();
    defaults.remove(QStringLiteral("selectedMic"));
    rebuild();
    // With no devices the picker holds the default entry alone; it is selected, and still nothing
    // is stored.
    EXPECT_EQ(page->micPicker()->count(), 1);
    EXPECT_EQ(page->micPicker()->currentIndex(), 0);
    EXPECT_FALSE(defaults.contains(QStringLiteral("selectedMic")));
}

TEST_F(SettingsFixture, NoiseAndSoundTogglesGoThroughAppStateAndSoundOffHidesTheStylePicker)
{
    SettingsPage &view = build();
    ASSERT_TRUE(view.noiseToggle()->isChecked());
    ASSERT_TRUE(view.soundToggle()->isChecked());
    EXPECT_TRUE(view.stylePicker()->isVisible());
    EXPECT_TRUE(view.stylePickerDivider()->isVisible());

    // Each click writes through AppState, which both changes the live state and persists the key
    // in defaults.
    view.noiseToggle()->click();
    EXPECT_FALSE(state->noiseCancellation());
    EXPECT_EQ(defaults.boolValue(QStringLiteral("noiseCancellation")), false);
    view.soundToggle()->click();
    EXPECT_FALSE(state->soundEnabled());
    EXPECT_EQ(defaults.boolValue(QStringLiteral("soundEnabled")), false);
    // Turning sounds off hides the style picker and its divider together, while the rows after
    // them stay visible.
    EXPECT_FALSE(view.stylePicker()->isVisible());
    EXPECT_FALSE(view.stylePickerDivider()->isVisible());
    EXPECT_TRUE(view.launchToggle()->isVisible());

    // Changes made elsewhere show too.
    state->setSoundEnabled(true);
    // The page listens to AppState, so a change made there updates the toggle and the picker's
    // visibility without a click.
    EXPECT_TRUE(view.soundToggle()->isChecked());
    EXPECT_TRUE(view.stylePicker()->isVisible());
    state->setNoiseCancellation(true);
    EXPECT_TRUE(view.noiseToggle()->isChecked());
}

TEST_F(SettingsFixture, ChoosingAStyleStoresItSilentlyAndAPreviewPlaysWithoutStoring)
{
    SettingsPage &view = build();
    EXPECT_EQ(view.chosenStyleLabel()->text(), QStringLiteral("Talwen Aurora"));
    EXPECT_FALSE(view.styleList()->isVisible());
    view.stylePickerHeader()->click();
    ASSERT_TRUE(view.styleList()->isVisible());
    // Opening the list shows twelve row buttons whose object names start with "style_".
    EXPECT_EQ(view.styleList()->findChildren<QAbstractButton *>(QRegularExpression(QStringLiteral("^style_"))).size(), 12);

    // The play count is taken before choosing, so a later equal count shows that choosing played
    // nothing.
    const std::size_t playsBefore = players.plays().size();
    view.styleRow(SoundEffectStyle::bellPair)->click();
    EXPECT_EQ(defaults.stringValue(SoundPlayer::styleKey), QStringLiteral("bellPair"));
    EXPECT_EQ(sounds.currentStyle(), SoundEffectStyle::bellPair);
    EXPECT_EQ(view.chosenStyleLabel()->text(), QStringLiteral("Bell Pair"));
    EXPECT_TRUE(view.styleRow(SoundEffectStyle::bellPair)->isChecked());
    EXPECT_FALSE(view.styleRow(SoundEffectStyle::auroraDefault)->isChecked());
    EXPECT_EQ(players.plays().size(), playsBefore);

    // A preview plays through the players but leaves the stored key, the model's style and the
    // header label on the chosen style.
    view.previewButton(SoundEffectStyle::pop)->click();
    EXPECT_GT(players.plays().size(), playsBefore);
    EXPECT_EQ(defaults.stringValue(SoundPlayer::styleKey), QStringLiteral("bellPair"));
    EXPECT_EQ(view.model().soundStyle(), SoundEffectStyle::bellPair);
    EXPECT_EQ(view.chosenStyleLabel()->text(), QStringLiteral("Bell Pair"));
}

TEST_F(SettingsFixture, TheDisplayNameIsStoredTrimmedAndABlankNameOrResetRemovesIt)
{
    signIn(UserPlan::free);
    SettingsPage &view = build();
    const QString key = QStringLiteral("auth.displayNameOverride");
    // Counts every time the session announces a name change across all the saves below.
    QSignalSpy announced(session.get(), &AuthSession::displayNameChanged);

    // `stored` is nullopt where nothing should be stored: a blank entry removes the override and
    // the card falls back to the account's name, "Ada".
    struct Row {
        QString typed;
        std::optional<QString> stored;
        QString shown;
    } rows[] = {
        {QStringLiteral("  Lin  "), QStringLiteral("Lin"), QStringLiteral("Lin")},
        {QStringLiteral("\n 林晓\t"), QStringLiteral("林晓"), QStringLiteral("林晓")},
        {QStringLiteral("  \n "), std::nullopt, QStringLiteral("Ada")},
    };
    for (const Row &row : rows) {
        view.accountCard()->editNameButton()->click();
        DisplayNameAlert *alert = view.nameAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(host->isPresenting(alert));
        // The field starts with the name shown now.
        EXPECT_EQ(alert->field()->text(), authManager->effectiveDisplayName());
        // As typed: the field's edit signal (line breaks cannot be typed as keys).
        alert->field()->setText(row.typed);
        // QLineEdit::setText emits textChanged but not textEdited, so the signal a typing user
        // would cause is emitted by hand.
        Q_EMIT alert->field()->textEdited(row.typed);
        alert->saveButton()->click();
        // Saving closes the alert, so each row opens a fresh one.
        EXPECT_EQ(view.nameAlert(), nullptr);
        EXPECT_EQ(defaults.stringValue(key), row.stored) << row.typed.toStdString();
        EXPECT_EQ(view.accountCard()->nameLabel()->text(), row.shown);
        EXPECT_EQ(state->userName(), QStringLiteral("Ada")); // the account's own name is unchanged
    }
    // Each save re-announced the session's name twice, ending where it was.
    EXPECT_EQ(announced.size(), 6);
    EXPECT_EQ(session->displayName(), QStringLiteral("Ada"));

    // An override is seeded directly so the reset below has something to remove.
    defaults.setString(key, QStringLiteral("Someone"));
    view.accountCard()->editNameButton()->click();
    view.nameAlert()->resetButton()->click();
    EXPECT_FALSE(defaults.contains(key));
    // A reset with nothing stored leaves the key absent; Cancel changes nothing.
    view.accountCard()->editNameButton()->click();
    // A second reset with nothing stored must succeed and leave the key absent.
    view.nameAlert()->resetButton()->click();
    EXPECT_FALSE(defaults.contains(key));
    view.accountCard()->editNameButton()->click();
    view.nameAlert()->field()->setText(QStringLiteral("Nope"));
    // Cancel discards the typed text and closes the alert.
    view.nameAlert()->cancelButton()->click();
    EXPECT_FALSE(defaults.contains(key));
    EXPECT_EQ(view.nameAlert(), nullptr);
}

TEST_F(SettingsFixture, LaunchAtLoginWritesAQuotedAbsoluteExecAndRemovesOnlyItsOwnFile)
{
    SettingsPage &view = build();
    EXPECT_FALSE(view.launchToggle()->isChecked());
    // The fixture's autostart folder lies under its temporary directory.
    const QString folder = dir.filePath(QStringLiteral("config/autostart"));

    view.launchToggle()->click();
    EXPECT_TRUE(view.launchToggle()->isChecked());
    const QString path = folder + QStringLiteral("/talwen.desktop");
    ASSERT_TRUE(QFileInfo::exists(path));
    const QMap<QString, QString> entry = readEntry(path);
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")), QStringLiteral("Talwen"));
    // Read back per the format, the Exec line gives one argument: the program path with its space
    // and percent sign intact.
    EXPECT_EQ(readExec(entry.value(QStringLiteral("Exec"))), QStringList{QStringLiteral("/opt/My Apps/talwen 100%")});
    // The raw text holds no "0% " run, so the percent in "100%" is not left single with a space
    // after it.
    EXPECT_FALSE(entry.value(QStringLiteral("Exec")).contains(QStringLiteral("0% ")));

    // Seeded from the file each time the page is built.
    rebuild();
    // The switch is seeded from whether the file exists when the page is built.
    EXPECT_TRUE(page->launchToggle()->isChecked());

    // A foreign entry in the same folder must survive switching off.
    QFile other(folder + QStringLiteral("/other.desktop"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[Desktop Entry]\nName=Other\n");
    other.close();
    page->launchToggle()->click();
    EXPECT_FALSE(page->launchToggle()->isChecked());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(other.fileName()));
    rebuild();
    EXPECT_FALSE(page->launchToggle()->isChecked());
}

// Every way a user can flip the switch (the mouse, the keyboard, a screen reader's actions) runs
// the click's path: the autostart file follows the switch, the announced state is the true one.
TEST_F(SettingsFixture, LaunchAtLoginFollowsTheSwitchWhicheverWayItIsPressed)
{
    // Builds a press that runs an accessibility action by name, failing if the button offers no
    // action interface or lacks that action.
    const auto accessibleAction = [](const QString &action) {
        return [action](QAbstractButton *button) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(face, nullptr);
            ASSERT_NE(face->actionInterface(), nullptr);
            ASSERT_TRUE(face->actionInterface()->actionNames().contains(action));
            face->actionInterface()->doAction(action);
        };
    };
    // Builds a press that gives the button keyboard focus first, then sends the key to it.
    const auto key = [](Qt::Key which) {
        return [which](QAbstractButton *button) {
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, which);
        };
    };
    const struct {
        const char *way;
        std::function<void(QAbstractButton *)> press;
    } ways[] = {
        {"mouse", [](QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }},
        {"Space", key(Qt::Key_Space)},
        {"Return", key(Qt::Key_Return)},
        {"accessible toggle", accessibleAction(QAccessibleActionInterface::toggleAction())},
        {"accessible press", accessibleAction(QAccessibleActionInterface::pressAction())},
    };
    const QString path = dir.filePath(QStringLiteral("config/autostart/talwen.desktop"));
    // Each way starts from a rebuilt page with no file; the previous way's second press removed
    // it.
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        rebuild();
        QAbstractButton *toggle = page->launchToggle();
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(toggle);
        ASSERT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(face->role(), QAccessible::CheckBox);
        EXPECT_FALSE(face->state().checked);

        way.press(toggle);
        EXPECT_TRUE(toggle->isChecked());
        EXPECT_TRUE(face->state().checked);
        EXPECT_TRUE(QFileInfo::exists(path));

        way.press(toggle);
        EXPECT_FALSE(toggle->isChecked());
        EXPECT_FALSE(face->state().checked);
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    // Five ways, each pressing twice, make ten attempts; a press that skipped the click's path
    // would change this count.
    EXPECT_EQ(launch.attempts, 10);
}

TEST_F(SettingsFixture, AFailedSwitchOnIsTriedOnceAndLeavesTheToggleOff)
{
    // A folder that cannot be written to: a plain file stands where the autostart folder should be
    // (permissions alone would not stop a test run with administrator rights).
    const QString folder = dir.filePath(QStringLiteral("config/autostart"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("config"))));
    // A plain file where the autostart folder should be makes creating the folder fail whatever
    // the permissions.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The log's earlier mentions are counted so only this switch's lines are compared.
    const qsizetype logBefore = logText().count(QStringLiteral("launch at login"));

    SettingsPage &view = build();
    view.launchToggle()->click();
    // The toggle and the model both fall back to off when writing fails.
    EXPECT_FALSE(view.launchToggle()->isChecked());
    EXPECT_FALSE(view.model().launchAtLogin());
    EXPECT_EQ(launch.attempts, 1);
    EXPECT_EQ(logText().count(QStringLiteral("launch at login")) - logBefore, 1);
    // Queued events are run so that any retry they would trigger shows in the attempt count.
    QCoreApplication::processEvents();
    EXPECT_EQ(launch.attempts, 1); // no flip-flop afterwards
}

TEST(XdgAutostartEntry, FollowsXdgConfigHomeAndEscapesTheExecLine)
{
    QTemporaryDir scratch;
    // XDG_CONFIG_HOME is set for this scope only, so the entry's default path resolves under the
    // scratch folder.
    testing_support::ScopedEnv config("XDG_CONFIG_HOME", scratch.path().toUtf8());
    XdgAutostartEntry entry;
    EXPECT_EQ(entry.filePath(), scratch.path() + QStringLiteral("/autostart/talwen.desktop"));
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_TRUE(entry.setEnabled(true));
    EXPECT_TRUE(entry.isEnabled());
    EXPECT_TRUE(entry.setEnabled(false));
    // Removing an entry that is already gone still returns true.
    EXPECT_TRUE(entry.setEnabled(false)); // nothing to remove is no failure

    // `exec` is the raw Exec text. The path is wrapped in double quotes and its percent signs
    // doubled; quote, dollar, backtick and backslash each get a backslash, and then string
    // escaping doubles every backslash again. Example: one backslash in the path becomes four in
    // the file.
    struct Row {
        QString path;
        QString exec;
    } rows[] = {
        {QStringLiteral("/usr/bin/talwen"), QStringLiteral("\"/usr/bin/talwen\"")},
        {QStringLiteral("/a b/100%"), QStringLiteral("\"/a b/100%%\"")},
        {QStringLiteral("/x\"y$z`w"), QStringLiteral("\"/x\\\\\"y\\\\$z\\\\`w\"")},
        {QStringLiteral("/back\\slash"), QStringLiteral("\"/back\\\\\\\\slash\"")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(XdgAutostartEntry::execArgument(row.path), row.exec) << row.path.toStdString();
}

// Only a regular file at the entry's path (also through a link) is ours to replace or remove: a
// FIFO, a device or a folder there is the user's, kept as it is, and does not count as enabled. A
// large regular file is still a regular file: the entry is never read, so no bound applies.
TEST(XdgAutostartEntry, WhatIsNoRegularFileIsNeitherWrittenOverNorRemoved)
{
    // `make` puts a kind of file at the entry's path, with `aside` as a second path for link
    // targets; `regular` is whether the entry should count as enabled and be replaceable.
    struct Kind {
        const char *name;
        std::function<void(const QString &path, const QString &aside)> make;
        bool regular;
    };
    // Only the large file and the two last kinds, which are or name regular files, are marked
    // regular.
    std::vector<Kind> kinds{
        {"FIFO", [](const QString &path, const QString &) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, false},
        {"folder", [](const QString &path, const QString &) { ASSERT_TRUE(QDir().mkpath(path)); }, false},
        {"large regular file", [](const QString &path, const QString &) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // Resizing a freshly opened file gives eight MiB.
             ASSERT_TRUE(f.resize(8 * 1024 * 1024)); // sparse: no real space taken
         }, true},
        {"link to a regular file", [](const QString &path, const QString &aside) {
             QFile f(aside);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[Desktop Entry]\nName=Old\n");
             f.close();
             // The entry's path becomes a symbolic link to an older entry kept aside.
             ASSERT_TRUE(QFile::link(aside, path));
         }, true},
        {"regular file", [](const QString &path, const QString &) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[Desktop Entry]\nName=Old\n");
         }, true},
    };
    QTemporaryDir devices;
    const QString zero = testing_support::zeroDeviceIn(devices.path());
    // The zero device case is added only when the helper returns a path for one.
    if (!zero.isEmpty()) {
        kinds.push_back({"link to a zero device", [zero](const QString &path, const QString &) {
                             ASSERT_TRUE(QFile::link(zero, path));
                         }, false});
    }
    // Each switch is a stat and at most one small write: milliseconds, far less than this even on a
    // machine busy with several builds; an open that blocks never ends.
    constexpr auto limit = std::chrono::seconds(20);
    const QString program = QStringLiteral("/opt/talwen/talwen");
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Each kind gets its own scratch folder, so no kind's leftovers meet another's.
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("autostart"));
        const QString aside = scratch.filePath(QStringLiteral("dotfiles-entry"));
        ASSERT_TRUE(QDir().mkpath(folder));
        XdgAutostartEntry entry(folder, program);
        const QString path = entry.filePath();
        kind.make(path, aside);
        // A description of what stands at the path now, compared after each refused or no-op
        // switch.
        const std::string stoodBefore = testing_support::whatStandsAt(path);
        EXPECT_EQ(entry.isEnabled(), kind.regular);

        testing_support::DebugLogCapture log;
        const auto switchTo = [&](bool enabled) {
            // The child reports "done" or "refused" from setEnabled's result.
            return testing_support::runInChildWithin(limit, [&] { return QByteArray(entry.setEnabled(enabled) ? "done" : "refused"); });
        };
        // The log line expected each time a non-regular file is left in place.
        const QString leftAlone = QStringLiteral("Launch at login: ") + path + QStringLiteral(" is not a regular file; left alone");
        if (kind.regular) {
            EXPECT_EQ(switchTo(true), QByteArray("done"));
            EXPECT_TRUE(entry.isEnabled());
            QFile written(path);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            // The written text equals entryText for the program.
            EXPECT_EQ(written.readAll(), XdgAutostartEntry::entryText(program));
            if (QFileInfo::exists(aside)) {
                // The link is still in place, so the entry was written into the file it names.
                EXPECT_EQ(QFileInfo(path).symLinkTarget(), aside); // written through the link
            }
            EXPECT_EQ(switchTo(false), QByteArray("done"));
            EXPECT_EQ(testing_support::whatStandsAt(path), "nothing");
            EXPECT_FALSE(entry.isEnabled());
            if (QFileInfo::exists(aside)) {
                // Switching off removed only the link; its target file remains.
                EXPECT_TRUE(QFileInfo(aside).isFile()); // only the link went, not what it named
            }
            // Regular files log nothing under this prefix.
            EXPECT_EQ(log.matching(QStringLiteral("Launch at login: ")).join(QLatin1Char('\n')).toStdString(), "");
        } else {
            // Switching on is refused; switching off has nothing of ours to remove.
            EXPECT_EQ(switchTo(true), QByteArray("refused"));
            EXPECT_EQ(testing_support::whatStandsAt(path), stoodBefore);
            EXPECT_FALSE(entry.isEnabled());
            EXPECT_EQ(switchTo(false), QByteArray("done"));
            EXPECT_EQ(testing_support::whatStandsAt(path), stoodBefore);
            EXPECT_EQ(log.matching(QStringLiteral("Launch at login: ")).join(QLatin1Char('\n')).toStdString(),
                      (leftAlone + QLatin1Char('\n') + leftAlone).toStdString());
        }
        // Nothing else came into the folder: no temporary file left beside it.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  kind.regular ? QStringList() : QStringList{XdgAutostartEntry::fileName});
    }
}

TEST_F(SettingsFixture, AboutShowsTheVersionOrADashAndQuitUsesTheQuitRoutine)
{
    // An empty version shows an em dash.
    EXPECT_EQ(SettingsPresentation::versionText(QString()), QStringLiteral("\u2014"));
    EXPECT_EQ(SettingsPresentation::versionText(QStringLiteral("1.4.2")), QStringLiteral("1.4.2"));
    SettingsPage &view = build();
    EXPECT_FALSE(view.versionLabel()->text().isEmpty());

    int quits = 0;
    // The quit handler is swapped for a counter and cleared right after, so the click does not end
    // the test program.
    QuitSteps::shared().setQuitHandler([&] { ++quits; });
    view.quitButton()->click();
    QuitSteps::shared().setQuitHandler({});
    EXPECT_EQ(quits, 1);

    // The privacy link opens the documentation site's page, when one is configured.
    testing_support::ScopedEnv docs("TALWEN_DOCS_URL", "http://127.0.0.1:9/");
    view.privacyLink()->click();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first().path(), QStringLiteral("/docs/privacy-mode"));

    // Its outward arrow follows the text.
    auto *link = qobject_cast<KitButton *>(view.privacyLink());
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->isSymbolTrailing());
}

} // namespace
