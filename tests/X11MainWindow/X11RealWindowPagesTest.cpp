// Every page of the real program's main window, signed in, as the X server shows it: read back from
// the screen and held against the offscreen picture of the same page. On a real X server an area
// that nothing paints shows black at first and later whatever was drawn there before; offscreen
// pictures start white and never show it.
#include "X11AppShell/ProductLog.h"
#include "X11AppShell/RealProgram.h"
#include "fakes/FakeMeetingSessionApi.h"
#include "fakes/FakeProductBackend.h"
#include "support/PaintedBlocks.h"
#include "support/RunSync.h"
#include "support/SnapshotToolRun.h"
#include "support/X11ClientArea.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <optional>

using testing_support::waitUntil;
using testing_support::x11ClientArea;
using namespace std::chrono_literals;

namespace {

bool onTestDisplay()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// What the X server shows in `area` (screen coordinates).
QImage screenArea(QRect area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// The faults of a window read back from the screen (`shot`), held against the offscreen picture
// of the same state (`offscreen`, at any scale): black blocks, which nothing painted, and a share
// of blocks that show something else than the picture. Fonts, the window's data and a pixel here
// or there differ between the two: only large differences count.
QStringList realWindowFaults(const QImage &shot, const QImage &offscreen)
{
    QStringList faults;
    const QList<QRect> black = PaintedBlocks::black(shot, 16);
    if (!black.isEmpty())
        faults << QStringLiteral("black, unpainted: ") + PaintedBlocks::describe(black);
    if (!offscreen.isNull()) {
        // Signed in through the fakes, a page differs from its picture in a few blocks (a name, a
        // usage row, an error where the picture waits): a twentieth of the window is a fault.
        const QList<QRect> differing = PaintedBlocks::differing(shot, offscreen, shot.size(), 32, 24);
        const int blocks = ((shot.width() + 31) / 32) * ((shot.height() + 31) / 32);
        if (differing.size() * 20 > blocks)
            faults << QStringLiteral("unlike the offscreen picture: ") + PaintedBlocks::describe(differing) + QStringLiteral(" of %1").arg(blocks);
    }
    return faults;
}

const QString userId = QStringLiteral("user-pages-1");

// The program, signed in on the pro plan as the offscreen pictures show it, in Simplified Chinese,
// in a home of its own, against the loopback fakes.
class SignedInProgram {
public:
    SignedInProgram()
    {
        QProcessEnvironment env = real_program::environment(home.path(), backend.baseUrl());
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("zh_CN"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("zh_CN.UTF-8"));
        environment = env;

        real_program::signInOnThePro(backend, home.path(), userId, QStringLiteral("林晓"), QString());
    }
    ~SignedInProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000))
                process.kill();
            process.waitForFinished(3000);
        }
    }

    static QString program() { return real_program::path(); }

    bool start(const QString &page)
    {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program(), {QStringLiteral("--page"), page});
        return process.waitForStarted(5000);
    }

    // A second launch that hands `page` to the running program; its exit code.
    int handOff(const QString &page)
    {
        return real_program::runToEnd(program(), {QStringLiteral("--page"), page}, environment, 10s).exitCode;
    }

    real_program::LogLock logLock;
    real_program::KeyringAccount account{QStringLiteral("pages")};
    QTemporaryDir home;
    QProcessEnvironment environment;
    fakes::FakeProductBackend backend;
    fakes::FakeMeetingSessionApi meetingApi{backend};
    QProcess process;
};

