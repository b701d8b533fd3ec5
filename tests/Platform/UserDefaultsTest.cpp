#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

#include "support/DebugLogCapture.h"
#include "support/EndlessDevice.h"
#include "support/FileSizeLimit.h"
#include "Platform/UserDefaultsWriter.h"
#include "Utilities/WholeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QFileInfo>
#include <QSaveFile>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(UserDefaults, TypedValuesSurviveARestart)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/nested/defaults.json");
    {
        UserDefaults d(path);
        d.setBool(QStringLiteral("flag"), false);
        d.setString(QStringLiteral("text"), QStringLiteral("true"));
        d.setNumber(QStringLiteral("number"), 0x800000);
        d.setData(QStringLiteral("blob"), QByteArray("{\"a\":1}\x00\xff", 9));
        d.setObject(QStringLiteral("list"), QJsonArray{QStringLiteral("XF86WakeUp")});
    }
    UserDefaults d(path);
    EXPECT_EQ(d.boolValue(QStringLiteral("flag")), false);
    EXPECT_EQ(d.stringValue(QStringLiteral("text")), QStringLiteral("true"));
    EXPECT_EQ(d.numberValue(QStringLiteral("number")), 8388608.0);
    EXPECT_EQ(d.dataValue(QStringLiteral("blob")), QByteArray("{\"a\":1}\x00\xff", 9));
    EXPECT_EQ(d.objectValue(QStringLiteral("list")), QJsonValue(QJsonArray{QStringLiteral("XF86WakeUp")}));

    // A value of another kind reads as absent, never converted.
    EXPECT_FALSE(d.boolValue(QStringLiteral("text")));
    EXPECT_FALSE(d.stringValue(QStringLiteral("flag")));
    EXPECT_FALSE(d.dataValue(QStringLiteral("text")));
    EXPECT_FALSE(d.objectValue(QStringLiteral("blob")));
    EXPECT_FALSE(d.boolValue(QStringLiteral("missing")));
    EXPECT_TRUE(d.contains(QStringLiteral("flag")));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
}

TEST(UserDefaults, RemoveAndChangeSignals)
{
    QTemporaryDir dir;
    UserDefaults d(dir.path() + QStringLiteral("/d.json"));
    QSignalSpy spy(&d, &UserDefaults::valueChanged);
    d.setBool(QStringLiteral("a"), true);
    d.remove(QStringLiteral("a"));
    d.remove(QStringLiteral("a")); // absent: nothing to report
    ASSERT_EQ(spy.count(), 2);
    d.reload();
    EXPECT_FALSE(d.contains(QStringLiteral("a")));
}

QStringList keptFiles(const QString &dir);

TEST(UserDefaults, CorruptFileStartsEmptyAndIsKeptAsideOnWrite)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{not json");
    f.close();
    UserDefaults d(path);
    EXPECT_FALSE(d.contains(QStringLiteral("x")));
    d.setString(QStringLiteral("x"), QStringLiteral("y"));
    UserDefaults again(path);
    EXPECT_EQ(again.stringValue(QStringLiteral("x")), QStringLiteral("y"));
    const QStringList kept = keptFiles(dir.path());
    ASSERT_EQ(kept.size(), 1);
    QFile aside(dir.path() + QLatin1Char('/') + kept.first());
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("{not json"));
}

