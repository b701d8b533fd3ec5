// The top-up window under a real window manager: its close through the window manager only hides
// it, and the next show() brings the same window back with its selection.
#include "UI/Common/KitButton.h"
#include "UI/Main/Pages/Settings/TopUpPackRow.h"
#include "UI/Main/Pages/Settings/TopUpPickerView.h"
#include "UI/Main/Pages/Settings/TopUpWindowController.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using testing_support::waitUntil;

bool onTestDisplay()
{
    return qgetenv("QT_QPA_PLATFORM") == "xcb";
}

// Asks the window manager to close a window, as a taskbar or a pager does.
void requestCloseThroughWindowManager(WId window)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // from a pager: the user asked
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

TEST(X11TopUpWindow, TheWindowManagersCloseHidesItAndKeepsItsSelection)
{
    if (!onTestDisplay())
        GTEST_SKIP() << "needs the test display";
    TopUpWindowController controller;
    QStringList purchases;
    controller.onPurchase = [&](const QString &productId) { purchases << productId; };
    controller.show();
    QPointer<QWidget> window = controller.window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), QSize(420, 460));
    // Centred on the available area, frame and all.
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(waitUntil([&] { return (window->frameGeometry().center() - area.center()).manhattanLength() <= 40; }))
        << "frame " << window->frameGeometry().x() << "," << window->frameGeometry().y();

    auto *lite = window->findChild<TopUpPackRow *>(QStringLiteral("topUpPack:com.talwen.topup.meeting.450min"));
    ASSERT_NE(lite, nullptr);
    QTest::mouseClick(lite, Qt::LeftButton);
    EXPECT_EQ(controller.selectedProductId(), "com.talwen.topup.meeting.450min");

    requestCloseThroughWindowManager(window->winId());
    ASSERT_TRUE(waitUntil([&] { return !window || !window->isVisible(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window);
    EXPECT_EQ(controller.window(), window.data());

    controller.show();
    EXPECT_EQ(controller.window(), window.data());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(controller.selectedProductId(), "com.talwen.topup.meeting.450min");
    EXPECT_TRUE(lite->isChecked());

    controller.picker()->purchaseButton()->click();
    EXPECT_EQ(purchases, QStringList{"com.talwen.topup.meeting.450min"});
    EXPECT_EQ(controller.window(), nullptr);
}

} // namespace
