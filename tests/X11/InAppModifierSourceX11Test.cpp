// The in-app modifier source on the xcb platform, with keys injected through XTest into a focused
// window of this process.
#include "Platform/InAppModifierSource.h"
#include "Platform/ModifierFlags.h"
#include "support/RunSync.h"
#include "support/X11InputLock.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace std::chrono_literals;
using testing_support::waitUntil;

namespace {

TEST(InAppModifierSourceX11, AltReleasedWhileShiftIsDownLeavesNothingHeld)
{
    // Off the xcb platform the test is skipped, because XTest events only reach windows on an X
    // display.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X11 display";
    X11InputLock lock;
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int e, r, maj, min;
    // The query's out-values are only needed by the call itself and are never read.
    if (!XTestQueryExtension(display, &e, &r, &maj, &min)) {
        // GTEST_SKIP returns from the test, so the display is closed first.
        XCloseDisplay(display);
        GTEST_SKIP() << "no XTEST on this display";
    }

    // The field has to be the active, focused window, because the in-app source only sees keys
    // delivered to this process's windows.
    QLineEdit field;
    field.show();
    field.activateWindow();
    field.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    InAppModifierSource source(ModifierKeyMap(QStringList{}));
    ASSERT_TRUE(source.start());

    // XSync pushes each fake event to the server before the next one is sent, so presses and
    // releases arrive in the order they are written.
    auto key = [&](const char *name, bool press) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(name)), press, CurrentTime);
        XSync(display, False);
    };
    using namespace ModifierFlags;
    // Each modifier sets both its side bit and its generic bit; with Alt and Shift down, four bits
    // are set.
    const std::uint64_t both = leftOption | option | leftShift | shift;

    key("Alt_L", true);
    key("Shift_L", true);
    EXPECT_TRUE(waitUntil([&] { return source.currentFlags() == both; }, 2s));
    // Releasing Alt while Shift stays down has to clear only Alt's two bits and leave Shift's.
    key("Alt_L", false);
    EXPECT_TRUE(waitUntil([&] { return source.currentFlags() == (leftShift | shift); }, 2s));
    key("Shift_L", false);
    EXPECT_TRUE(waitUntil([&] { return source.currentFlags() == 0; }, 2s));

    // This round presses in the reverse order but releases Alt first again, so both press orders
    // must end with nothing held.
    key("Shift_L", true);
    key("Alt_L", true);
    EXPECT_TRUE(waitUntil([&] { return source.currentFlags() == both; }, 2s));
    key("Alt_L", false);
    key("Shift_L", false);
    EXPECT_TRUE(waitUntil([&] { return source.currentFlags() == 0; }, 2s));
    XCloseDisplay(display);
}

} // namespace
