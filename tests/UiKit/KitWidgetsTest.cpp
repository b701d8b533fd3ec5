// The popover's placement, the banner slot's margins, the hover row and the letter avatar.
#include "UI/Common/Banner.h"
#include "UI/Common/BannerSlot.h"
#include "UI/Common/HoverRow.h"
#include "UI/Common/Popover.h"
#include "UI/Common/ScaleFadeEffect.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// On a 1920 by 1080 screen. Below: the anchor ends at 150, so the top is 150 plus the gap. Bottom:
// a 200-high popover ends a gap above the anchor's top at 1000. Right edge: x is 1920 - 280 =
// 1640, flush with the screen's right. No room: 1070 high fits neither below 530 nor above 500, so
// it is pushed up until its bottom meets the screen's, 10 + 1070 = 1080.
TEST(Popover, GoesUnderItsAnchorOrAboveWhenThereIsNoRoom)
{
    const QRect screen(0, 0, 1920, 1080);
    const struct {
        const char *what;
        QRect anchor;
        QSize size;
        QPoint at;
    } cases[] = {
        {"room below", {100, 100, 260, 50}, {280, 200}, {100, 150 + Popover::gap}},
        {"at the bottom: above", {100, 1000, 260, 50}, {280, 200}, {100, 1000 - Popover::gap - 200}},
        {"right edge: moved left", {1800, 100, 100, 30}, {280, 200}, {1920 - 280, 130 + Popover::gap}},
        {"no room either way: kept on screen", {0, 500, 100, 30}, {280, 1070}, {0, 10}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Popover::placement(c.anchor, c.size, screen), c.at) << c.what;
}

// Closing must call the hidden callback exactly once. The popover's later deletion must not call
// it again.
TEST(Popover, HidingReportsOnceAndDeletesIt)
{
    QWidget window;
    window.resize(400, 300);
    auto *anchor = new QLabel(QStringLiteral("anchor"), &window);
    window.show();
    int hidden = 0;
    QPointer<Popover> popover = Popover::open(anchor, new QLabel(QStringLiteral("content")), [&] { ++hidden; });
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_TRUE(popover->windowFlags() & Qt::Popup);
    popover->close();
    EXPECT_EQ(hidden, 1);
    // Runs pending deleteLater calls, so the QPointer can be seen to go null without an event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popover.isNull());
    EXPECT_EQ(hidden, 1);
}

Banner *paymentBanner(const QString &text)
{
    // The symbol's name, then the primary colour at full, 10% and 35% opacity.
    auto *banner = new Banner({QStringLiteral("checkmark.circle.fill"), Theme::primary(),
                               Theme::withAlpha(Theme::primary(), 0.1), Theme::withAlpha(Theme::primary(), 0.35)});
    banner->setTitle(text);
    return banner;
}

TEST(BannerSlot, MarginsWhileABannerShowsAndNothingWhenEmpty)
{
    // Frozen animations make each change in the slot land at once, so geometry can be checked
    // straight away. The test unfreezes at its end so the tests after it animate again.
    UiAnimation::setFrozen(true);
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *slot = new BannerSlot;
    auto *content = new QWidget;
    column->addWidget(slot);
    column->addWidget(content, 1);
    page.resize(800, 600);
    page.show();
    column->activate();
    EXPECT_EQ(slot->height(), 0);
    EXPECT_EQ(content->geometry().top(), 0);

    QPointer<Banner> banner = paymentBanner(QStringLiteral("Payment complete."));
    slot->setBanner(banner, true);
    column->activate();
    // The banner stands 24 px in from each side and 16 from the top: on the 800-wide page it is
    // 752 wide. The slot adds 12 below it, and the content starts right under the slot.
    EXPECT_EQ(banner->geometry(), QRect(24, 16, 800 - 48, banner->heightForWidth(800 - 48)));
    EXPECT_EQ(slot->height(), 16 + banner->height() + 12);
    EXPECT_EQ(content->geometry().top(), slot->height());
    EXPECT_EQ(banner->titleLabel()->textFormat(), Qt::PlainText);

    // A long message wraps and pushes the page down rather than being cut.
    const int oneLine = slot->height();
    // The first banner's title is lengthened, then it is dropped without animation and a new long
    // banner is put in. Twenty repeats of the 24-character sentence wrap over several lines at 752
    // px, so the slot must grow by more than 20 px.
    banner->setTitle(QString(QStringLiteral("A long payment message. ")).repeated(20));
    slot->setBanner(nullptr, false);
    QPointer<Banner> longBanner = paymentBanner(QString(QStringLiteral("A long payment message. ")).repeated(20));
    slot->setBanner(longBanner, false);
    column->activate();
    EXPECT_GT(slot->height(), oneLine + 20);

    slot->setBanner(nullptr, true);
    column->activate();
    EXPECT_EQ(slot->height(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Both banners the slot let go must be deleted once deferred deletes run.
    EXPECT_TRUE(banner.isNull());
    EXPECT_TRUE(longBanner.isNull());
    UiAnimation::setFrozen(false);
}

TEST(BannerSlot, AnimatedEntranceEndsFullyShown)
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    auto *slot = new BannerSlot;
    column->addWidget(slot);
    column->addStretch(1);
    page.resize(800, 600);
    page.show();
    Banner *banner = paymentBanner(QStringLiteral("Done"));
    slot->setBanner(banner, true);
    // Not frozen: right after setBanner the slot is still below its final height. The expected
    // width also takes off the column's own margins on both sides.
    EXPECT_LT(slot->height(), 16 + banner->heightForWidth(800 - 48 - 2 * column->contentsMargins().left()) + 12);
    // The entrance must settle, within three seconds, at the full height with the banner 16 px
    // down.
    EXPECT_TRUE(QTest::qWaitFor([&] { return slot->height() == 16 + banner->height() + 12 && banner->y() == 16; }, 3000));
}

QColor centrePixel(QWidget &w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    w.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    // The pixel at the widget's centre, painted over white.
    return image.pixelColor(w.width() / 2, w.height() / 2);
}

TEST(HoverRow, FillFollowsSelectionAndHover)
{
    UiAnimation::setFrozen(true);
    HoverRow row;
    row.addWidget(new QLabel(QStringLiteral("Row")));
    row.resize(200, 34);
    const QColor none = centrePixel(row);
    EXPECT_EQ(none, QColor(Qt::white));

    // A synthetic enter event sent straight to the row, so no real pointer is needed. With the
    // leave event below, the spy must count two hovering changes.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QSignalSpy hovering(&row, &HoverRow::hoveringChanged);
    QCoreApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.isHovering());
    const QColor hovered = centrePixel(row);
    EXPECT_NE(hovered, none);

    row.setSelected(true);
    const QColor selected = centrePixel(row);
    EXPECT_NE(selected, hovered);
    // Selecting checks the row, so selection is its checked state.
    EXPECT_TRUE(row.isChecked());

    // A selected row does not change on hover.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&row, &leave);
    EXPECT_EQ(centrePixel(row), selected);
    EXPECT_EQ(hovering.size(), 2);

    // Clicking does not select by itself: the owner decides.
    row.setSelected(false);
    int clicks = 0;
    QObject::connect(&row, &QAbstractButton::clicked, [&] { ++clicks; });
    row.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(row.isSelected());
    UiAnimation::setFrozen(false);
}

TEST(UiAnimationRun, FrozenJumpsToTheEndAndRunningReportsItsStartAtOnce)
{
    struct Case {
        const char *name;
        bool frozen;
        QAbstractAnimation::State state;
        qreal firstReported;
        int finishedCount;
    };
    // Frozen, run must stop at once, having reported the end value and finished once. Running, it
    // must report its start value at once, while the animation keeps going.
    const Case cases[] = {
        {"frozen", true, QAbstractAnimation::Stopped, 1.0, 1},
        {"running", false, QAbstractAnimation::Running, 0.25, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UiAnimation::setFrozen(c.frozen);
        QVariantAnimation animation;
        // A value equal to the last one reported is reported again.
        animation.setStartValue(0.25);
        animation.setEndValue(0.25);
        animation.setCurrentTime(0);
        QList<qreal> reported;
        QObject::connect(&animation, &QVariantAnimation::valueChanged, [&](const QVariant &v) { reported << v.toReal(); });
        QSignalSpy finished(&animation, &QVariantAnimation::finished);
        UiAnimation::run(&animation, 0.25, 1.0, 80, QEasingCurve::OutQuad);
        EXPECT_EQ(animation.state(), c.state);
        ASSERT_FALSE(reported.isEmpty());
        EXPECT_DOUBLE_EQ(reported.first(), c.firstReported);
        EXPECT_EQ(finished.count(), c.finishedCount);
        EXPECT_EQ(animation.easingCurve().type(), QEasingCurve::OutQuad);
        if (!c.frozen) {
            EXPECT_EQ(animation.duration(), 80);
            // Jumping to the end must report 1.0 and finish exactly once.
            animation.setCurrentTime(animation.duration());
            EXPECT_EQ(finished.count(), 1);
            EXPECT_DOUBLE_EQ(reported.last(), 1.0);
        }
    }
    UiAnimation::setFrozen(false);
}

TEST(ScaleFadeEffect, DrawsTheWidgetWithItsChildrenScaledAboutItsCentreAndFaded)
{
    // A widget covered by a black child, on a host that paints nothing.
    QWidget host;
    host.resize(100, 100);
    auto *widget = new QWidget(&host);
    widget->resize(100, 100);
    auto *square = new QWidget(widget);
    square->setGeometry(0, 0, 100, 100);
    square->setAutoFillBackground(true);
    QPalette palette = square->palette();
    palette.setColor(QPalette::Window, Qt::black);
    square->setPalette(palette);
    auto *effect = new ScaleFadeEffect(widget);
    widget->setGraphicsEffect(effect);
    const auto draw = [&] {
        QImage picture(100, 100, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        host.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        return picture;
    };
    // The host paints nothing and the picture starts red, so black shows only where the effect
    // draws the child.
    EXPECT_EQ(QColor(draw().pixel(1, 1)), QColor(Qt::black));
    effect->setScale(0.5);
    QImage half = draw();
    EXPECT_EQ(QColor(half.pixel(10, 10)), QColor(Qt::red)) << "outside the scaled picture";
    // At half scale about the centre, the 100-pixel square covers 25 to 75. (10, 10) falls outside
    // and stays red; (30, 30) and (50, 50) are inside and black.
    EXPECT_EQ(QColor(half.pixel(50, 50)), QColor(Qt::black));
    EXPECT_EQ(QColor(half.pixel(30, 30)), QColor(Qt::black));
    effect->setScale(1);
    effect->setOpacity(0);
    // At zero opacity nothing is drawn, so the red ground shows through.
    EXPECT_EQ(QColor(draw().pixel(50, 50)), QColor(Qt::red));
}

// The black square's bounding box in `image`, in the image's own pixels.
QRect blackArea(const QImage &image)
{
    // The union of single pixels darker than grey 60; empty if there are none.
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 60)
                area |= QRect(x, y, 1, 1);
    return area;
}

// A widget away from its window's origin, inside another one, draws at its own place in a picture
// of the window (QWidget::render, at the snapshots' twice the size) as the window's own painting
// does: whole, shrunk and faded.
TEST(ScaleFadeEffect, APictureOfTheWindowShowsTheWidgetWhereTheWindowDoes)
{
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    window.resize(200, 200);
    auto *middle = new QWidget(&window);
    // The card is at (20, 40) in a parent at (10, 30), so it stands at (30, 70) in the window, 60
    // by 40. At half scale about its centre (60, 90), it becomes 30 by 20 at (45, 80).
    middle->setGeometry(10, 30, 160, 160);
    auto *card = new QWidget(middle);
    card->setGeometry(20, 40, 60, 40);
    card->setAutoFillBackground(true);
    QPalette black = card->palette();
    black.setColor(QPalette::Window, Qt::black);
    card->setPalette(black);
    auto *effect = new ScaleFadeEffect(card);
    card->setGraphicsEffect(effect);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const struct {
        qreal scale;
        QRect at; // in the window
    } cases[] = {{1.0, {30, 70, 60, 40}}, {0.5, {45, 80, 30, 20}}};
    for (const auto &c : cases) {
        effect->setScale(c.scale);
        QImage picture(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
        // A 400-pixel image at device pixel ratio 2. The black area is measured in image pixels,
        // then halved to compare in window coordinates.
        picture.setDevicePixelRatio(2);
        picture.fill(Qt::red);
        {
            QPainter painter(&picture);
            window.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
        const QRect drawn = blackArea(picture);
        EXPECT_EQ(QRect(drawn.topLeft() / 2, drawn.size() / 2), c.at) << "scale " << c.scale;
        EXPECT_EQ(blackArea(window.grab().toImage()), c.at) << "scale " << c.scale;
    }
    // Faded to half, it is grey where it stands.
    effect->setScale(1);
    effect->setOpacity(0.5);
    QImage picture(window.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    {
        QPainter painter(&picture);
        window.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    // Black at half opacity over white gives grey near 128 at the card's centre. (25, 60) lies
    // left of the card and stays white.
    EXPECT_NEAR(qGray(picture.pixel(60, 90)), 128, 8);
    EXPECT_EQ(QColor(picture.pixel(25, 60)), QColor(Qt::white));
}

} // namespace
