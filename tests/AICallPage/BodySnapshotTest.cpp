// The snapshot tool draws every status body of the task detail as a non-blank picture.
#include "support/SnapshotToolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

TEST(TaskDetailBodySnapshots, EveryBodyIsANonBlankPicture)
{
    QTemporaryDir out;
    ASSERT_TRUE(renderSnapshotGroup(out.path(), QStringLiteral("taskdetailbodies")));
    QStringList states;
    for (const char *status : {"pending", "calling", "done", "uncertain", "partial", "failed", "cancelled"}) {
        for (const char *data : {"full", "minimal"})
            states << QStringLiteral("taskdetailbodies-%1-%2").arg(QLatin1String(status), QLatin1String(data));
    }
    states << QStringLiteral("taskdetailbodies-done-full-end") << QStringLiteral("taskdetailbodies-failed-phone-edited")
           << QStringLiteral("taskdetailbodies-audit-absent");
    for (const QString &state : states) {
        const QImage image(out.path() + QLatin1Char('/') + state + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull()) << state.toStdString();
        EXPECT_EQ(image.size(), QSize(2200, 1440)) << state.toStdString();
        EXPECT_GT(paintedShare(image), 0.01) << state.toStdString();
    }
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.png")}).size(), states.size());
    // Full and minimal data look different, and so does the end of the long body.
    const QImage top(out.path() + QStringLiteral("/taskdetailbodies-done-full.png"));
    EXPECT_NE(top, QImage(out.path() + QStringLiteral("/taskdetailbodies-done-minimal.png")));
    EXPECT_NE(top, QImage(out.path() + QStringLiteral("/taskdetailbodies-done-full-end.png")));
}

// Every state, in both window sizes and both languages, with no text cut, nothing outside its
// parent and nothing left unpainted.
TEST(TaskDetailBodySnapshots, EveryStatePassesTheLayoutCheck)
{
    EXPECT_TRUE(layoutCheckPasses(QStringLiteral("taskdetailbodies")));
}

// Every control of every task detail body, in both window sizes and both languages, has its role, a
// name that tells it apart, its state and an action; every sheet is a named dialog.
TEST(TaskDetailBodySnapshots, EveryStatePassesTheAccessibilityCheck)
{
    EXPECT_TRUE(accessibilityCheckPasses(QStringLiteral("taskdetailbodies")));
}

} // namespace
