// The settings page and the manage-account sheet render every listed state as a non-blank picture.
#include "support/SnapshotToolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

TEST(SettingsSnapshots, WritesEveryStateAsANonBlankPicture)
{
    QTemporaryDir out;
    ASSERT_TRUE(renderSnapshotGroup(out.path(), QStringLiteral("settings")));
    const QStringList states = {
        QStringLiteral("settings-signed-out"),  QStringLiteral("settings-free"),
        QStringLiteral("settings-pro"),         QStringLiteral("settings-style-picker-open"),
        QStringLiteral("settings-sound-off"),   QStringLiteral("settings-name-alert"),
        QStringLiteral("manage-one-identity"),  QStringLiteral("manage-three-identities"),
        QStringLiteral("settings-long-name"),   QStringLiteral("manage-long-name"),
        QStringLiteral("manage-red-line"),      QStringLiteral("manage-conflict-alert"),
    };
    for (const QString &state : states) {
        const QImage image(out.path() + QLatin1Char('/') + state + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull()) << state.toStdString();
        EXPECT_GT(paintedShare(image), 0.01) << state.toStdString();
    }
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.png")}).size(), states.size());
    const auto picture = [&](const char *state) { return QImage(out.path() + QLatin1Char('/') + QLatin1String(state) + ".png"); };
    EXPECT_NE(picture("settings-free"), picture("settings-pro"));
    EXPECT_NE(picture("settings-free"), picture("settings-sound-off"));
    EXPECT_NE(picture("manage-one-identity"), picture("manage-red-line"));
}

// Every state, in both window sizes and both languages, with no text cut, nothing outside its
// parent and nothing left unpainted.
TEST(SettingsSnapshots, EveryStatePassesTheLayoutCheck)
{
    EXPECT_TRUE(layoutCheckPasses(QStringLiteral("settings")));
}

// Every control of every settings state has its role, a name that tells it apart, its state and an
// action; every sheet is a named dialog.
// Every picture, in both window sizes and both languages, is drawn as the window paints itself and
// shows what its state is named for: the open sound-style picker lies below the fold.
TEST(SettingsSnapshots, EveryPictureShowsItsStateAsTheWindowPaintsIt)
{
    EXPECT_TRUE(pictureCheckPasses(QStringLiteral("settings")));
}

TEST(SettingsSnapshots, EveryStatePassesTheAccessibilityCheck)
{
    EXPECT_TRUE(accessibilityCheckPasses(QStringLiteral("settings")));
}

} // namespace
