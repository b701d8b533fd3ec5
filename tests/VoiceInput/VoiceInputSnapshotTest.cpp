// The voice input page and the phone sheet render every listed state as a non-blank picture.
#include "support/SnapshotToolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(VoiceInputSnapshots, WritesEveryStateAsANonBlankPicture)
{
    QTemporaryDir out;
    ASSERT_TRUE(renderSnapshotGroup(out.path(), QStringLiteral("voiceinput")));

    const QStringList states = {
        QStringLiteral("voiceinput-no-quota"),      QStringLiteral("voiceinput-registered-plus-direct"),
        QStringLiteral("voiceinput-empty-chords"),  QStringLiteral("voiceinput-demo-mid-typing"),
        QStringLiteral("phonebind-idle"),           QStringLiteral("phonebind-valid-number"),
        QStringLiteral("phonebind-counting-42s"),   QStringLiteral("phonebind-error"),
        QStringLiteral("phonebind-binding"),        QStringLiteral("phonebind-conflict-alert"),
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

    // States that differ draw differently.
    const auto picture = [&](const char *state) { return QImage(out.path() + QLatin1Char('/') + QLatin1String(state) + ".png"); };
    EXPECT_NE(picture("voiceinput-no-quota"), picture("voiceinput-registered-plus-direct"));
    EXPECT_NE(picture("voiceinput-no-quota"), picture("voiceinput-demo-mid-typing"));
    EXPECT_NE(picture("phonebind-idle"), picture("phonebind-valid-number"));
    EXPECT_NE(picture("phonebind-error"), picture("phonebind-binding"));
}

// Every state, in both window sizes and both languages, with no text cut, nothing outside its
// parent and nothing left unpainted.
TEST(VoiceInputSnapshots, EveryStatePassesTheLayoutCheck)
{
    EXPECT_TRUE(layoutCheckPasses(QStringLiteral("voiceinput")));
}

// Every picture, in both window sizes and both languages, is drawn as the window paints itself and
// shows what its state is named for: the empty chords are the hotkey card further down the page.
TEST(VoiceInputSnapshots, EveryPictureShowsItsStateAsTheWindowPaintsIt)
{
    EXPECT_TRUE(pictureCheckPasses(QStringLiteral("voiceinput")));
}

// Every control of every voice input state, in both window sizes and both languages, has its role,
// a name that tells it apart, its state and an action; every sheet is a named dialog.
TEST(VoiceInputSnapshots, EveryStatePassesTheAccessibilityCheck)
{
    EXPECT_TRUE(accessibilityCheckPasses(QStringLiteral("voiceinput")));
}

} // namespace
