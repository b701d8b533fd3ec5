// The task detail window on the test desktop (Xvfb with a window manager): its size and place over
// the main window, its modality, and the three ways to close it.
#include "AICallPage/AICallPageSupport.h"
#include "UI/Common/KitButton.h"
#include "UI/Main/Pages/AIOutbound/TaskCard.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFullScreen.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailWindow.h"

#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

namespace ai_call_page {
namespace {

bool onTestDisplay()
{
    // The test display is recognised from the QT_QPA_PLATFORM environment variable, not from the
    // running platform's name.
    return qgetenv("QT_QPA_PLATFORM") == "xcb";
}

TEST(DetailWindowPlacement, ClampedToTheScreenAndCentredOnTheOwner)
{
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        const char *name;
        QRect available;
        QRect owner;
        QRect expected;
    };
    // With a 1100x720 size: an owner centred at (960,540) gives (410,180); an owner centred at
    // (1700,1050) is clamped to x = 1920 - 1100 = 820, y = 1080 - 720 = 360; on a 1024x738 area
    // from y = 30 the width shrinks to 1024 and y = 30 + (738 - 720) / 2 = 39.
    const QList<Case> cases{
        {"centred", screen, QRect(370, 160, 1180, 760), QRect(410, 180, 1100, 720)},
        {"owner near the edge: kept inside", screen, QRect(1500, 900, 400, 300), QRect(820, 360, 1100, 720)},
        {"small screen: shrunk", QRect(0, 30, 1024, 738), QRect(0, 30, 1024, 738), QRect(0, 39, 1024, 720)},
        {"no owner: centred on the screen", screen, QRect(), QRect(410, 180, 1100, 720)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TaskDetailWindow::placement(TaskDetailWindow::kSize, c.available, c.owner), c.expected) << c.name;
}

class X11DetailWindow : public PageTest {
protected:
    void SetUp() override
    {
        if (!onTestDisplay())
            GTEST_SKIP() << "needs the test display";
        PageTest::SetUp();
        m_main = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_main.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&build(false));
        m_main->resize(1180, 760);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    }

    void TearDown() override
    {
        // When SetUp skipped, nothing was built, so there is nothing to tear down.
        if (!onTestDisplay())
            return;
        // The page is detached first so that destroying m_main does not delete it too;
        // PageTest::TearDown is left to deal with it.
        if (page)
            page->setParent(nullptr);
        m_main.reset();
        PageTest::TearDown();
    }

    TaskDetailWindow *openByClick(const OutboundTask &task)
    {
        store->add(task);
        // settle() runs the pending work, so the card for the new task exists before it is looked
        // up.
        settle();
        TaskCard *card = page->card(task.id);
        EXPECT_NE(card, nullptr);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, 20));
        TaskDetailWindow *window = page->detailWindow();
        EXPECT_NE(window, nullptr);
        // EXPECT is used instead of ASSERT because the helper returns a value; callers assert on
        // the returned pointer.
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        return window;
    }

    std::unique_ptr<QWidget> m_main;
};

TEST_F(X11DetailWindow, OpensAt1100By720OverTheMainWindowAndModalToItOnly)
{
    TaskDetailWindow *window = openByClick(makeTask(QStringLiteral("A"), Status::done));
    ASSERT_NE(window, nullptr);
    const QRect available = window->screen()->availableGeometry();
    EXPECT_EQ(window->size(), TaskDetailWindow::kSize.boundedTo(available.size()));
    EXPECT_TRUE(available.contains(window->geometry()));
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->detail()->showsTask());
    // Centred on the main window, as far as the screen allows (the frame adds a few pixels).
    const QPoint offset = window->frameGeometry().center() - m_main->frameGeometry().center();
    // Centring is checked only when a frame-sized rectangle centred on the main window fits inside
    // the available area; otherwise clamping moves the window on purpose.
    if (available.contains(QRect(QPoint(), window->frameGeometry().size()).translated(
            m_main->frameGeometry().center() - QRect(QPoint(), window->frameGeometry().size()).center()))) {
        EXPECT_LE(offset.manhattanLength(), 40) << offset.x() << "," << offset.y();
    }
    EXPECT_EQ(window->windowHandle()->transientParent(), m_main->windowHandle());
}

TEST_F(X11DetailWindow, BackEscapeAndTheWindowManagersCloseRunTheCloseAction)
{
    const OutboundTask task = makeTask(QStringLiteral("A"), Status::done);
    const QList<std::pair<const char *, std::function<void(TaskDetailWindow *)>>> ways{
        {"back", [](TaskDetailWindow *w) { QTest::mouseClick(w->detail()->backButton(), Qt::LeftButton); }},
        {"escape", [](TaskDetailWindow *w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"window manager", [](TaskDetailWindow *w) { w->windowHandle()->close(); }},
    };
    // Only the first pass adds the task, through openByClick; later passes click the card that is
    // already there, since adding the task again is not wanted.
    bool added = false;
    for (const auto &[name, close] : ways) {
        SCOPED_TRACE(name);
        TaskDetailWindow *window = nullptr;
        if (!added) {
            window = openByClick(task);
            added = true;
        } else {
            QTest::mouseClick(page->card(task.id), Qt::LeftButton, {}, QPoint(40, 20));
            window = page->detailWindow();
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        ASSERT_NE(window, nullptr);
        // The QPointer becomes null once the window is deleted, which shows that each way of
        // closing also destroys it.
        QPointer<TaskDetailWindow> watched(window);
        close(window);
        EXPECT_TRUE(waitUntil([&] { return !page->detailTaskId().has_value(); }));
        // Deferred deletes are flushed on every poll, because the window's deletion is queued and
        // not immediate.
        EXPECT_TRUE(waitUntil([&] { flushDeletes(); return watched.isNull(); }));
        EXPECT_EQ(page->detailWindow(), nullptr);
    }
    // Closing the detail in any of the three ways leaves the task in the store.
    EXPECT_TRUE(store->task(task.id).has_value());
}

} // namespace
} // namespace ai_call_page