// Where pictures of the pass are kept for a look by eye, when a folder is named.
void keep(const QString &name, const QImage &image)
{
    const QString folder = qEnvironmentVariable("TALWEN_REAL_WINDOW_PICTURES");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The check itself on a window of this process: a band that nothing paints shows black on the X
// server, and the check says so; the same window fully painted passes.
TEST(X11RealWindow, ABandThatNothingPaintsIsFoundOnTheScreen)
{
    if (!onTestDisplay())
        GTEST_SKIP() << "needs the test display";
    struct Unpainted : QWidget {
        using QWidget::QWidget;
        bool painted = false;
        void paintEvent(QPaintEvent *) override
        {
            if (painted)
                QPainter(this).fillRect(rect(), QColor(0xf4, 0xfa, 0xee));
        }
    };
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xf4, 0xfa, 0xee));
    window.setPalette(palette);
    window.resize(480, 320);
    auto *band = new Unpainted(&window);
    // Opaque to Qt, so nothing is drawn under it: what it leaves unpainted stays as the server has it.
    band->setAttribute(Qt::WA_OpaquePaintEvent);
    band->setGeometry(0, 120, 480, 96);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    band->painted = true;
    const QImage offscreen = window.grab().toImage();
    band->painted = false;
    band->update();

    QStringList faults;
    EXPECT_TRUE(waitUntil([&] { return !(faults = realWindowFaults(screenArea(area), offscreen)).isEmpty(); }, 5s));
    keep(QStringLiteral("unpainted-band-real"), screenArea(area));
    ASSERT_FALSE(faults.isEmpty());
    EXPECT_TRUE(faults.first().startsWith(QStringLiteral("black, unpainted"))) << faults.join(QLatin1Char('\n')).toStdString();

    band->painted = true;
    band->update();
    EXPECT_TRUE(waitUntil([&] { return (faults = realWindowFaults(screenArea(area), offscreen)).isEmpty(); }, 5s))
        << faults.join(QLatin1Char('\n')).toStdString();
}

// The real program, signed in, started on one page and handed the others one by one: each page
// as the X server shows it has no black band and paints what its offscreen picture shows.
TEST(X11RealWindow, EveryPageOfTheSignedInWindowShowsWhatItsPictureShows)
{
    if (!onTestDisplay())
        GTEST_SKIP() << "needs the test display";
    if (!QFile::exists(SignedInProgram::program()))
        GTEST_SKIP() << "the program is not built";
    const QStringList pages = {QStringLiteral("translationCall"), QStringLiteral("aiOutbound"), QStringLiteral("voiceInput"),
                               QStringLiteral("meeting"),         QStringLiteral("dictionary"), QStringLiteral("settings")};

    SignedInProgram run;
    ProductLog log;
    ASSERT_TRUE(run.start(pages.first()));
    ASSERT_TRUE(waitUntil([&] { return log.contains("Setup complete - ") && log.contains("Main window page: " + pages.first()); }, 20s))
        << log.text().toStdString();
    std::optional<QRect> window;
    ASSERT_TRUE(waitUntil([&] { return (window = x11ClientArea(run.process.processId(), "Talwen")).has_value(); }, 10s));

    // The offscreen pictures of the same pages at the window's size.
    QTemporaryDir pictures;
    ASSERT_TRUE(renderSnapshotGroup(pictures.path(), QStringLiteral("mainwindow"),
                                    {QStringLiteral("--window"), QStringLiteral("%1x%2").arg(window->width()).arg(window->height())}));

    for (const QString &page : pages) {
        SCOPED_TRACE(page.toStdString());
        if (page != pages.first()) {
            ASSERT_EQ(run.handOff(page), 0);
            ASSERT_TRUE(waitUntil([&] { return log.contains("Main window page: " + page + "\n"); }, 10s)) << log.text().toStdString();
        }
        const QImage offscreen(pictures.path() + QStringLiteral("/main-page-") + page + QStringLiteral(".png"));
        ASSERT_FALSE(offscreen.isNull());
        QStringList faults;
        QImage shot;
        // The window paints after the hand-off: wait until the screen holds what the page paints.
        const bool clean = waitUntil(
            [&] {
                window = x11ClientArea(run.process.processId(), "Talwen");
                if (!window)
                    return false;
                shot = screenArea(*window);
                faults = realWindowFaults(shot, offscreen);
                return faults.isEmpty();
            },
            8s);
        keep(QStringLiteral("real-") + page, shot);
        keep(QStringLiteral("offscreen-") + page, offscreen);
        EXPECT_TRUE(clean) << faults.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(run.process.state(), QProcess::Running);
}

} // namespace
