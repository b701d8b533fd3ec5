#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <string>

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

TEST(UserDefaults, CorruptFileStartsEmptyAndIsReplacedOnWrite)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/d.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{not json");
    f.close();
    UserDefaults d(path);
    EXPECT_FALSE(d.contains(QStringLiteral("x")));
    d.setString(QStringLiteral("x"), QStringLiteral("y"));
    UserDefaults again(path);
    EXPECT_EQ(again.stringValue(QStringLiteral("x")), QStringLiteral("y"));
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

} // namespace
