// The snapshot tool renders every state of the meeting pages as a non-blank picture.
#include "support/SnapshotToolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

TEST(MeetingSnapshots, WritesEveryStateAsANonBlankPicture)
{
    QTemporaryDir out;
    ASSERT_TRUE(renderSnapshotGroup(out.path(), QStringLiteral("meetings")));

    const QStringList states = {
        QStringLiteral("meeting-gate"),
        QStringLiteral("meeting-home-polish"),
        QStringLiteral("meeting-home-fast-notice"),
        QStringLiteral("meeting-home-starting"),
        QStringLiteral("meeting-live-meter-0.5"),
        QStringLiteral("meeting-live-paused"),
        QStringLiteral("meeting-live-banner"),
        QStringLiteral("meeting-live-empty"),
        QStringLiteral("meeting-review-user-stopped"),
        QStringLiteral("meeting-review-max-duration"),
        QStringLiteral("meeting-review-quota"),
        QStringLiteral("meeting-review-network"),
        QStringLiteral("meeting-review-long-title-and-error"),
        QStringLiteral("meeting-history-empty"),
        QStringLiteral("meeting-history-full"),
        QStringLiteral("meeting-history-long-title"),
        QStringLiteral("meeting-bubble-1-translation"),
        QStringLiteral("meeting-bubble-2-same-language"),
        QStringLiteral("meeting-bubble-3-failed"),
        QStringLiteral("meeting-bubble-4-shimmer"),
        QStringLiteral("meeting-bubble-5-recognizing"),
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
    const auto picture = [&](const char *name) { return QImage(out.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")); };
    EXPECT_NE(picture("meeting-home-polish"), picture("meeting-home-fast-notice"));
    EXPECT_NE(picture("meeting-home-polish"), picture("meeting-home-starting"));
    EXPECT_NE(picture("meeting-live-meter-0.5"), picture("meeting-live-paused"));
    EXPECT_NE(picture("meeting-review-user-stopped"), picture("meeting-review-max-duration"));
    EXPECT_NE(picture("meeting-bubble-4-shimmer"), picture("meeting-bubble-5-recognizing"));
}

// Every state, in both window sizes and both languages, with no text cut, nothing outside its
// parent and nothing left unpainted.
TEST(MeetingSnapshots, EveryStatePassesTheLayoutCheck)
{
    EXPECT_TRUE(layoutCheckPasses(QStringLiteral("meetings")));
}

// Every control of every meeting screen, in both window sizes and both languages, has its role, a
// name that tells it apart, its state and an action; every sheet is a named dialog.
TEST(MeetingSnapshots, EveryStatePassesTheAccessibilityCheck)
{
    EXPECT_TRUE(accessibilityCheckPasses(QStringLiteral("meetings")));
}

} // namespace
