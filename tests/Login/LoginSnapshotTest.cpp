// The snapshot tool renders every state of the sign-in page and the phone sheet as a non-blank
// picture.
#include "support/SnapshotToolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(LoginSnapshots, WritesEveryStateAsANonBlankPicture)
{
    QTemporaryDir out;
    ASSERT_TRUE(renderSnapshotGroup(out.path(), QStringLiteral("login")));

    const QStringList states = {
        QStringLiteral("login-idle"),          QStringLiteral("login-apple-in-flight"),
        QStringLiteral("login-long-error"),    QStringLiteral("login-wechat-alert"),
        QStringLiteral("phone-sheet-empty"),   QStringLiteral("phone-sheet-valid-number"),
        QStringLiteral("phone-sheet-counting-42s"), QStringLiteral("phone-sheet-error"),
        QStringLiteral("phone-sheet-logging-in"),
        QStringLiteral("phone-sheet-long-error"),
    };
    for (const QString &state : states) {
        const QString path = out.path() + QLatin1Char('/') + state + QStringLiteral(".png");
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_GE(image.width(), 64) << state.toStdString();
        EXPECT_GE(image.height(), 64) << state.toStdString();
        EXPECT_GT(paintedShare(image), 0.01) << state.toStdString();
    }
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.png")}).size(), states.size());
    // Different states look different.
    EXPECT_NE(QImage(out.path() + QStringLiteral("/login-idle.png")),
              QImage(out.path() + QStringLiteral("/login-apple-in-flight.png")));
    EXPECT_NE(QImage(out.path() + QStringLiteral("/phone-sheet-empty.png")),
              QImage(out.path() + QStringLiteral("/phone-sheet-counting-42s.png")));
}

// Every state, in both window sizes and both languages, with no text cut, nothing outside its
// parent and nothing left unpainted.
TEST(LoginSnapshots, EveryStatePassesTheLayoutCheck)
{
    EXPECT_TRUE(layoutCheckPasses(QStringLiteral("login")));
}

// Every control of every sign-in state and its phone sheet, in both window sizes and both
// languages, has its role, a name that tells it apart, its state and an action; every sheet is a
// named dialog.
TEST(LoginSnapshots, EveryStatePassesTheAccessibilityCheck)
{
    EXPECT_TRUE(accessibilityCheckPasses(QStringLiteral("login")));
}

} // namespace
