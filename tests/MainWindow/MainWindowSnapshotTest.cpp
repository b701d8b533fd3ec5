// The snapshot tool writes every state of the main window as a non-blank picture.
#include "RenderSurfacesTool.h"

#include "support/SnapshotToolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The share of pixels that differ from the most common colour along the top row.
double sampledPaintedShare(const QImage &image)
{
    const QRgb backdrop = image.pixel(image.width() / 2, image.height() - 1);
    qint64 differing = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            differing += image.pixel(x, y) != backdrop;
    return double(differing) / (double(image.width() / 2) * (image.height() / 2));
}

TEST(MainWindowSnapshots, WritesEveryStateAsANonBlankPicture)
{
    QTemporaryDir out;
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(TALWEN_RENDER_SURFACES_TOOL), {out.path(), QStringLiteral("mainwindow")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    QStringList states = {
        QStringLiteral("main-onboarding"),        QStringLiteral("main-sign-in"),
        QStringLiteral("main-hovered-row"),       QStringLiteral("main-banner-payment"),
        QStringLiteral("main-banner-migration"),  QStringLiteral("main-sheet-pro-prompt"),
        QStringLiteral("main-sheet-usage"),       QStringLiteral("main-sheet-quota"),
        QStringLiteral("main-popover-signed-out"), QStringLiteral("main-popover-signed-in"),
        QStringLiteral("main-popover-confirming"), QStringLiteral("main-popover-long-name"),
        QStringLiteral("main-long-name"),         QStringLiteral("main-popover-open"),
        QStringLiteral("main-popover-open-confirming"),
    };
    for (const char *page : {"translationCall", "aiOutbound", "voiceInput", "meeting", "dictionary", "settings"})
        states << QStringLiteral("main-page-") + QString::fromLatin1(page);
    for (const QString &state : states) {
        const QString path = out.path() + QLatin1Char('/') + state + QStringLiteral(".png");
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_GE(image.width(), 64) << state.toStdString();
        // A whole window holding only a stand-in's title and one button paints about 0.3 %.
        EXPECT_GT(sampledPaintedShare(image), 0.002) << state.toStdString();
    }
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.png")}).size(), states.size());

    // A hovered row, a sheet and a confirmation each change the picture.
    const auto image = [&](const char *name) { return QImage(out.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")); };
    EXPECT_NE(image("main-hovered-row"), image("main-page-voiceInput"));
    EXPECT_NE(image("main-sheet-quota"), image("main-page-voiceInput"));
    EXPECT_NE(image("main-popover-confirming"), image("main-popover-signed-in"));
    // The popover opened over the window shows in its picture.
    EXPECT_NE(image("main-popover-open"), image("main-page-voiceInput"));
    EXPECT_NE(image("main-popover-open-confirming"), image("main-popover-open"));
}

// Every state, in both window sizes and both languages, with no text cut, nothing outside its
// parent and nothing left unpainted.
TEST(MainWindowSnapshots, EveryStatePassesTheLayoutCheck)
{
    EXPECT_TRUE(layoutCheckPasses(QStringLiteral("mainwindow")));
}

// Every control of every main window state, in both window sizes and both languages, has its role,
// a name that tells it apart, its state and an action; every sheet is a named dialog.
TEST(MainWindowSnapshots, EveryStatePassesTheAccessibilityCheck)
{
    EXPECT_TRUE(accessibilityCheckPasses(QStringLiteral("mainwindow")));
}

} // namespace
