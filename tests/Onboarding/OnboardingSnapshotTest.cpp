// The snapshot tool renders every state of the first-run flow as a non-blank picture.
#include "support/SnapshotToolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

TEST(OnboardingSnapshots, WritesEveryStateAsANonBlankPicture)
{
    QTemporaryDir out;
    ASSERT_TRUE(renderSnapshotGroup(out.path(), QStringLiteral("onboarding")));

    QStringList states;
    for (const char *state :
         {"accessibility-granted", "accessibility-missing", "welcome-granted", "welcome-missing", "mictest-waiting",
          "mictest-level", "mictest-passed", "mictest-fault", "record-idle", "record-pressed", "mode-chord", "mode-no-chord",
          "tutorial-polish", "tutorial-translate", "tutorial-no-tray", "practice-idle", "practice-recording",
          "practice-processing", "practice-result", "translate-instructions", "translate-result", "signin-disabled",
          "signin-enabled"})
        states << QStringLiteral("onboarding-") + QLatin1String(state);
    for (const QString &state : states) {
        const QString path = out.path() + QLatin1Char('/') + state + QStringLiteral(".png");
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_GE(image.width(), 64) << state.toStdString();
        EXPECT_GT(paintedShare(image), 0.01) << state.toStdString();
    }
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.png")}).size(), states.size());
    // States that differ look different.
    const auto picture = [&](const char *name) {
        return QImage(out.path() + QStringLiteral("/onboarding-") + QLatin1String(name) + QStringLiteral(".png"));
    };
    EXPECT_NE(picture("accessibility-granted"), picture("accessibility-missing"));
    EXPECT_NE(picture("record-idle"), picture("record-pressed"));
    EXPECT_NE(picture("mictest-waiting"), picture("mictest-fault"));
    EXPECT_NE(picture("mictest-level"), picture("mictest-passed"));
    EXPECT_NE(picture("signin-disabled"), picture("signin-enabled"));
    EXPECT_NE(picture("tutorial-polish"), picture("tutorial-no-tray"));
}

// Every state, in both window sizes and both languages, with no text cut, nothing outside its
// parent and nothing left unpainted.
TEST(OnboardingSnapshots, EveryStatePassesTheLayoutCheck)
{
    EXPECT_TRUE(layoutCheckPasses(QStringLiteral("onboarding")));
}

// Every control of every onboarding step, in both window sizes and both languages, has its role, a
// name that tells it apart, its state and an action; every sheet is a named dialog.
TEST(OnboardingSnapshots, EveryStatePassesTheAccessibilityCheck)
{
    EXPECT_TRUE(accessibilityCheckPasses(QStringLiteral("onboarding")));
}

} // namespace
