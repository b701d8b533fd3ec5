// The voice input page and the phone sheet render every listed state as a non-blank picture.
#include "RenderSurfacesTool.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The share of pixels that differ from the top-left one (the backdrop).
double paintedShare(const QImage &image)
{
    const QRgb backdrop = image.pixel(0, 0);
    qint64 differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            differing += image.pixel(x, y) != backdrop;
    return double(differing) / (double(image.width()) * image.height());
}

TEST(VoiceInputSnapshots, WritesEveryStateAsANonBlankPicture)
{
    QTemporaryDir out;
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(TALWEN_RENDER_SURFACES_TOOL), {out.path(), QStringLiteral("voiceinput")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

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

} // namespace
