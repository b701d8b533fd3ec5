// A real double click on the detail's "dial now", on the test desktop with XTest: the first click
// dials and the row turns into "force end" under the pointer before the second press arrives. That
// second press must not end the call it has just started.
#include "AICallPage/AICallPageSupport.h"
#include "UI/Common/KitButton.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFooter.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFullScreen.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailWindow.h"
#include "Utilities/L10n.h"
#include "support/X11InputLock.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// Xlib's macro would stand in for the task's status type.
#undef Status

namespace ai_call_page {
namespace {

// A second X client that moves the shared pointer and clicks.
class Pointer {
public:
    Pointer() : m_display(XOpenDisplay(nullptr)) {}
    ~Pointer()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool usable() const
    {
        int event, error, major, minor;
        return m_display && XTestQueryExtension(m_display, &event, &error, &major, &minor);
    }
    void moveTo(QPoint global)
    {
        XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), CurrentTime);
        XSync(m_display, False);
    }
    void click()
    {
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display *m_display;
};

// Records the mouse events a widget is given, before any other filter sees them.
class MouseEvents final : public QObject {
public:
    QList<QEvent::Type> seen;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            seen << event->type();
            break;
        default:
            break;
        }
        return false;
    }
};

class X11FooterDoubleClick : public PageTest {
protected:
    void SetUp() override
    {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb")
            GTEST_SKIP() << "needs the test display";
        PageTest::SetUp();
        ASSERT_TRUE(pointer.usable());
    }

    KitButton *footerButtonAt(TaskDetailWindow *window, QPoint spot) const
    {
        return qobject_cast<KitButton *>(window->childAt(spot));
    }

    X11InputLock lock;
    Pointer pointer;
};

TEST_F(X11FooterDoubleClick, TheSecondPressDoesNotEndTheNewCall)
{
    build();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.data()));
    const OutboundTask task = makeTask(QStringLiteral("twice"), Status::pending);
    store->add(task);
    settle();
    page->openDetail(task.id);
    TaskDetailWindow *window = page->detailWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    settle();
    KitButton *dial = window->detail()->actions()->buttonWidgets().value(1);
    ASSERT_NE(dial, nullptr);
    ASSERT_EQ(dial->text(), L("立即拨打"));
    const QPoint spot = dial->mapTo(window, dial->rect().center());
    pointer.moveTo(window->mapToGlobal(spot));
    ASSERT_TRUE(waitUntil([&] { return dial->underMouse(); }));

    QSignalSpy dialClicks(dial, &QAbstractButton::clicked);
    pointer.click();
    ASSERT_TRUE(waitUntil([&] { return dialClicks.size() == 1; }));
    // The store switched inside the click; the row follows on the next turn of the event loop.
    ASSERT_TRUE(waitUntil([&] {
        KitButton *now = footerButtonAt(window, spot);
        return now && now->text() == L("强制结束");
    }));
    KitButton *forceEnd = footerButtonAt(window, spot);
    MouseEvents events;
    forceEnd->installEventFilter(&events);
    QSignalSpy forceClicks(forceEnd, &QAbstractButton::clicked);
    pointer.click(); // well inside the double-click interval
    ASSERT_TRUE(waitUntil([&] { return events.seen.contains(QEvent::MouseButtonRelease); }));

    // The desktop made the second press a double click, and it did nothing.
    EXPECT_EQ(events.seen, (QList<QEvent::Type>{QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}));
    EXPECT_EQ(forceClicks.size(), 0);
    ASSERT_TRUE(waitUntil([&] { return backend.startCallRequests().size() == 1; }));
    settle();
    EXPECT_TRUE(page->detailTaskId().has_value());
    EXPECT_EQ(store->task(task.id)->status, Status::calling);
    EXPECT_TRUE(backend.hangupRequests().isEmpty());
    forceEnd->removeEventFilter(&events);
}

} // namespace
} // namespace ai_call_page