QStringList keptFiles(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("defaults.json.unreadable-*")}, QDir::Files);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The hand-edited file with all the user's settings and call history: one slip must not cost it.
TEST(UserDefaults, ADamagedFileIsKeptAsideBeforeTheFirstWrite)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"missing comma", R"({"fnKeysyms": ["XF86WakeUp"] "outboundTasks_v1": {"$data": "W10="}})"},
        {"truncated", R"({"hotkeySpec": {"$data": "eyJr)"},
        {"JSON array", R"(["a", "b"])"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/defaults.json");
        writeFile(path, c.bytes);
        testing_support::DebugLogCapture log;

        UserDefaults d(path);
        EXPECT_FALSE(d.contains(QStringLiteral("fnKeysyms")));
        EXPECT_TRUE(keptFiles(dir.path()).isEmpty()); // reading alone moves nothing
        d.setString(QStringLiteral("anonymousUserId"), QStringLiteral("anon_1"));
        d.setBool(QStringLiteral("second"), true);

        const QStringList kept = keptFiles(dir.path());
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^defaults\.json\.unreadable-\d{8}-\d{6}$)"))
                        .match(kept.first()).hasMatch())
            << kept.first().toStdString();
        EXPECT_EQ(bytesOf(dir.path() + QLatin1Char('/') + kept.first()), c.bytes);
        const QStringList named = log.matching(QStringLiteral("UserDefaults: the settings file could not be read"));
        ASSERT_EQ(named.size(), 1);
        EXPECT_TRUE(named.first().endsWith(kept.first()));
        EXPECT_FALSE(log.contains(QString::fromUtf8(c.bytes)));

        const QJsonDocument written = QJsonDocument::fromJson(bytesOf(path));
        ASSERT_TRUE(written.isObject());
        EXPECT_EQ(written.object().value(QStringLiteral("anonymousUserId")).toString(), QStringLiteral("anon_1"));

        UserDefaults again(path);
        EXPECT_EQ(again.stringValue(QStringLiteral("anonymousUserId")), QStringLiteral("anon_1"));
        again.setBool(QStringLiteral("third"), true);
        EXPECT_EQ(keptFiles(dir.path()), kept);
    }
}

// Played by a reader that honours the owner's read bit, because root opens a mode-000 file anyway.
UserDefaults::FileReader ownerPermissionReader()
{
    if (::geteuid() != 0)
        return &UserDefaults::readFile;
    return [](const QString &path) {
        if (QFile::exists(path) && !(QFile::permissions(path) & QFile::ReadOwner))
            return UserDefaults::FileRead{UserDefaults::FileRead::Outcome::Unopenable, {}};
        return UserDefaults::readFile(path);
    };
}

TEST(UserDefaults, AFileThatCannotBeOpenedIsNeverReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.json");
    const QByteArray original = R"({"keep": "me", "dropped": 1})";
    writeFile(path, original);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    testing_support::DebugLogCapture log;

    UserDefaults d(path, ownerPermissionReader());
    EXPECT_FALSE(d.contains(QStringLiteral("keep")));
    d.setString(QStringLiteral("anonymousUserId"), QStringLiteral("anon_1"));
    d.setBool(QStringLiteral("flag"), true);
    d.remove(QStringLiteral("dropped")); // unknown here, so nothing to remove yet

    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(bytesOf(path), original);
    EXPECT_TRUE(keptFiles(dir.path()).isEmpty());
    EXPECT_EQ(log.matching(QStringLiteral("UserDefaults: settings file cannot be opened, not writing")).size(), 1);

    // Readable again: its values come back, with what was written meanwhile on top.
    QSignalSpy changed(&d, &UserDefaults::valueChanged);
    d.setString(QStringLiteral("name"), QStringLiteral("x"));
    EXPECT_TRUE(changed.count() >= 2); // "keep" and "dropped" arrived, then "name"
    UserDefaults again(path, ownerPermissionReader());
    EXPECT_EQ(again.stringValue(QStringLiteral("keep")), QStringLiteral("me"));
    EXPECT_EQ(again.numberValue(QStringLiteral("dropped")), 1.0);
    EXPECT_EQ(again.stringValue(QStringLiteral("anonymousUserId")), QStringLiteral("anon_1"));
    EXPECT_EQ(again.boolValue(QStringLiteral("flag")), true);
    EXPECT_EQ(again.stringValue(QStringLiteral("name")), QStringLiteral("x"));
    EXPECT_TRUE(keptFiles(dir.path()).isEmpty());
}

