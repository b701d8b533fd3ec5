// The surface renderer writes one non-blank picture per state.
#include "support/SnapshotToolRun.h"
#include "UI/FloatingPill/PillContentView.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(RenderSurfacesTool, WritesEveryStateAsANonBlankPicture)
{
    QTemporaryDir out;
    ASSERT_TRUE(renderSnapshotGroup(out.path(), QStringLiteral("surfaces")));

    const QStringList states = {
        QStringLiteral("menubar-signed-out"), QStringLiteral("menubar-free-registered"),
        QStringLiteral("menubar-pro-paid"), QStringLiteral("menubar-hover-direct"),
        QStringLiteral("menubar-translate-unknown-target"), QStringLiteral("menubar-translate-ja"),
        QStringLiteral("pill"), QStringLiteral("pill-with-mode-label"),
        QStringLiteral("overlay-recording-quiet"), QStringLiteral("overlay-recording-level-0.2"),
        QStringLiteral("overlay-recording-level-1.0"), QStringLiteral("overlay-transcript-41-chars"),
        QStringLiteral("overlay-referral-59s"), QStringLiteral("overlay-fair-use"),
        QStringLiteral("overlay-upgrade-card-stopped"), QStringLiteral("overlay-upgrade-card-recording"),
        QStringLiteral("overlay-error-lowercase-upgrade"), QStringLiteral("overlay-long-error"),
        QStringLiteral("overlay-upgraded-confirmation"),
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
    // The hovered card's border and shrink are drawn at their end, not at the start of their easing.
    EXPECT_NE(QImage(out.path() + QStringLiteral("/menubar-signed-out.png")),
              QImage(out.path() + QStringLiteral("/menubar-hover-direct.png")));
}

// Runs the tool on one group into `out`; the tool's errors go to the test's output.
void runTool(const QString &out, const QString &group)
{
    ASSERT_TRUE(renderSnapshotGroup(out, group));
}

bool sameColour(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 && std::abs(a.blue() - b.blue()) <= 4;
}

// Without a compositing manager the pill, its label and the overlay are cut to their outline and
// opaque inside it: the desktop shows at their corners, never black.
TEST(RenderSurfacesTool, DrawsTheSurfacesOfADesktopWithoutACompositor)
{
    QTemporaryDir out;
    runTool(out.path(), QStringLiteral("surfaces-nocompositor"));
    if (::testing::Test::HasFatalFailure())
        return;

    QStringList states = {QStringLiteral("pill"), QStringLiteral("pill-with-mode-label")};
    for (const char *overlay : {"recording-quiet", "recording-level-0.2", "recording-level-1.0", "transcript-41-chars",
                                "referral-59s", "fair-use", "upgrade-card-stopped", "upgrade-card-recording",
                                "error-lowercase-upgrade", "long-error", "upgraded-confirmation", "polishing-with-upgrade-card",
                                "polishing"})
        states << QStringLiteral("overlay-") + QLatin1String(overlay);
    for (const QString &state : states) {
        const QString path = out.path() + QLatin1Char('/') + state + QStringLiteral("-nocompositor.png");
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_GT(paintedShare(image), 0.01) << state.toStdString();
    }
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.png")}).size(), states.size());

    // The pill, 32 px with 16 px of desktop round it, at twice the size.
    const QImage pill(out.path() + QStringLiteral("/pill-nocompositor.png"));
    const QColor desktop = pill.pixelColor(0, 0);
    for (const QPoint &corner : {QPoint(33, 33), QPoint(94, 33), QPoint(33, 94), QPoint(94, 94)})
        EXPECT_TRUE(sameColour(pill.pixelColor(corner), desktop)) << corner.x() << "," << corner.y();
    EXPECT_TRUE(sameColour(pill.pixelColor(42, 64), PillContentView::opaqueFill()));
    EXPECT_EQ(pill.pixelColor(42, 64).alpha(), 255);

    // The overlay: desktop at the panel's corners, an opaque plate in the middle of its content.
    const QImage overlay(out.path() + QStringLiteral("/overlay-recording-quiet-nocompositor.png"));
    EXPECT_TRUE(sameColour(overlay.pixelColor(1, 1), desktop));
    EXPECT_TRUE(sameColour(overlay.pixelColor(overlay.width() - 2, overlay.height() - 2), desktop));
    // The 300 px content stands centred on the 380 px panel: its sides show the desktop.
    EXPECT_TRUE(sameColour(overlay.pixelColor(20, overlay.height() / 2), desktop));
    EXPECT_TRUE(sameColour(overlay.pixelColor(overlay.width() - 21, overlay.height() / 2), desktop));
    const QColor plate = overlay.pixelColor(overlay.width() / 2 - 200, overlay.height() / 2);
    EXPECT_FALSE(sameColour(plate, desktop)) << "the content is drawn on a plate of its own";
    EXPECT_FALSE(sameColour(plate, Qt::black));
}

// Every surface, with and without a compositing manager, in both languages: no text cut and
// nothing outside its parent.
TEST(RenderSurfacesTool, EverySurfacePassesTheLayoutCheck)
{
    EXPECT_TRUE(layoutCheckPasses(QStringLiteral("surfaces")));
    EXPECT_TRUE(layoutCheckPasses(QStringLiteral("surfaces-nocompositor")));
}

// Every picture of the surfaces, in both window sizes and both languages, is drawn as the window
// paints itself on screen: the tray panel's mode cards stand where the panel lays them out (not over
// the meeting and privacy rows), the translate card with them, and a hovered card shows its border.
TEST(RenderSurfacesTool, EveryPictureShowsTheSurfaceAsTheWindowPaintsIt)
{
    EXPECT_TRUE(pictureCheckPasses(QStringLiteral("surfaces")));
}

// Every control of the tray panel, the pill and the overlay, with and without a compositing
// manager, in both window sizes and both languages, has its role, a name that tells it apart, its
// state and an action; every sheet is a named dialog.
TEST(RenderSurfacesTool, EveryStatePassesTheAccessibilityCheck)
{
    EXPECT_TRUE(accessibilityCheckPasses(QStringLiteral("surfaces")));
    EXPECT_TRUE(accessibilityCheckPasses(QStringLiteral("surfaces-nocompositor")));
}

} // namespace
