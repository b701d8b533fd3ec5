#include "Utilities/DebugLog.h"

#include "support/BoundedChild.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Opening a FIFO for writing waits for a reader: a FIFO at the log's path would stop every caller
// of the log, the start among them. Each message is written in a child under a watchdog, so that a
// regression fails here instead of hanging.
TEST_F(DebugLogTest, AFifoAtThePathNeitherHoldsUpTheCallerNorReceivesAnything)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // A message is an open, a stat and a close: milliseconds, far less than this even on a machine
    // busy with several builds. An open that waits for a reader never ends.
    constexpr auto limit = std::chrono::seconds(20);
    const auto logInChild = [&] {
        return testing_support::runInChildWithin(limit, [] {
            vlog(QStringLiteral("into a FIFO"));
            return QByteArray("returned");
        });
    };
    EXPECT_EQ(logInChild(), QByteArray("returned")) << "no reader";

    // With a reader the open succeeds at once; the FIFO is still no file of ours to write to.
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(logInChild(), QByteArray("returned")) << "a reader";
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the line reached the FIFO";
    ::close(reader);

    struct stat seen {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &seen), 0);
    EXPECT_TRUE(S_ISFIFO(seen.st_mode));
}

} // namespace