// A value written behind is there at once for readers of this store, and in the file once
// flushed, once the store goes, or when the store is reloaded; a write made now afterwards (of
// another key) keeps it, and of many writes behind in a row the last one is what stays.
TEST(UserDefaults, WritesBehindReachTheFileInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/d.json");
    const auto blob = [](int n) { return QByteArray(200 * 1024, char('a' + n % 26)) + QByteArray::number(n); };
    struct Case {
        const char *name;
        std::function<void(UserDefaults &)> end; // how the writer finishes
    };
    const Case cases[] = {
        {"flush", [](UserDefaults &d) { d.flush(); }},
        {"reload", [](UserDefaults &d) { d.reload(); }},
        {"destroyed", [](UserDefaults &) {}},
    };
    for (const Case &c : cases) {
        QFile::remove(path);
        {
            UserDefaults d(path);
            for (int n = 0; n < 40; ++n) {
                d.setData(QStringLiteral("list"), blob(n), UserDefaults::Write::behind);
                EXPECT_EQ(d.dataValue(QStringLiteral("list")), blob(n)) << c.name;
                if (n == 20)
                    d.setBool(QStringLiteral("flag"), true); // written now, in between
            }
            c.end(d);
            if (std::string(c.name) != "destroyed") {
                UserDefaults reader(path);
                EXPECT_EQ(reader.dataValue(QStringLiteral("list")), blob(39)) << c.name;
                EXPECT_EQ(reader.boolValue(QStringLiteral("flag")), true) << c.name;
            }
        }
        UserDefaults reader(path);
        EXPECT_EQ(reader.dataValue(QStringLiteral("list")), blob(39)) << c.name;
        EXPECT_EQ(reader.boolValue(QStringLiteral("flag")), true) << c.name;
    }

    // A write made now after writes behind is never overtaken by one of them.
    UserDefaults d(path);
    for (int n = 0; n < 20; ++n) {
        d.setData(QStringLiteral("list"), blob(n), UserDefaults::Write::behind);
        d.setNumber(QStringLiteral("n"), n);
        UserDefaults reader(path);
        EXPECT_EQ(reader.numberValue(QStringLiteral("n")), double(n));
        EXPECT_EQ(reader.dataValue(QStringLiteral("list")), blob(n));
    }
}

// Writes behind go through the same guards as writes made now: the damaged file is set aside before
// the first of them, and a file that cannot be opened is not replaced by any of them.
TEST(UserDefaults, WritesBehindKeepADamagedOrUnopenableFile)
{
    const struct {
        const char *name;
        QByteArray bytes;
        bool readable;
    } cases[] = {
        {"damaged", R"({"hotkeySpec": {"$data": "eyJr)", true},
        {"unopenable", R"({"keep": "me"})", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/defaults.json");
        writeFile(path, c.bytes);
        if (!c.readable)
            ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
        {
            UserDefaults d(path, ownerPermissionReader());
            for (int n = 0; n < 5; ++n)
                d.setData(QStringLiteral("outboundTasks_v1"), QByteArray::number(n), UserDefaults::Write::behind);
            d.flush();
        }
        if (!c.readable) {
            ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
            EXPECT_EQ(bytesOf(path), c.bytes);
            EXPECT_TRUE(keptFiles(dir.path()).isEmpty());
            continue;
        }
        const QStringList kept = keptFiles(dir.path());
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(bytesOf(dir.path() + QLatin1Char('/') + kept.first()), c.bytes);
        UserDefaults again(path);
        EXPECT_EQ(again.dataValue(QStringLiteral("outboundTasks_v1")), QByteArray("4"));
    }
}

// What the file on disk holds after a hand edit, a broken or an odd file, or a full disk, each
// made while the store runs, once the store writes next.
QJsonObject objectOf(const QString &path)
{
    return QJsonDocument::fromJson(bytesOf(path)).object();
}

// The way a text editor saves in place; every edit here changes the size as well, so it is told
// from the last write even within one tick of the file system's clock.
void editByHand(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList announcedKeys(const QSignalSpy &spy)
{
    QStringList keys;
    for (const QList<QVariant> &args : spy)
        keys << args.at(0).toString();
    keys.sort();
    return keys;
}

const QString editedPrefix = QStringLiteral("UserDefaults: the settings file was edited while Talwen ran");

TEST(UserDefaults, AnEditMadeWhileRunningIsKeptByTheNextWrite)
{
    const struct {
        const char *name;
        UserDefaults::Write write;
    } writes[] = {{"now", UserDefaults::Write::now}, {"behind", UserDefaults::Write::behind}};
    for (const auto &w : writes) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/defaults.json");
        writeFile(path, R"({"fnKeysyms": ["XF86WakeUp"], "quota": {"$data": "MQ=="}})");
        UserDefaults d(path);
        d.setData(QStringLiteral("quota"), "2", w.write);
        d.flush();

        // Another key edited: it survives the next write, and is announced like a reload's change.
        testing_support::DebugLogCapture log;
        editByHand(path, R"({"fnKeysyms": ["XF86WakeUp", "Menu"], "quota": {"$data": "Mg=="}, "added": true})");
        QSignalSpy changed(&d, &UserDefaults::valueChanged);
        d.setData(QStringLiteral("quota"), "3", w.write);
        d.flush();
        EXPECT_EQ(announcedKeys(changed),
                  (QStringList{QStringLiteral("added"), QStringLiteral("fnKeysyms"), QStringLiteral("quota")}));
        EXPECT_EQ(d.objectValue(QStringLiteral("fnKeysyms")),
                  QJsonValue(QJsonArray{QStringLiteral("XF86WakeUp"), QStringLiteral("Menu")}));
        UserDefaults reread(path);
        EXPECT_EQ(reread.objectValue(QStringLiteral("fnKeysyms")), d.objectValue(QStringLiteral("fnKeysyms")));
        EXPECT_EQ(reread.boolValue(QStringLiteral("added")), true);
        EXPECT_EQ(reread.dataValue(QStringLiteral("quota")), QByteArray("3"));
        ASSERT_EQ(log.matching(editedPrefix).size(), 1) << log.text().toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("kept for")));

        // The same key edited while the store changed it too: the store's value wins, with one
        // line; the edit of the other key still stands, and a key deleted by hand stays deleted.
        testing_support::DebugLogCapture clash;
        editByHand(path, R"({"fnKeysyms": ["Menu"], "quota": {"$data": "OTk5"}})");
        d.setData(QStringLiteral("quota"), "4", w.write);
        d.flush();
        const QJsonObject onDisk = objectOf(path);
        EXPECT_EQ(onDisk.value(QStringLiteral("fnKeysyms")), QJsonValue(QJsonArray{QStringLiteral("Menu")}));
        EXPECT_FALSE(onDisk.contains(QStringLiteral("added")));
        EXPECT_FALSE(d.contains(QStringLiteral("added")));
        EXPECT_EQ(UserDefaults(path).dataValue(QStringLiteral("quota")), QByteArray("4"));
        const QStringList lines = clash.matching(editedPrefix);
        ASSERT_EQ(lines.size(), 1) << clash.text().toStdString();
        EXPECT_TRUE(lines.first().endsWith(QStringLiteral("Talwen's own newer value kept for: quota")))
            << lines.first().toStdString();

        // Unchanged since: the next writes read nothing and log nothing.
        testing_support::DebugLogCapture quiet;
        d.setBool(QStringLiteral("flag"), true);
        d.setData(QStringLiteral("quota"), "5", w.write);
        d.flush();
        EXPECT_TRUE(quiet.matching(editedPrefix).isEmpty());
        EXPECT_EQ(objectOf(path).value(QStringLiteral("fnKeysyms")), QJsonValue(QJsonArray{QStringLiteral("Menu")}));
    }
}

