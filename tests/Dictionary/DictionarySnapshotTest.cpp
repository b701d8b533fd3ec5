// The dictionary page renders every listed state as a non-blank picture.
#include "support/SnapshotToolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

TEST(DictionarySnapshots, WritesEveryStateAsANonBlankPicture)
{
    QTemporaryDir out;
    ASSERT_TRUE(renderSnapshotGroup(out.path(), QStringLiteral("dictionary")));
    const QStringList states = {QStringLiteral("dictionary-loading"), QStringLiteral("dictionary-empty"),
                                QStringLiteral("dictionary-list"), QStringLiteral("dictionary-error"),
                                QStringLiteral("dictionary-long-error"),
                                QStringLiteral("dictionary-full")};
    for (const QString &state : states) {
        const QImage image(out.path() + QLatin1Char('/') + state + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull()) << state.toStdString();
        EXPECT_GT(paintedShare(image), 0.01) << state.toStdString();
    }
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.png")}).size(), states.size());
    const auto picture = [&](const char *state) { return QImage(out.path() + QLatin1Char('/') + QLatin1String(state) + ".png"); };
    EXPECT_NE(picture("dictionary-loading"), picture("dictionary-empty"));
    EXPECT_NE(picture("dictionary-empty"), picture("dictionary-error"));
}

// Every state, in both window sizes and both languages, with no text cut, nothing outside its
// parent and nothing left unpainted.
TEST(DictionarySnapshots, EveryStatePassesTheLayoutCheck)
{
    EXPECT_TRUE(layoutCheckPasses(QStringLiteral("dictionary")));
}

// Every control of every dictionary state, in both window sizes and both languages, has its role, a
// name that tells it apart, its state and an action; every sheet is a named dialog.
TEST(DictionarySnapshots, EveryStatePassesTheAccessibilityCheck)
{
    EXPECT_TRUE(accessibilityCheckPasses(QStringLiteral("dictionary")));
}

} // namespace
