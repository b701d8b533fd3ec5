// The surface renderer writes one non-blank picture per state.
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

TEST(RenderSurfacesTool, WritesEveryStateAsANonBlankPicture)
{
    QTemporaryDir out;
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(TALWEN_RENDER_SURFACES_TOOL), {out.path(), QStringLiteral("surfaces")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const QStringList states = {
        QStringLiteral("menubar-signed-out"), QStringLiteral("menubar-free-registered"),
        QStringLiteral("menubar-pro-paid"), QStringLiteral("menubar-hover-direct"),
        QStringLiteral("menubar-translate-unknown-target"), QStringLiteral("menubar-translate-ja"),
        QStringLiteral("pill"), QStringLiteral("pill-with-mode-label"),
        QStringLiteral("overlay-recording-quiet"), QStringLiteral("overlay-recording-level-0.2"),
        QStringLiteral("overlay-recording-level-1.0"), QStringLiteral("overlay-transcript-41-chars"),
        QStringLiteral("overlay-referral-59s"), QStringLiteral("overlay-fair-use"),
        QStringLiteral("overlay-upgrade-card-stopped"), QStringLiteral("overlay-upgrade-card-recording"),
        QStringLiteral("overlay-error-lowercase-upgrade"), QStringLiteral("overlay-upgraded-confirmation"),
        QStringLiteral("overlay-polishing-with-upgrade-card"), QStringLiteral("overlay-polishing"),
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

    // Pictures of different states differ.
    EXPECT_NE(QImage(out.path() + QStringLiteral("/overlay-recording-quiet.png")),
              QImage(out.path() + QStringLiteral("/overlay-recording-level-1.0.png")));
}

} // namespace
