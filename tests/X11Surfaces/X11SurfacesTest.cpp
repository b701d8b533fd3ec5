// The floating surfaces on a real X server (Xvfb with openbox and trayer): the tray icon opens the
// menu-bar panel, the pill acts on a click without taking the keyboard focus, and the mode label
// lives 1.2 s after the last change. Pointer and keys are injected with XTest.
#include "App/AppState.h"
#include "support/WiredAppState.h"
#include "Platform/UserDefaults.h"
#include "UI/FloatingPill/FloatingPillController.h"
#include "UI/MenuBar/MenuBarController.h"
#include "support/PaintedBlocks.h"
#include "support/RunSync.h"
#include "support/X11InputLock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace std::chrono_literals;
using testing_support::waitUntil;

namespace {

// A second X client that moves the shared pointer and presses keys.
class XTestInput {
public:
    XTestInput() : m_display(XOpenDisplay(nullptr)) {}
    ~XTestInput()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool usable() const
    {
        int e, r, maj, min;
        return m_display && XTestQueryExtension(m_display, &e, &r, &maj, &min);
    }
    void moveTo(QPoint global)
    {
        XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), CurrentTime);
        XSync(m_display, False);
    }
    void button(bool press)
    {
        XTestFakeButtonEvent(m_display, 1, press, CurrentTime);
        XSync(m_display, False);
    }
    void type(KeySym sym)
    {
        const KeyCode code = XKeysymToKeycode(m_display, sym);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display *m_display;
};

bool onX11()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

class X11SurfacesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onX11())
            GTEST_SKIP() << "needs the xcb platform";
        ASSERT_TRUE(input.usable());
    }

    X11InputLock lock;
    XTestInput input;
};

// A window of our own that holds the keyboard focus, standing for the application the user types in.
class Editor {
public:
    Editor()
    {
        window.setWindowTitle(QStringLiteral("Editor"));
        auto *layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        layout->addWidget(field);
        window.setGeometry(100, 100, 300, 80);
        window.show();
        window.activateWindow();
        field->setFocus();
    }
    bool focused() const { return window.isActiveWindow() && field->hasFocus(); }

    QWidget window;
    QLineEdit *field;
};

TEST_F(X11SurfacesTest, ClickingTheTrayIconOpensThePanel)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (qEnvironmentVariableIsSet("TALWEN_TEST_ENV"))
            FAIL() << "the test desktop runs a tray, but none was found";
        GTEST_SKIP() << "no system tray";
    }
    QTemporaryDir dir;
    UserDefaults defaults(dir.path() + QStringLiteral("/d.json"));
    testing_support::WiredAppState state(defaults);
    int refreshes = 0;
    MenuBarController controller(state, MenuBarActions{{}, {}, [&refreshes](const QString &) { ++refreshes; }, {}});
    controller.install();
    // The icon is placed once the tray has embedded it (at first it reports the origin).
    QRect icon;
    ASSERT_TRUE(waitUntil([&] {
        const QRect before = controller.trayIcon()->geometry();
        QTest::qWait(200);
        icon = controller.trayIcon()->geometry();
        return icon == before && !icon.isEmpty() && icon.topLeft() != QPoint(0, 0);
    }, 5s));

    input.moveTo(icon.center());
    QTest::qWait(50);
    input.button(true);
    input.button(false);
    ASSERT_TRUE(waitUntil([&] { return controller.panel()->isVisible(); }, 5s));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(controller.panel()->width(), 280);
    // Under the icon (the test tray is at the top of the screen).
    EXPECT_GE(controller.panel()->geometry().top(), icon.bottom());

    // A click elsewhere closes the popup.
    input.moveTo(QPoint(640, 600));
    QTest::qWait(50);
    input.button(true);
    input.button(false);
    EXPECT_TRUE(waitUntil([&] { return !controller.panel()->isVisible(); }, 5s));
}

