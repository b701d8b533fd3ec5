// The snapshot tool draws every state of the AI call page and its task detail as a non-blank picture.
#include "support/SnapshotToolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

TEST(AICallPageSnapshots, EveryStateIsANonBlankPicture)
{
    QTemporaryDir out;
    ASSERT_TRUE(renderSnapshotGroup(out.path(), QStringLiteral("aicallpage")));
    const QStringList states = {
        QStringLiteral("aicallpage-empty"),
        QStringLiteral("aicallpage-tasks"),
        QStringLiteral("aicallpage-long-title"),
        QStringLiteral("aicallpage-detail-long-title"),
        QStringLiteral("aicallpage-detail-frame"),
        QStringLiteral("aicallpage-decision-options"),
        QStringLiteral("aicallpage-decision-waiting"),
        QStringLiteral("aicallpage-transcript-empty"),
        QStringLiteral("aicallpage-transcript-bilingual"),
        QStringLiteral("aicallpage-transcript-translatedonly"),
    };
    for (const QString &state : states) {
        const QImage image(out.path() + QLatin1Char('/') + state + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull()) << state.toStdString();
        EXPECT_GT(paintedShare(image), 0.01) << state.toStdString();
    }
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.png")}).size(), states.size());
    EXPECT_EQ(QImage(out.path() + QStringLiteral("/aicallpage-detail-frame.png")).size(), QSize(2200, 1440));
    EXPECT_NE(QImage(out.path() + QStringLiteral("/aicallpage-transcript-bilingual.png")),
              QImage(out.path() + QStringLiteral("/aicallpage-transcript-translatedonly.png")));
}

// Every state, in both window sizes and both languages, with no text cut, nothing outside its
// parent and nothing left unpainted.
TEST(AICallPageSnapshots, EveryStatePassesTheLayoutCheck)
{
    EXPECT_TRUE(layoutCheckPasses(QStringLiteral("aicallpage")));
}

// Every control of every state of the AI call page and its task detail window, in both window sizes
// and both languages, has its role, a name that tells it apart, its state and an action; every
// sheet is a named dialog.
TEST(AICallPageSnapshots, EveryStatePassesTheAccessibilityCheck)
{
    EXPECT_TRUE(accessibilityCheckPasses(QStringLiteral("aicallpage")));
}

} // namespace
