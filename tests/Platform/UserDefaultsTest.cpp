#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

#include "support/DebugLogCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <string>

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

} // namespace
