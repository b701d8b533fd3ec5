// The floating surfaces and the tray panel on a plain X11 desktop (Xvfb with openbox, no
// compositing manager): the surfaces are cut to their outline so that no black square or slab shows
// around them, and the panel gives way to the windows its rows bring up.
#include "App/AppServices.h"
#include "Utilities/AppNotifications.h"
#include "App/AppState.h"
#include "support/WiredAppState.h"
#include "Platform/CompositingManager.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "UI/FloatingPill/FloatingPillController.h"
#include "UI/FloatingPill/PillContentView.h"
#include "UI/MenuBar/FooterButton.h"
#include "UI/MenuBar/MenuBarController.h"
#include "UI/MenuBar/MenuBarView.h"
#include "UI/Common/ChipButton.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/RecordingPanel/RecordingOverlayView.h"
#include "UI/RecordingPanel/RecordingPanelController.h"
#include "support/RecordingUrlOpener.h"
#include "support/RunSync.h"
#include "support/X11InputLock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using testing_support::waitUntil;

namespace {

// Magenta, a colour no surface paints. A pixel near it can only be the backdrop showing through.
const QColor backdropColour(255, 0, 255);

bool onX11()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// Allows 8 per channel for screen rounding. For example, #fa00fa (250,0,250) still matches the
// backdrop's (255,0,255).
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
}

// What the screen shows at a global point.
QColor screenAt(QPoint global)
{
    // Window id 0 grabs the root window, so this is what the X server composes at that one global
    // pixel, surfaces included.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1);
    return shot.toImage().pixelColor(0, 0);
}

// The corners of a window's own rectangle, in its coordinates.
QList<QPoint> corners(const QWidget *window)
{
    const QRect r = window->rect();
    // QRect's right and bottom are x+w-1 and y+h-1. For a 32x32 window the corners are (0,0),
    // (31,0), (0,31) and (31,31): pixels inside the window that a rounded mask leaves out.
    return {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
}

class X11DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onX11())
            GTEST_SKIP() << "needs the xcb platform";
    }

    // Declaration order matters: `dir` must exist before `defaults` takes its path, and `defaults`
    // before `state`.
    X11InputLock lock;
    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + QStringLiteral("/d.json")};
    testing_support::WiredAppState state{defaults};
};

TEST_F(X11DesktopTest, WithoutACompositorTheSurfacesAreCutToTheirOutline)
{
    // Under TALWEN_TEST_ENV a compositor is a failure of the environment rather than a reason to
    // skip.
    if (CompositingManager::isRunning()) {
        if (qEnvironmentVariableIsSet("TALWEN_TEST_ENV"))
            FAIL() << "the test desktop runs no compositing manager, yet one was found";
        GTEST_SKIP() << "a compositing manager runs here";
    }

    // A desktop of a known colour behind the bottom of the screen, where the surfaces stand.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget backdrop(nullptr, Qt::FramelessWindowHint);
    backdrop.setAutoFillBackground(true);
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, backdropColour);
    backdrop.setPalette(palette);
    // Covers the bottom 250 px across the full screen width, under where the pill, label and
    // overlay appear.
    backdrop.setGeometry(screen.x(), screen.bottom() - 250, screen.width(), 250);
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));

    FloatingPillController pill;
    pill.show(&state, [] {});
    QWidget *pillWindow = pill.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pillWindow));
    pill.showModeLabel(QStringLiteral("Direct"));
    QWidget *label = pill.labelWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(label));

    for (QWidget *window : {pillWindow, label}) {
        SCOPED_TRACE(window->objectName().toStdString());
        const QRegion mask = window->mask();
        EXPECT_FALSE(mask.isEmpty());
        EXPECT_TRUE(mask.contains(window->rect().center()));
        for (const QPoint &corner : corners(window))
            EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
        // Cutting the outline must not resize the windows: the label stays 140x28 and the pill
        // 32x32.
        EXPECT_EQ(window->size(), window == label ? QSize(140, 28) : QSize(32, 32)) << "the size stays";
    }

    // On screen: the desktop at the pill's corners, the opaque disc in its middle; never black.
    const QRect pillFrame = pillWindow->geometry();
    // Polled, because the first paint after exposure may lag. The point is inset by one pixel, so
    // it stays inside the pill's frame but outside its mask.
    EXPECT_TRUE(waitUntil([&] { return near(screenAt(pillFrame.topLeft() + QPoint(1, 1)), backdropColour); }, 5s))
        << "the corner shows " << screenAt(pillFrame.topLeft() + QPoint(1, 1)).name().toStdString();
    for (const QPoint &corner : {pillFrame.topRight() + QPoint(-1, 1), pillFrame.bottomLeft() + QPoint(1, -1),
                                 pillFrame.bottomRight() + QPoint(-1, -1)})
        EXPECT_TRUE(near(screenAt(corner), backdropColour)) << screenAt(corner).name().toStdString();
    const QPoint middle = pillFrame.center() + QPoint(-8, 0); // beside the microphone symbol
    EXPECT_TRUE(near(screenAt(middle), PillContentView::opaqueFill())) << screenAt(middle).name().toStdString();
    // Also checks the middle is not black, which is what an unpainted area shows without a
    // compositor.
    EXPECT_FALSE(near(screenAt(middle), Qt::black));

    // The recording overlay: cut to its content's rounded rectangle, which stays opaque.
    RecordingPanelController overlay;
    state.setIsRecording(true);
    overlay.show(state);
    QWidget *panel = overlay.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    const QRect content(overlay.view()->mapTo(panel, QPoint(0, 0)), overlay.view()->size());
    // Polled, because the mask can be applied after the panel is exposed. It must cover the
    // content's centre.
    ASSERT_TRUE(waitUntil([&] { return panel->mask().contains(content.center()); }, 5s));
    for (const QPoint &corner : corners(panel))
        EXPECT_FALSE(panel->mask().contains(corner));
    // Leaving out the content's own top-left pixel proves the outline is rounded, not just the
    // content's rectangle.
    EXPECT_FALSE(panel->mask().contains(content.topLeft())) << "rounded";
    const QPoint panelCorner = panel->mapToGlobal(QPoint(1, 1));
    EXPECT_TRUE(waitUntil([&] { return near(screenAt(panelCorner), backdropColour); }, 5s))
        << screenAt(panelCorner).name().toStdString();
    // Centred horizontally and 3 px below the content's top edge: inside the rounded shape, away
    // from its corners.
    const QPoint inside = panel->mapToGlobal(content.topLeft() + QPoint(content.width() / 2, 3));
    EXPECT_TRUE(near(screenAt(inside), SurfaceStyle::windowBackground(overlay.view())))
        << screenAt(inside).name().toStdString();
    overlay.closePanel();
}