TEST(UserDefaults, AFileDamagedOrMadeUnopenableWhileRunningIsNotWrittenOver)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.json");
    writeFile(path, R"({"keep": "me"})");
    UserDefaults d(path);
    d.setString(QStringLiteral("a"), QStringLiteral("1"));

    // Damaged by hand: kept aside exactly as at launch, then the store's values are written.
    const QByteArray broken = R"({"keep": "me", "a": "1",)";
    editByHand(path, broken);
    d.setString(QStringLiteral("a"), QStringLiteral("2"));
    const QStringList kept = keptFiles(dir.path());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(bytesOf(dir.path() + QLatin1Char('/') + kept.first()), broken);
    EXPECT_EQ(objectOf(path).value(QStringLiteral("a")).toString(), QStringLiteral("2"));

    // Replaced by something that cannot be read (a FIFO would block a plain open): nothing is
    // written, the change stays in memory, and it lands once a readable file is back.
    testing_support::DebugLogCapture log;
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    d.setString(QStringLiteral("a"), QStringLiteral("3"));
    d.setData(QStringLiteral("list"), "x", UserDefaults::Write::behind);
    d.flush();
    EXPECT_TRUE(QFileInfo(path).exists() && !QFileInfo(path).isFile());
    EXPECT_EQ(log.matching(QStringLiteral("UserDefaults: settings file cannot be opened, not writing")).size(), 1);
    EXPECT_EQ(d.stringValue(QStringLiteral("a")), QStringLiteral("3"));
    ASSERT_TRUE(QFile::remove(path));
    writeFile(path, R"({"restored": 1, "a": "0"})");
    d.setBool(QStringLiteral("flag"), true);
    const QJsonObject onDisk = objectOf(path);
    EXPECT_EQ(onDisk.value(QStringLiteral("restored")).toInt(), 1);
    EXPECT_EQ(onDisk.value(QStringLiteral("a")).toString(), QStringLiteral("3"));
    EXPECT_TRUE(onDisk.value(QStringLiteral("flag")).toBool());
    EXPECT_TRUE(onDisk.contains(QStringLiteral("list")));
    EXPECT_EQ(keptFiles(dir.path()).size(), 1);
}

