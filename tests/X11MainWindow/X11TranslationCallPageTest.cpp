// The translated-call page on the test display, read back from the screen: on a real X server an
// area that no widget paints shows black at first and later whatever was drawn there before, which
// offscreen pictures never show.
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/TranslationCall/TranslationCallModel.h"
#include "UI/Main/Pages/TranslationCall/TranslationCallPreview.h"
#include "UI/Main/Pages/TranslationCallPage.h"
#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;
using testing_support::waitUntil;

namespace {

using Phase = TranslationCallModel::Phase;
using SessionPhase = TranslationCallSession::Phase;

bool onTestDisplay()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
}

// What the screen shows over `widget`, in the widget's coordinates.
QImage onScreen(const QWidget *widget)
{
    const QPoint global = widget->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), widget->width(), widget->height()).toImage();
}

// Points of `area` (in `view`'s coordinates) every 12 px where `view` shows only background.
QList<QPoint> backgroundPoints(const QWidget *view, QRect area, const std::function<bool(const QWidget *)> &isBackground)
{
    QList<QPoint> points;
    area &= view->rect().adjusted(1, 1, -1, -1);
    for (int y = area.top(); y <= area.bottom(); y += 12)
        for (int x = area.left(); x <= area.right(); x += 12)
            if (isBackground(view->childAt(x, y)))
                points << QPoint(x, y);
    return points;
}

// The points of `points` where the screen over `view` is not the page's background, with the
// colour shown there ("x,y #rrggbb"); empty when every one is the background.
QStringList notBackground(const QWidget *view, const QList<QPoint> &points)
{
    const QImage shot = onScreen(view);
    QStringList wrong;
    for (const QPoint &p : points) {
        const QColor shown = shot.pixelColor(p);
        if (!near(shown, Theme::background()))
            wrong << QStringLiteral("%1,%2 %3").arg(p.x()).arg(p.y()).arg(shown.name());
    }
    return wrong;
}

struct ShownPage {
    ShownPage()
    {
        // A window of a colour no page uses: the page must cover it everywhere with its own.
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(255, 0, 255));
        window.setPalette(palette);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        TranslationCallModel::Dependencies deps;
        deps.makeAudioInput = [] { return std::unique_ptr<AudioInput>(); };
        deps.makeAudioOutput = [] { return std::unique_ptr<AudioOutputStream>(); };
        model = new TranslationCallModel(deps);
        page = new TranslationCallPage(model, &window);
        layout->addWidget(page);
        model->setPhoneDigits(QStringLiteral("812345678"));
        window.resize(960, 640);
        window.show();
    }

    QWidget window;
    TranslationCallModel *model = nullptr;
    TranslationCallPage *page = nullptr;
};

TEST(X11TranslationCallPage, TheDiallerCardLiesOnThePageBackgroundFromItsFirstDisplay)
{
    if (!onTestDisplay())
        GTEST_SKIP() << "needs the test display";
    ShownPage shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    auto *dialer = qobject_cast<QScrollArea *>(shown.page->dialerView());
    ASSERT_NE(dialer, nullptr);
    ASSERT_TRUE(waitUntil([&] { return dialer->isVisible() && dialer->widget() && dialer->widget()->width() > 0; }));

    // Around the card: where the dialler shows nothing but its scroll area.
    const QList<QPoint> around = backgroundPoints(dialer, dialer->rect(), [&](const QWidget *under) {
        return !under || under == dialer->viewport() || under == dialer->widget();
    });
    ASSERT_GT(around.size(), 100);
    QStringList wrong;
    EXPECT_TRUE(waitUntil([&] { return (wrong = notBackground(dialer, around)).isEmpty(); }, 5s))
        << wrong.size() << " of " << around.size() << " points: " << wrong.mid(0, 8).join(QStringLiteral("; ")).toStdString();
}

TEST(X11TranslationCallPage, DuringACallNothingOfTheRingingViewShowsBehindTheWaitingLine)
{
    if (!onTestDisplay())
        GTEST_SKIP() << "needs the test display";
    ShownPage shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    TranslationCallPreview::setStatusMessage(*shown.model, QStringLiteral("Ringing…"));
    TranslationCallPreview::show(*shown.model, Phase::ringing, SessionPhase::connecting);
    QWidget *ringing = shown.page->ringingView();
    ASSERT_TRUE(waitUntil([&] { return ringing->isVisible(); }));

    // The ringing view's red Cancel button and its number, once they are on the screen.
    QAbstractButton *cancel = nullptr;
    for (QAbstractButton *button : ringing->findChildren<QAbstractButton *>())
        if (button->text() == QStringLiteral("Cancel"))
            cancel = button;
    ASSERT_NE(cancel, nullptr);
    const QRect cancelArea(cancel->mapTo(ringing, QPoint(0, 0)), cancel->size());
    const QRect numberArea(shown.page->ringingNumber()->mapTo(ringing, QPoint(0, 0)), shown.page->ringingNumber()->size());
    // Beside its title, inside its rounded fill.
    const QPoint cancelFill(cancelArea.left() + 6, cancelArea.center().y());
    QColor shownThere;
    ASSERT_TRUE(waitUntil([&] { return near(shownThere = onScreen(ringing).pixelColor(cancelFill), Theme::error()); }, 5s))
        << "the Cancel button never showed: " << shownThere.name().toStdString() << " instead of "
        << Theme::error().name().toStdString();
    const QPoint ringingOrigin = ringing->mapTo(&shown.window, QPoint(0, 0));

    TranslationCallPreview::show(*shown.model, Phase::active, SessionPhase::connected);
    QWidget *active = shown.page->activeView();
    ASSERT_TRUE(waitUntil([&] { return active->isVisible() && shown.page->captionPlaceholder()->isVisible(); }));
    EXPECT_FALSE(shown.page->captionPlaceholder()->text().isEmpty());

    // Where the Cancel button and the number stood, the call shows its background.
    QScrollArea *captions = shown.page->captionScroll();
    const auto isBackground = [&](const QWidget *under) {
        return !under || under == active || under == captions || under == captions->viewport() || under == captions->widget();
    };
    const QPoint offset = ringingOrigin - active->mapTo(&shown.window, QPoint(0, 0));
    QList<QPoint> behind = backgroundPoints(active, cancelArea.translated(offset), isBackground);
    behind << backgroundPoints(active, numberArea.translated(offset), isBackground);
    ASSERT_GT(behind.size(), 10);
    QStringList wrong;
    EXPECT_TRUE(waitUntil([&] { return (wrong = notBackground(active, behind)).isEmpty(); }, 5s))
        << wrong.size() << " of " << behind.size() << " points: " << wrong.mid(0, 8).join(QStringLiteral("; ")).toStdString();
}

} // namespace
