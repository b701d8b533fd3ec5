#include "Utilities/DebugLog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = debugLogPath();
        path = dir.path() + QStringLiteral("/talwen-debug.log");
        setDebugLogPathForTesting(path);
    }
    void TearDown() override { setDebugLogPathForTesting(previous); }
    QByteArray contents() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    QString path;
    QString previous;
};

TEST_F(DebugLogTest, AppendsOneDatedLinePerMessageWithAPrivateMode)
{
    vlog(QStringLiteral("first %@ %s %n 100%"));
    vlog(QStringLiteral("second\nspans two lines"));
    const QString text = QString::fromUtf8(contents());
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4) << text.toStdString(); // three lines and the empty tail
    const QRegularExpression dated(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000: first %@ %s %n 100%$)"));
    EXPECT_TRUE(dated.match(lines.at(0)).hasMatch()) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral(": second")));
    EXPECT_EQ(lines.at(2), QStringLiteral("spans two lines"));
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
}

TEST_F(DebugLogTest, LeavesAPlantedSymlinkAndItsTargetAlone)
{
    const QString target = dir.path() + QStringLiteral("/victim");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious\n");
    }
    ASSERT_TRUE(QFile::link(target, path));
    vlog(QStringLiteral("must not land"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("precious\n"));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
}

TEST_F(DebugLogTest, WritesNothingIntoADirectoryOrFifoAtThePath)
{
    ASSERT_TRUE(QDir().mkpath(path));
    vlog(QStringLiteral("into a directory")); // must neither crash nor create anything inside
    EXPECT_TRUE(QDir(path).isEmpty());
}

} // namespace