// Odd file types in the file's place are unopenable at once: no blocking open, no unbounded read,
// and nothing written over them.
TEST(UserDefaults, OnlyARegularFileOfSaneSizeIsRead)
{
    QTemporaryDir devices;
    const struct {
        const char *name;
        std::function<void(const QString &path)> make;
    } cases[] = {
        {"FIFO", [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"link to a zero device", [&devices](const QString &path) {
             const QString zero = testing_support::zeroDeviceIn(devices.path());
             ASSERT_FALSE(zero.isEmpty());
             ASSERT_TRUE(QFile::link(zero, path));
         }},
        {"folder", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); }},
        {"past the bound", [](const QString &path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(UserDefaults::maxFileBytes + 1)); // sparse: no real space taken
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/defaults.json");
        c.make(path);
        const QFileInfo before(path);
        EXPECT_EQ(UserDefaults::readFile(path).outcome, UserDefaults::FileRead::Outcome::Unopenable);
        {
            UserDefaults d(path);
            EXPECT_TRUE(d.objectValue(QStringLiteral("x")) == std::nullopt);
            d.setString(QStringLiteral("x"), QStringLiteral("y"));
            d.setData(QStringLiteral("list"), "z", UserDefaults::Write::behind);
            d.flush();
        }
        const QFileInfo after(path);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("defaults.json")});
    }
    EXPECT_EQ(UserDefaults::readFile(QStringLiteral("/nonexistent-folder/defaults.json")).outcome,
              UserDefaults::FileRead::Outcome::Missing);
}

void age(const QString &path)
{
    const timespec old[2] = {{::time(nullptr) - 86400, 0}, {::time(nullptr) - 86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, AT_SYMLINK_NOFOLLOW), 0);
}