// Has no compositor check, so it runs on either kind of desktop.
TEST_F(X11DesktopTest, ThePanelGivesWayToTheWindowsItsRowsOpen)
{
    QWidget mainWindow;
    mainWindow.setObjectName(QStringLiteral("main"));
    // Starts hidden. Rows that open a page are expected to show and activate this window.
    mainWindow.setWindowTitle(QStringLiteral("Talwen"));
    mainWindow.setGeometry(200, 150, 500, 300);
    RecordingUrlOpener opener;
    QStringList posted;
    QObject context;
    for (const QString &name : {talwenOpenMeetingPage, talwenOpenSettingsPage})
        NotificationCenter::defaultCenter().addObserver(name, &context, [&posted, name](const QVariant &) { posted << name; });
    int paymentPages = 0;
    // The first action counts payment-page openings. The upgrade row's check expects exactly one.
    MenuBarController controller(state, MenuBarActions{[&paymentPages] { ++paymentPages; }, {}, {}, AppServices::shellActions()});
    MenuBarView *view = controller.view();

    struct Row {
        const char *name;
        QAbstractButton *button;
        std::function<bool()> done;
        bool opensMainWindow;
    };
    const std::vector<Row> rows{
        {"meetings", view->meetingRow(), [&] { return posted == QStringList{talwenOpenMeetingPage}; }, true},
        {"settings", view->settingsRow(), [&] { return posted == QStringList{talwenOpenSettingsPage}; }, true},
        {"privacy", view->privacyRow(), [&] { return opener.opened.size() == 1; }, false},
        {"upgrade", view->upgradeButton(), [&] { return paymentPages == 1; }, false},
    };
    // Each pass hides the main window and clears every counter, so a row's `done` sees only the
    // effects of its own click.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        mainWindow.hide();
        posted.clear();
        opener.opened.clear();
        paymentPages = 0;
        controller.showPanel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel()));
        QTest::mouseClick(row.button, Qt::LeftButton);
        // Checked right after the click with no wait, so the row's effect must happen
        // synchronously.
        EXPECT_TRUE(row.done());
        EXPECT_TRUE(waitUntil([&] { return !controller.panel()->isVisible(); }, 5s)) << "the panel stayed open";
        if (row.opensMainWindow) {
            EXPECT_TRUE(waitUntil([&] { return mainWindow.isVisible() && mainWindow.isActiveWindow(); }, 5s));
        } else {
            EXPECT_FALSE(mainWindow.isVisible());
        }
        // A short pause lets the previous panel close settle before it is shown again.
        QTest::qWait(50);
    }

    // Another window of ours taking the focus sends the panel away as well.
    mainWindow.hide();
    controller.showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel()));
    // The noise row changes a setting in place: the panel stays.
    QTest::mouseClick(view->noiseRow(), Qt::LeftButton);
    // Gives a wrong close 100 ms to happen before asserting that the panel is still shown.
    QTest::qWait(100);
    EXPECT_TRUE(controller.panel()->isVisible());
    mainWindow.show();
    mainWindow.activateWindow();
    EXPECT_TRUE(waitUntil([&] { return !controller.panel()->isVisible(); }, 5s));
}

} // namespace
