// The meeting page in a window shown on the desktop and read back from the X server: what the
// offscreen pictures cannot prove (a band that a real window never paints, corners that the list
// squares off) is checked on the pixels the user sees.
#include "MeetingPages/MeetingPagesRig.h"

#include "UI/Common/Theme.h"
#include "support/PaintedBlocks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTest>

namespace {

using namespace meeting_pages_testing;
using namespace std::chrono_literals;

class X11MeetingPaintTest : public PageRig {
protected:
    // The page's window as a real window on the desktop.
    void showOnDesktop()
    {
        window->hide();
        window->setAttribute(Qt::WA_DontShowOnScreen, false);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        pump();
    }
    // The window's pixels as the X server holds them.
    QImage onScreen()
    {
        pump();
        return window->screen()->grabWindow(window->winId()).toImage();
    }
    // Kept for a person to look at when TALWEN_TEST_PICTURES names a folder.
    void keep(const QImage &picture, const QString &name)
    {
        const QString folder = qEnvironmentVariable("TALWEN_TEST_PICTURES");
        if (!folder.isEmpty() && QDir().mkpath(folder))
            picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
};

TEST_F(X11MeetingPaintTest, TheSwitchNoticeIsPaintedOnTheDesktopForTwoAndAHalfSeconds)
{
    appState->setUserId(QStringLiteral("u1"));
    buildPage();
    showOnDesktop();
    InlineStartCard *startCard = card();
    ASSERT_TRUE(startCard);
    SwitchNotice *notice = startCard->switchToast();
    const auto band = [&] {
        QWidget *picker = notice->parentWidget();
        const QRect inPicker(0, notice->geometry().top(), picker->width(), notice->sizeHint().height());
        return QRect(picker->mapTo(window.get(), inPicker.topLeft()), inPicker.size());
    };
    const auto painted = [&] { return PaintedBlocks::pixelsNear(onScreen(), band(), Theme::primary()); };

    startCard->fastSegment()->click();
    ASSERT_TRUE(notice->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted() > 15; }, 5000)) << "just after the switch";
    timers->advance(600ms);
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted() > 15; }, 5000)) << "0.6 s after the switch";
    keep(onScreen(), QStringLiteral("meeting-fast-notice-x11"));
    timers->advance(1000ms);
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted() > 15; }, 5000)) << "1.6 s after the switch";
    const QRect shown = band();
    timers->advance(900ms);
    EXPECT_TRUE(QTest::qWaitFor([&] { return PaintedBlocks::pixelsNear(onScreen(), shown, Theme::primary()) == 0; }, 5000))
        << "2.5 s after the switch";
    EXPECT_FALSE(notice->isVisible());
}

TEST_F(X11MeetingPaintTest, TheHistorySheetWithMeetingsKeepsItsRoundedCornersOnTheDesktop)
{
    appState->setUserId(QStringLiteral("u1"));
    for (int i = 0; i < 40; ++i) {
        auto meeting = std::make_unique<MeetingDocument>(QStringLiteral("ja"));
        meeting->setTitle(QStringLiteral("Meeting %1").arg(i));
        meeting->setDurationSeconds(60 + i);
        MeetingStore::save(*meeting, QStringLiteral("u1"));
    }
    coordinator->reloadHistoryForCurrentUser();
    buildPage();
    showOnDesktop();
    screenAs<MeetingHomeView>()->historyEntry()->click();
    pump();
    auto *sheet = qobject_cast<MeetingHistoryView *>(page->historySheet());
    ASSERT_TRUE(sheet);
    ASSERT_FALSE(sheet->showsEmptyState());
    QWidget *cardWidget = host->cardOf(sheet);
    ASSERT_TRUE(cardWidget);
    const QRect box(cardWidget->mapTo(window.get(), QPoint(0, 0)), cardWidget->size());
    // Inside the card's rounded corner, the pixel shows the dimmed window, not the card's fill.
    const auto rounded = [&](const QImage &picture, QString *why) {
        const QColor fill = picture.pixelColor(box.center().x(), box.bottom() - 4);
        for (const QPoint corner : {QPoint(box.left() + 1, box.bottom() - 1), QPoint(box.right() - 1, box.bottom() - 1)}) {
            const QColor pixel = picture.pixelColor(corner);
            if (PaintedBlocks::distance(pixel, fill) <= 40) {
                *why = QStringLiteral("corner %1,%2 is %3, the fill %4")
                           .arg(corner.x())
                           .arg(corner.y())
                           .arg(pixel.name(), fill.name());
                return false;
            }
        }
        return true;
    };
    QString why;
    EXPECT_TRUE(QTest::qWaitFor([&] { return rounded(onScreen(), &why); }, 5000)) << why.toStdString();
    keep(onScreen(), QStringLiteral("meeting-history-full-x11"));
    QScrollBar *bar = sheet->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    EXPECT_TRUE(QTest::qWaitFor([&] { return rounded(onScreen(), &why); }, 5000)) << "at the end: " << why.toStdString();
}

} // namespace