// The copies a user keeps beside the settings carry every kind of name, ordinary six-letter words
// among them; the clean-up after a crashed save takes only the store's own hidden temporaries.
TEST(UserDefaults, StaleTemporaryFilesOfTheStoreAreRemovedAndNothingElse)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString path = dir.path() + QStringLiteral("/defaults.json");
    writeFile(path, R"({"a": 1})");
    const auto inDir = [&](const QString &name) { return dir.path() + QLatin1Char('/') + name; };
    const QStringList users = {
        QStringLiteral("defaults.json.backup"), QStringLiteral("defaults.json.before"),
        QStringLiteral("defaults.json.sept24"), QStringLiteral("defaults.json.2024ab"),
        QStringLiteral("defaults.json.bak"), QStringLiteral("defaults.json.old"), QStringLiteral("notes.txt"),
        QStringLiteral("defaults.json.AbCdEf"), // what temporaries were once called: too like a user's name
        QStringLiteral("defaults.json.unreadable-20260101-000000"),
        QStringLiteral(".defaults.json.talwen-save-AbCdE"), QStringLiteral(".defaults.json.talwen-save-AbCdEfG"),
        QStringLiteral(".defaults.json.talwen-save-Ab-dEf"), QStringLiteral("defaults.json.talwen-save-AbCdEf"),
        QStringLiteral(".other.json.talwen-save-AbCdEf"),
    };
    for (const QString &name : users)
        writeFile(inDir(name), "{}");
    ASSERT_TRUE(QDir().mkpath(inDir(QStringLiteral(".defaults.json.talwen-save-Folder"))));
    writeFile(elsewhere.path() + QStringLiteral("/target"), "mine");
    ASSERT_TRUE(QFile::link(elsewhere.path() + QStringLiteral("/target"), inDir(QStringLiteral(".defaults.json.talwen-save-LinkTo"))));

    // A real temporary of the store's writer, as a save killed before its rename leaves it.
    WholeFileWrite::Prepared cutOff(path);
    ASSERT_TRUE(cutOff.write(QByteArray(4096, '{')));
    const QDir::Filters everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden;
    QStringList stale = QDir(dir.path()).entryList({QStringLiteral(".defaults.json.talwen-save-*")}, QDir::Files | QDir::Hidden);
    stale.removeOne(QStringLiteral(".defaults.json.talwen-save-AbCdE"));
    stale.removeOne(QStringLiteral(".defaults.json.talwen-save-AbCdEfG"));
    stale.removeOne(QStringLiteral(".defaults.json.talwen-save-Ab-dEf"));
    stale.removeOne(QStringLiteral(".defaults.json.talwen-save-LinkTo"));
    ASSERT_EQ(stale.size(), 1) << stale.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(WholeFileWrite::isTemporaryOf(stale.first(), QStringLiteral("defaults.json")));
    writeFile(inDir(QStringLiteral(".defaults.json.talwen-save-x1Y2z3")), QByteArray(4096, '{'));
    stale << QStringLiteral(".defaults.json.talwen-save-x1Y2z3");

    const QStringList all = QDir(dir.path()).entryList(everything);
    for (const QString &name : all)
        age(inDir(name));
    // One of the same shape but written after this process started: a store of this process may
    // be writing it right now.
    writeFile(inDir(QStringLiteral(".defaults.json.talwen-save-NewOne")), "{}");

    testing_support::DebugLogCapture log;
    UserDefaults d(path);
    EXPECT_EQ(d.numberValue(QStringLiteral("a")), 1.0);
    QStringList expected = all;
    for (const QString &name : stale)
        expected.removeOne(name);
    expected << QStringLiteral(".defaults.json.talwen-save-NewOne");
    expected.sort();
    QStringList left = QDir(dir.path()).entryList(everything);
    left.sort();
    EXPECT_EQ(left, expected);
    for (const QString &name : users)
        EXPECT_TRUE(QFileInfo(inDir(name)).isFile()) << name.toStdString();
    EXPECT_EQ(bytesOf(elsewhere.path() + QStringLiteral("/target")), QByteArray("mine"));
    EXPECT_EQ(log.matching(QStringLiteral("UserDefaults: removed 2 stale temporary settings files")).size(), 1);
}

// A full disk, played by a file size limit on this process: the write is cut short, the file that
// was there stays whole and parses, one line says so however often it fails, and the next change
// after space came back writes everything.
using testing_support::FileSizeLimit;

TEST(UserDefaults, AShortWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.json");
    UserDefaults d(path);
    d.setString(QStringLiteral("kept"), QStringLiteral("yes"));
    d.setData(QStringLiteral("list"), QByteArray(64 * 1024, 'a'));
    const QByteArray before = bytesOf(path);
    ASSERT_FALSE(before.isEmpty());

    testing_support::DebugLogCapture log;
    // Room for the debug log to grow, not for the settings to double.
    const qint64 logSize = QFileInfo(debugLogPath()).size();
    const qint64 limit = std::max<qint64>(logSize, before.size()) + 256 * 1024;
    {
        FileSizeLimit full(limit);
        ASSERT_TRUE(full.active());
        const QByteArray big(qsizetype(limit), 'b');
        for (const UserDefaults::Write write : {UserDefaults::Write::now, UserDefaults::Write::behind,
                                                UserDefaults::Write::now}) {
            d.setData(QStringLiteral("list"), big, write);
            d.flush();
            EXPECT_EQ(bytesOf(path), before);
        }
        d.setNumber(QStringLiteral("small"), 7); // small enough, and it holds the big value too
        EXPECT_EQ(bytesOf(path), before);
        EXPECT_EQ(d.dataValue(QStringLiteral("list")), big);
    }
    const QStringList failed = log.matching(QStringLiteral("UserDefaults: cannot write the settings file"));
    ASSERT_EQ(failed.size(), 1) << log.text().toStdString();
    EXPECT_TRUE(failed.first().contains(QStringLiteral("File too large"))) << failed.first().toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("defaults.json")})
        << "no temporary file is left";

    d.setBool(QStringLiteral("after"), true);
    EXPECT_EQ(log.matching(QStringLiteral("UserDefaults: the settings file is written again")).size(), 1);
    UserDefaults reread(path);
    EXPECT_EQ(reread.stringValue(QStringLiteral("kept")), QStringLiteral("yes"));
    EXPECT_EQ(reread.dataValue(QStringLiteral("list"))->size(), qsizetype(limit));
    EXPECT_EQ(reread.numberValue(QStringLiteral("small")), 7.0);
    EXPECT_EQ(reread.boolValue(QStringLiteral("after")), true);
}

