#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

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

} // namespace
