// The snapshot tool renders every state of the sign-in page and the phone sheet as a non-blank
// picture.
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

TEST(LoginSnapshots, WritesEveryStateAsANonBlankPicture)
{
    QTemporaryDir out;
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(TALWEN_RENDER_SURFACES_TOOL), {out.path(), QStringLiteral("login")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const QStringList states = {
        QStringLiteral("login-idle"),          QStringLiteral("login-apple-in-flight"),
        QStringLiteral("login-long-error"),    QStringLiteral("login-wechat-alert"),
        QStringLiteral("phone-sheet-empty"),   QStringLiteral("phone-sheet-valid-number"),
        QStringLiteral("phone-sheet-counting-42s"), QStringLiteral("phone-sheet-error"),
        QStringLiteral("phone-sheet-logging-in"),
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

} // namespace