// An editor saves the way most do: reads the file, changes it, writes a file of its own beside it
// and renames that over. Bursts of such saves while the store writes a large file behind again and
// again: every edit is in the file at the end, and the store's own last value too.
TEST(UserDefaults, EditorSavesInABurstDuringLargeWritesLoseNoKey)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.json");
    UserDefaults d(path);
    // About 700 KB in the file: serialising, writing and syncing it leaves a long time between the
    // store's look at the file and the writer's rename.
    const auto big = [](int round) { return QByteArray(512 * 1024, char('a' + round % 26)); };
    d.setData(QStringLiteral("list"), big(0), UserDefaults::Write::behind);
    d.flush();

    constexpr int edits = 150;
    std::atomic<bool> editing{true};
    std::atomic<int> unreadable{0};
    std::thread editor([&] {
        std::mt19937 random(49);
        for (int i = 0; i < edits; ++i) {
            QFile in(path);
            QJsonObject values;
            if (in.open(QIODevice::ReadOnly))
                values = QJsonDocument::fromJson(in.readAll()).object();
            if (values.isEmpty())
                ++unreadable; // a rename is whole: the file is never seen half written
            values.insert(QStringLiteral("edit%1").arg(i), i);
            QFile out(path + QStringLiteral(".editor"));
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(QJsonDocument(values).toJson());
            out.close();
            ::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(path).constData());
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 31));
        }
        editing = false;
    });
    int round = 0;
    while (editing) {
        d.setData(QStringLiteral("list"), big(++round), UserDefaults::Write::behind);
        QCoreApplication::processEvents(); // a declined write comes back to this thread
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    editor.join();
    d.setData(QStringLiteral("list"), big(++round), UserDefaults::Write::behind);
    d.flush();

    EXPECT_EQ(unreadable, 0);
    const QJsonObject onDisk = objectOf(path);
    QStringList missing;
    for (int i = 0; i < edits; ++i) {
        if (onDisk.value(QStringLiteral("edit%1").arg(i)).toInt(-1) != i)
            missing << QString::number(i);
    }
    EXPECT_TRUE(missing.isEmpty()) << "edits lost: " << missing.join(QLatin1Char(' ')).toStdString() << " of "
                                   << edits << " over " << round << " writes";
    EXPECT_EQ(UserDefaults(path).dataValue(QStringLiteral("list")), big(round));
    EXPECT_EQ(d.numberValue(QStringLiteral("edit%1").arg(edits - 1)), double(edits - 1));
}