TEST_F(X11SurfacesTest, ClickingThePillTogglesWithoutTakingTheFocus)
{
    Editor editor;
    ASSERT_TRUE(waitUntil([&] { return editor.focused(); }, 5s));

    bool recording = false;
    int taps = 0;
    FloatingPillController pill;
    pill.show(nullptr, [&] {
        ++taps;
        recording = !recording;
    });
    ASSERT_TRUE(waitUntil([&] { return pill.window()->isVisible(); }, 5s));
    QTest::qWait(200);
    const QPoint centre = pill.window()->geometry().center();

    input.moveTo(centre);
    QTest::qWait(50);
    input.button(true);
    // The press alone starts the dictation.
    ASSERT_TRUE(waitUntil([&] { return taps == 1; }, 5s));
    EXPECT_TRUE(recording);
    input.button(false);
    QTest::qWait(300);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(editor.focused());
    EXPECT_EQ(QApplication::activeWindow(), &editor.window);

    // Keys still go to the editor.
    input.type(XK_a);
    EXPECT_TRUE(waitUntil([&] { return editor.field->text() == QStringLiteral("a"); }, 5s));

    QTest::qWait(QApplication::doubleClickInterval() + 50);
    input.button(true);
    ASSERT_TRUE(waitUntil([&] { return taps == 2; }, 5s));
    input.button(false);
    EXPECT_FALSE(recording);
    QTest::qWait(200);
    EXPECT_TRUE(editor.focused());
}

// The tray panel read back from the X server is what a picture of it drawn offscreen shows (the
// snapshots' way: QWidget::render at twice the size): the mode cards stand where the panel lays
// them out, above the meeting and privacy rows, and the translate card is there.
TEST_F(X11SurfacesTest, TheTrayPanelOnScreenIsWhatItsOffscreenPictureShows)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.path() + QStringLiteral("/d.json"));
    testing_support::WiredAppState state(defaults);
    MenuBarController controller(state, MenuBarActions{});
    controller.showPanel();
    QWidget *panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    const QRect area(panel->mapToGlobal(QPoint(0, 0)), panel->size());

    QImage picture(panel->size() * 2, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        panel->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    QImage shot;
    QList<QRect> differing;
    const bool same = waitUntil(
        [&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
            differing = PaintedBlocks::differing(shot, picture, panel->size(), 16, 48);
            return differing.isEmpty();
        },
        5s);
    const QString folder = qEnvironmentVariable("TALWEN_REAL_WINDOW_PICTURES");
    if (!folder.isEmpty()) {
        shot.save(folder + QStringLiteral("/tray-panel-real.png"));
        picture.save(folder + QStringLiteral("/tray-panel-offscreen.png"));
    }
    EXPECT_TRUE(same) << PaintedBlocks::describe(differing).toStdString();
    panel->hide();
}

TEST_F(X11SurfacesTest, ThreeModeChangesShowOneLabelThatHides1200msAfterTheLast)
{
    Editor editor;
    ASSERT_TRUE(waitUntil([&] { return editor.focused(); }, 5s));
    FloatingPillController pill;
    pill.show(nullptr, [] {});

    pill.showModeLabel(QStringLiteral("Direct"));
    QWidget *label = pill.labelWindow();
    ASSERT_NE(label, nullptr);
    QTest::qWait(500);
    pill.showModeLabel(QStringLiteral("Translate"));
    EXPECT_EQ(pill.labelWindow(), label);
    QTest::qWait(500);
    pill.showModeLabel(QStringLiteral("Polish"));
    QElapsedTimer sinceLast;
    sinceLast.start();
    EXPECT_EQ(pill.labelWindow(), label);
    EXPECT_EQ(pill.labelText()->text(), QStringLiteral("Polish"));

    QTest::qWait(1000);
    ASSERT_NE(pill.labelWindow(), nullptr);
    EXPECT_TRUE(pill.labelWindow()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return pill.labelWindow() == nullptr; }, 2s));
    // Qt's default (coarse) timers may fire up to 5% early.
    EXPECT_GE(sinceLast.elapsed(), 1130);
    EXPECT_LE(sinceLast.elapsed(), 1700);
    // The label never took the focus either.
    EXPECT_TRUE(editor.focused());
}

} // namespace