// The writer on its own: an edit found right before the rename declines the write and stays; a
// settings file the store could not read back is never written; a linked file is written where the
// link points, and the link stays.
TEST(UserDefaultsWriter, LeavesEditsAndOversizedSnapshotsAloneAndWritesThroughLinks)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.json");
    const QJsonObject ours{{QStringLiteral("ours"), true}};
    const auto inFolder = [&] {
        QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        names.sort();
        return names;
    };

    {
        SCOPED_TRACE("an edit after the look");
        writeFile(path, R"({"a": 1})");
        UserDefaultsWriter writer(path, UserDefaults::maxFileBytes);
        const UserDefaultsWriter::Basis basis{FileStamp::of(path), 0};
        const struct {
            const char *name;
            std::function<void()> edit;
        } edits[] = {
            {"in place", [&] { editByHand(path, R"({"a": 22})"); }},
            {"through a new file", [&] {
                 writeFile(path + QStringLiteral(".new"), R"({"a": 333})");
                 ASSERT_TRUE(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                                      QFile::encodeName(path).constData()) == 0);
             }},
            {"removed", [&] { ASSERT_TRUE(QFile::remove(path)); }},
        };
        UserDefaultsWriter::Basis current = basis;
        for (const auto &edit : edits) {
            SCOPED_TRACE(edit.name);
            edit.edit();
            const QByteArray edited = bytesOf(path);
            EXPECT_EQ(writer.writeNow(ours, 1, current), UserDefaultsWriter::Outcome::declined);
            EXPECT_TRUE(writer.takeDeclined());
            EXPECT_FALSE(writer.takeDeclined());
            EXPECT_EQ(bytesOf(path), edited);
            EXPECT_EQ(QFileInfo::exists(path), !edited.isEmpty());
            current = {FileStamp::of(path), 0};
        }
        // Created by hand after a look that found no file.
        writeFile(path, R"({"a": 4})");
        EXPECT_EQ(writer.writeNow(ours, 1, current), UserDefaultsWriter::Outcome::declined);
        EXPECT_EQ(bytesOf(path), QByteArray(R"({"a": 4})"));
        // Looked at again: written, and the next write knows the file as its own.
        EXPECT_EQ(writer.writeNow(ours, 1, {FileStamp::of(path), 0}), UserDefaultsWriter::Outcome::written);
        EXPECT_EQ(writer.writeNow(ours, 2, {FileStamp::of(path), 0}), UserDefaultsWriter::Outcome::written);
        EXPECT_EQ(objectOf(path), ours);
        EXPECT_EQ(inFolder(), QStringList{QStringLiteral("defaults.json")}) << "no temporary is left";
        ASSERT_TRUE(QFile::remove(path));
    }
    {
        SCOPED_TRACE("past the bound");
        writeFile(path, R"({"a": 1})");
        const qint64 bound = QJsonDocument(ours).toJson(QJsonDocument::Indented).size();
        UserDefaultsWriter writer(path, bound);
        testing_support::DebugLogCapture log;
        const QJsonObject larger{{QStringLiteral("ours"), true}, {QStringLiteral("b"), 1}};
        EXPECT_EQ(writer.writeNow(larger, 1, {FileStamp::of(path), 0}), UserDefaultsWriter::Outcome::failed);
        EXPECT_EQ(bytesOf(path), QByteArray(R"({"a": 1})"));
        EXPECT_EQ(writer.writeNow(larger, 2, {FileStamp::of(path), 0}), UserDefaultsWriter::Outcome::failed);
        const QStringList failed = log.matching(QStringLiteral("UserDefaults: cannot write the settings file"));
        ASSERT_EQ(failed.size(), 1) << log.text().toStdString();
        EXPECT_TRUE(failed.first().contains(QStringLiteral("would pass"))) << failed.first().toStdString();
        // Exactly at the bound is still a file the store reads.
        EXPECT_EQ(writer.writeNow(ours, 3, {FileStamp::of(path), 0}), UserDefaultsWriter::Outcome::written);
        EXPECT_EQ(objectOf(path), ours);
        EXPECT_EQ(log.matching(QStringLiteral("UserDefaults: the settings file is written again")).size(), 1);
        ASSERT_TRUE(QFile::remove(path));
    }
    {
        SCOPED_TRACE("a link to a device");
        QTemporaryDir devices;
        const QString zero = testing_support::zeroDeviceIn(devices.path());
        ASSERT_FALSE(zero.isEmpty());
        ASSERT_TRUE(QFile::link(zero, path));
        UserDefaultsWriter writer(path, UserDefaults::maxFileBytes);
        EXPECT_EQ(writer.writeNow(ours, 1, {FileStamp::of(path), 0}), UserDefaultsWriter::Outcome::failed);
        EXPECT_FALSE(WholeFileWrite::replace(path, "{}"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(zero).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced";
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(QDir(devices.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("zero")});
        ASSERT_TRUE(QFile::remove(path));
    }
    {
        SCOPED_TRACE("a linked file");
        QTemporaryDir dotfiles;
        const QString real = dotfiles.path() + QStringLiteral("/talwen.json");
        writeFile(real, R"({"a": 1})");
        ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        ASSERT_TRUE(QFile::link(real, path));
        {
            UserDefaults d(path);
            d.setBool(QStringLiteral("ours"), true);
            d.setData(QStringLiteral("list"), "x", UserDefaults::Write::behind);
        }
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), real);
        const QJsonObject values = objectOf(real);
        EXPECT_EQ(values.value(QStringLiteral("a")).toInt(), 1);
        EXPECT_TRUE(values.value(QStringLiteral("ours")).toBool());
        EXPECT_TRUE(values.contains(QStringLiteral("list")));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the settings stay private to their owner";
        EXPECT_EQ(inFolder(), QStringList{QStringLiteral("defaults.json")});
        EXPECT_EQ(QDir(dotfiles.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("talwen.json")});
    }
}

} // namespace
